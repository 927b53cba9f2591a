/*
 * Shows films from the server in three categories and plays the chosen one, in a native player or
 * in a video component inside the page. openInspiration asks for the list, onList fills m_films
 * and queues the thumbnails, and a touch on a film goes through clickVideo to startNative or
 * startComponent. gIndex marks the chosen film, -1 for none, and play, full screen and the web
 * link look it up through selected(). setParameters has to run before opening, since it creates
 * ldr, m_film and videoBar, which the other methods use without a check.
 */
#include "MovraInspiration.h"

#include "PictureShelfProvider.h"
#include "StudioContext.h"
#include "features/overlays/LoadQueue.h"
#include "global/ButtonTouch.h"
#include "global/Load.h"
#include "platform/Browser.h"
#include "platform/Clip.h"

#include <QJsonArray>
#include <QUrl>

MovraInspiration::MovraInspiration(QQuickItem* parent) : MovraComponent(parent) {
    connect(&m_films, &InspirationFilmModel::highlightShown, this, &MovraInspiration::highlightShown);
}

// The frame listener and the release listener both hold a pointer to this object, so they are
// taken off before it goes. Without a context neither was ever set.
MovraInspiration::~MovraInspiration() {
    if (studio) {
        follow(false);
        if (m_releaseHandle) studio->pointer().unlisten(m_releaseHandle);
    }
}

// The small film area is read from the container once, here, because startComponent and
// resizeVideo later move the container itself.
void MovraInspiration::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
    // The normal film area is where the layout puts the container.
    if (mcVideoContainer)
        myRectMini = QRectF(mcVideoContainer->position(), mcVideoContainer->size()).toRect();
    myRect = myRectMini;
    PictureShelfProvider::registerOn(this, FILM_PICTURES, m_films.shelf());
}

void MovraInspiration::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    const auto text = [this](const char* key) {
        return studio->localText().getTekst(QString::fromLatin1(key));
    };
    m_headerText = text("btn_inspir");
    emit textsChanged();
    if (btnClose) btnClose->init([this](const QVariant&) { clickClose(); });
    // The index is handed to the button and comes back in its click, so the order in
    // categoryButton has to match the order of CATEGORY_KEYS.
    for (int i = 0; i < 3; ++i) {
        if (ButtonTouch* button = categoryButton(i)) {
            button->setTitle(studio->localText().getTekst(CATEGORY_KEYS[i]));
            button->init([this](const QVariant& index) { selectCategory(index.toInt()); }, i);
        }
    }
    if (btnPlay) btnPlay->init([this](const QVariant&) { clickPlay(); });
    if (btnStop) btnStop->init([this](const QVariant&) { clickStop(); });
    if (btnFullScrn) btnFullScrn->init([this](const QVariant&) { clickFullScrn(); });
    if (btnVideoLink) btnVideoLink->init([this](const QVariant&) { clickVideoLink(); });
    if (btnMoreInfo) {
        btnMoreInfo->setTitle(text("btn_inspir_web"));
        btnMoreInfo->init([this](const QVariant&) { clickMoreInfo(); });
    }
    videoBar = std::make_unique<StreamVideoBar>(studio->stage(), *studio->platform().clock);
    videoBar->init([this](double p) { setVideoProgress(p); }, mcBar, mcDrag, mcLoaded, KNOB_MIN_X, KNOB_MAX_X,
                   [this](const QString& time, const QString& duration) {
                       // showProgress sends the time codes on every display frame, but the shown
                       // text changes far less often; only a changed text notifies the bindings.
                       if (time == m_timeText && duration == m_durationText) return;
                       m_timeText = time;
                       m_durationText = duration;
                       emit timeCodesChanged();
                   });
    scrl.init(mcMenu, mcContent, mcMask);
    // A swipe that ends beside the list leaves the film button it began on pressed.
    if (!m_releaseHandle)
        m_releaseHandle =
            studio->pointer().listen(nullptr, PointerKind::Release, [this](const PointerEvent&) {
                if (isVisible() && scrl.isScrolled()) m_films.showHighlight();
            });
    // This ldr is the client that asks for the film list. The ldr of a LoadRequest, used in
    // onThumbnail, is a finished picture load.
    ldr = std::make_unique<StudioServerClient>(*studio->platform().http, *studio->platform().clock,
                                               studio->addresses().script, studio->debugConsole());
    m_film = std::make_unique<UtilFilmPlayer>(*studio, QStringLiteral("[MovraInspiration]"));
}

ButtonTouch* MovraInspiration::categoryButton(int index) const {
    return index == 0 ? btnCategory1 : index == 1 ? btnCategory2 : index == 2 ? btnCategory3 : nullptr;
}

// Opening and closing.

void MovraInspiration::openInspiration() {
    setVisible(true);
    setFullScreen(false);
    // This wait ends in onList, for a good reply and a failed one alike.
    studio->wait(true);
    ldr->filmbrowser([this](const StudioServerClient::Reply& done) { onList(done); });
    m_film->create();
}

// The list is emptied and gIndex reset before full screen is left, so showElements finds no chosen
// film and keeps the link button hidden. The video is stopped before its player is removed.
void MovraInspiration::closeInspiration() {
    ldr->destroy();
    clearList();
    stopVideo();
    m_film->removeCurrent();
    gIndex = -1;
    if (isFullScrn) setFullScreen(false);
    setVisible(false);
}

// The list.

void MovraInspiration::onList(const StudioServerClient::Reply& done) {
    studio->wait(false);
    const ServerReply reply = done.decode();
    // A reply without success builds no list: the network alert comes up, and the menu closes from
    // the alert's callback.
    if (!reply.success) return failed();
    buildList(reply.reply.value(QStringLiteral("list")).toArray());
    selectCategory(0);
}

void MovraInspiration::failed() {
    studio->alert(
        QStringLiteral("alert_network_error"), [this](bool) { clickClose(); }, QString());
}

void MovraInspiration::clearList() {
    m_films.clear();
}

// The generation is read after setFilms, so it belongs to the new list, and thumbnails still on
// their way for an older list no longer match it. Each film's "thumb" is a path that is appended
// to the film browser's address.
void MovraInspiration::buildList(const QJsonArray& list) {
    m_films.setFilms(list);
    const int generation = m_films.generation();
    for (const FilmItem& item : m_films.films()) {
        LoadRequest request;
        request.id = item.id;
        request.url = studio->addresses().filmBrowser + item.data.value(QStringLiteral("thumb")).toString();
        request.callback = [this, generation](LoadRequest& done) { onThumbnail(generation, done); };
        studio->loadQueue().addToLoadQueue(std::move(request));
    }
}

void MovraInspiration::onThumbnail(int generation, LoadRequest& done) {
    // A thumbnail of a film no longer in the list is dropped.
    if (generation != m_films.generation() || m_films.indexOf(done.id) < 0) return;
    // A request without a loader has failed, and its film gets the error thumbnail instead of
    // staying empty.
    m_films.setThumbnail(done.id, done.ldr ? done.ldr->content() : studio->projectStore().errorThumb());
}

// Starts the category afresh: the video stops, the chosen film is forgotten and the guide text
// returns. An index outside 0 to 2 is ignored. The tab labels count from 0 and the text keys from
// 1, so index 1 goes to "fane1" but reads "inspiration_cat2_head" and "inspiration_cat2_body".
void MovraInspiration::selectCategory(int index) {
    if (index < 0 || index > 2) return;
    gCategory = index;
    for (int i = 0; i < 3; ++i)
        if (ButtonTouch* button = categoryButton(i)) button->setState(ButtonTouch::INACTIVE);
    categoryButton(index)->setState(ButtonTouch::ACTIVE);
    if (mcFaner) mcFaner->gotoAndPlay(QStringLiteral("fane%1").arg(index));
    const QString prefix = QStringLiteral("inspiration_cat%1_").arg(index + 1);
    m_guideHeadText = studio->localText().getTekst(prefix + "head");
    m_guideBodyText = studio->localText().getTekst(prefix + "body");
    emit textsChanged();
    if (mcGuide) mcGuide->setVisible(true);

    if (btnPlay) btnPlay->setState(ButtonTouch::INACTIVE);
    stopVideo();
    // Leaving full screen runs showElements while the old film is still chosen, which can bring
    // its link button back. For that reason gIndex is cleared and the button hidden after this
    // line.
    if (isFullScrn) setFullScreen(false);
    gIndex = -1;
    if (btnVideoLink) btnVideoLink->setVisible(false);
    m_filmTitle.clear();
    m_filmText.clear();
    emit textsChanged();
    if (mcBar) mcBar->setVisible(false);

    // The layout places the category's films and sizes the list to them.
    m_films.showCategory(CATEGORY_KEYS[index]);
    // Puts the list back to its top, since the category before may have been scrolled.
    if (mcContent && mcMask) mcContent->setY(mcMask->y());
}

// Selecting and playing a film.

const MovraInspiration::FilmItem* MovraInspiration::selected() const {
    // The pointer leads into the list held by m_films, so it must not be kept across a new or
    // cleared list. An index out of range gives null, which also covers a gIndex left over after
    // clearList.
    const std::vector<FilmItem>& list = m_films.films();
    return gIndex >= 0 && gIndex < int(list.size()) ? &list[size_t(gIndex)] : nullptr;
}

// A touch that ends a swipe chooses nothing, but the lines after the block still run and set the
// highlight back to the film chosen earlier, or to ID 0 when there is none.
void MovraInspiration::clickVideo(int filmId) {
    if (!scrl.isScrolled()) {
        const std::vector<FilmItem>& list = m_films.films();
        for (int i = 0; i < int(list.size()); ++i) {
            if (list[size_t(i)].id != filmId) continue;
            // Set before startVideo, which finds its film through selected().
            gIndex = i;
            const QJsonObject& data = list[size_t(i)].data;
            m_filmTitle = data.value(QStringLiteral("title")).toString();
            m_filmText = data.value(QStringLiteral("text")).toString();
            emit textsChanged();
            if (mcBar) mcBar->setVisible(true);
            if (btnVideoLink)
                btnVideoLink->setVisible(!data.value(QStringLiteral("infoURL")).toString().isEmpty());
            if (mcGuide) mcGuide->setVisible(false);
            // The wait lasts until the native player reports PlayStart or BufferFull, the
            // component gets ready, or cannotStart ends it.
            studio->wait(true);
            startVideo();
            break;
        }
    }
    const FilmItem* item = selected();
    m_films.select(item ? item->id : 0);
    follow(true);
    resetProgress();
}

void MovraInspiration::startVideo() {
    const FilmItem* item = selected();
    if (!item) return;
    if (m_film->nativeVideoAvailable())
        startNative(*item);
    else
        startComponent(*item);
}

void MovraInspiration::startNative(const FilmItem& item) {
    if (mcVideoContainer) mcVideoContainer->setVisible(false);
    StreamVideoNative* player = m_film->nativePlayer();
    if (!player) return cannotStart();
    // The old connection is cut before init and the new one made after it, so a status sent while
    // the films change over does not reach onNativeStatus, and one film's status is not handled
    // twice.
    disconnect(m_statusConnection);
    player->init(studio->addresses().filmBrowser + item.data.value(QStringLiteral("nativeURL")).toString(),
                 StreamVideoNative::getVideoRect(VID_WIDTH, VID_HEIGHT, myRect));
    m_statusConnection =
        connect(player, &StreamVideoNative::netStatus, this, &MovraInspiration::onNativeStatus);
    // The native player is told to play at once and the wait ends on its status; the component is
    // started only when it reports ready.
    play();
}

void MovraInspiration::startComponent(const FilmItem& item) {
    StreamVideo* player = m_film->vidPlayer();
    if (!player) return cannotStart();
    // Both connections of the film before are cut first, or its handlers would run a second time
    // for this one.
    disconnect(m_endConnection);
    disconnect(m_readyConnection);
    if (mcVideoContainer) {
        mcVideoContainer->setPosition(myRect.topLeft());
        mcVideoContainer->setVisible(true);
    }
    StreamVideo::Options options;
    options.url =
        studio->addresses().filmBrowser + item.data.value(QStringLiteral("nonNativeURL")).toString();
    options.container = mcVideoContainer;
    options.wi = myRect.width();
    options.he = myRect.height();
    player->init(options);
    // Answers the first ready only: the connection cuts itself, so a later ready signal does not
    // start the film again.
    m_readyConnection = connect(player, &StreamVideo::ready, this, [this] {
        disconnect(m_readyConnection);
        play();
        studio->wait(false);
    });
    m_endConnection = connect(player, &StreamVideo::autoRewound, this, &MovraInspiration::onComponentEnd);
    // A film that cannot load never gets ready: end the wait there.
    connect(player->inst(), &VideoPlayer::statusChanged, this, [this](VideoPlayer::Status status) {
        if (status == VideoPlayer::Status::Invalid) cannotStart();
    });
}

void MovraInspiration::onNativeStatus(StreamVideoNative::StreamStatus status) {
    using S = StreamVideoNative::StreamStatus;
    if (status == S::PlayStart || status == S::BufferFull) studio->wait(false);
    if (status == S::PlayFailed) cannotStart();
    // clickStop stops the film only while stat() is "playing" or "paused". The last stopVideo runs
    // in any state, so the progress bar goes back to zero even if the player had already left
    // both.
    if (status == S::PlayStop) {
        clickStop();
        setFullScreen(false);
        stopVideo();
    }
}

// The component's counterpart to PlayStop: at the end of the film the view returns to normal size
// with the progress at zero.
void MovraInspiration::onComponentEnd() {
    if (btnPlay) btnPlay->setState(ButtonTouch::INACTIVE);
    clickStop();
    setFullScreen(false);
    stopVideo();
}

// The film did not load (missing, not a film, server gone): the wait ends with the network alert.
void MovraInspiration::cannotStart() {
    studio->debugLine({"[MovraInspiration] film cannot start"});
    studio->wait(false);
    // gIndex is left alone, so the film stays chosen and its title and text stay on show.
    if (btnPlay) btnPlay->setState(ButtonTouch::INACTIVE);
    follow(false);
    studio->alert(QStringLiteral("alert_network_error"), nullptr, QString());
}

// Following goes with playback: play and resume put the frame listener on, pause and stopVideo
// take it off, so a paused film costs no work per frame.
void MovraInspiration::play() {
    if (btnPlay) btnPlay->setState(ButtonTouch::ACTIVE);
    m_film->play();
    follow(true);
}

void MovraInspiration::pause() {
    m_film->pause();
    follow(false);
}

void MovraInspiration::resume() {
    m_film->resume();
    follow(true);
}

void MovraInspiration::stopVideo() {
    m_film->stop();
    follow(false);
    resetProgress();
}

// The button goes inactive first and becomes active again only where the film is set running. A
// playing film is paused, a stopped one starts and a paused one resumes; in another state, such as
// "notReady", nothing more happens.
void MovraInspiration::clickPlay() {
    if (btnPlay) btnPlay->setState(ButtonTouch::INACTIVE);
    if (!selected()) return;
    const QString state = m_film->stat();
    if (state == "playing") {
        pause();
    } else if (state == "stopped") {
        btnPlay->setState(ButtonTouch::ACTIVE);
        play();
    } else if (state == "paused") {
        btnPlay->setState(ButtonTouch::ACTIVE);
        resume();
    }
}

// With no film chosen, or one that is already stopped, the press only resets the two buttons.
void MovraInspiration::clickStop() {
    if (btnPlay) btnPlay->setState(ButtonTouch::INACTIVE);
    if (btnStop) btnStop->setState(ButtonTouch::INACTIVE);
    const QString state = m_film->stat();
    if (selected() && (state == "playing" || state == "paused")) stopVideo();
}

// Progress, once per display frame while following.

void MovraInspiration::follow(bool on) {
    // The handle is 0 while there is no listener, so repeated calls with the same value do nothing
    // and callers need not know the present state.
    if (on && !m_followHandle) m_followHandle = studio->addFrameListener([this] { showProgress(); });
    if (!on && m_followHandle) {
        studio->removeFrameListener(m_followHandle);
        m_followHandle = 0;
    }
}

// The knob and time codes move only while the film plays, the loaded bar in any state. Both bars
// take a fraction: 30 seconds of 120 give 0.25. A duration or byte total of 0, as before the film
// is known, would divide by zero and is left out.
void MovraInspiration::showProgress() {
    if (m_film->stat() == "playing") {
        const double duration = m_film->duration();
        if (duration != 0) videoBar->updatePosition(m_film->time() / duration);
        videoBar->showTimeCodes(m_film->time(), duration);
    }
    const double total = m_film->bytTotal();
    if (total != 0) videoBar->updateLoaded(m_film->bytLoaded() / total);
}

void MovraInspiration::resetProgress() {
    videoBar->updatePosition(0);
    videoBar->updateLoaded(0);
    videoBar->showTimeCodes(0, 0);
}

void MovraInspiration::setVideoProgress(double p) {
    m_film->seek(p);
}

// Full screen.

void MovraInspiration::clickFullScrn() {
    // Without a film that is playing or paused, the button can only lead back to normal size. The
    // call is made even at normal size, because it also resets the button's own state.
    const QString state = m_film->stat();
    if (!selected() || state == "stopped" || state == "notReady") return setFullScreen(false);
    setFullScreen(!isFullScrn);
}

// isFullScrn and myRect are set before the last two calls, which read them: resizeVideo fits the
// film to myRect, and showElements hides or shows the rest. mode picks an entry of the position
// tables, 0 for normal and 1 for full screen.
void MovraInspiration::setFullScreen(bool on) {
    isFullScrn = on;
    const int mode = on ? 1 : 0;
    if (btnFullScrn) {
        btnFullScrn->setState(on ? ButtonTouch::ACTIVE : ButtonTouch::INACTIVE);
        btnFullScrn->setPosition(FULLSCRN_BUTTON[mode]);
    }
    if (btnPlay) btnPlay->setPosition(PLAY_BUTTON[mode]);
    if (mcBar) mcBar->setPosition(BAR[mode]);
    myRect = on ? myRectFullScrn : myRectMini;
    resizeVideo();
    showElements();
}

void MovraInspiration::resizeVideo() {
    // The native player does not use the container, so only its own rectangle changes, and only
    // once the player has an instance.
    if (m_film->nativeVideoAvailable()) {
        if (StreamVideoNative* player = m_film->nativePlayer(); player && player->inst())
            player->setRect(StreamVideoNative::getVideoRect(VID_WIDTH, VID_HEIGHT, myRect));
        return;
    }
    if (mcVideoContainer) {
        mcVideoContainer->setPosition(myRect.topLeft());
        mcVideoContainer->setSize(myRect.size());
    }
    if (StreamVideo* player = m_film->vidPlayer())
        player->resizeVideoDisplay(myRect.width(), myRect.height());
}

void MovraInspiration::showElements() {
    // The play button, the full-screen button and the progress bar are missing from this list on
    // purpose: setFullScreen moves them, and they stay usable over the large film.
    const bool normal = !isFullScrn;
    for (QQuickItem* item :
         std::initializer_list<QQuickItem*>{btnClose, mcMenu, btnCategory1, btnCategory2, btnCategory3,
                                            btnMoreInfo, tVideoHead, tVideoText, btnStop, mcFaner, mcBG})
        if (item) item->setVisible(normal);
    const FilmItem* item = selected();
    // The link button has a condition of its own: normal size, a chosen film and an infoURL that
    // is not empty. Listed with the others, it would appear for films without a page.
    if (btnVideoLink)
        btnVideoLink->setVisible(normal && item &&
                                 !item->data.value(QStringLiteral("infoURL")).toString().isEmpty());
}

// Web pages and leaving.

void MovraInspiration::clickMoreInfo() {
    btnMoreInfo->setState(ButtonTouch::INACTIVE);
    if (btnPlay) btnPlay->setState(ButtonTouch::INACTIVE);
    // The film is paused and not stopped, so it keeps its place and the play button can resume it
    // after the visit to the browser.
    pause();
    if (studio->platform().browser) studio->platform().browser->openUrl(QUrl(studio->addresses().moreInfo));
}

void MovraInspiration::clickVideoLink() {
    btnVideoLink->setState(ButtonTouch::INACTIVE);
    const FilmItem* item = selected();
    // Without a chosen film there is no address to open, and the player is left as it is.
    if (!item) return;
    if (btnPlay) btnPlay->setState(ButtonTouch::INACTIVE);
    pause();
    const QString address = item->data.value(QStringLiteral("infoURL")).toString();
    if (!address.isEmpty() && studio->platform().browser) studio->platform().browser->openUrl(QUrl(address));
}

// Asks the studio context to close the page instead of calling closeInspiration directly; the
// network alert of a failed list takes this same way out.
void MovraInspiration::clickClose() {
    if (btnClose) btnClose->setState(ButtonTouch::INACTIVE);
    studio->closeInspiration();
}
