/*
 * Runs the start page: it plays the intro film, shows the user's projects as a row of tiles and
 * leads on to a project, a new project or the tips page. setParameters has to run before
 * openIntro, since it creates the film player that opening uses. The film runs either on the
 * native player or on the video component; both report back here, and their endings meet in
 * filmEnded. Closing empties the tiles and removes the current film, so each opening builds both
 * again.
 */
#include "MovraIntro.h"

#include "PictureShelfProvider.h"
#include "StudioContext.h"
#include "global/ButtonTouch.h"
#include "model/FilesReadWrite.h"

#include <QJsonArray>
#include <QJsonObject>

MovraIntro::MovraIntro(QQuickItem* parent) : MovraComponent(parent) {
    // Passes the model's signal on as the page's own, so the tiles can listen to the page.
    connect(&m_tiles, &ProjectListModel::highlightShown, this, &MovraIntro::highlightShown);
}

MovraIntro::~MovraIntro() {
    // The listener captures this page, so it must go before the page does. studio is still null if
    // setParameters never ran.
    if (studio && m_releaseHandle) studio->pointer().unlisten(m_releaseHandle);
}

void MovraIntro::componentComplete() {
    MovraComponent::componentComplete();
    // Stays hidden until openIntro.
    setVisible(false);
    // The film area is where the layout puts the film's frame.
    if (mcVideoContainer) myRect = QRectF(mcVideoContainer->position(), mcVideoContainer->size()).toRect();
    // The model was constructed with this same name; the two must match for the thumbnails to be
    // found.
    PictureShelfProvider::registerOn(this, TILE_PICTURES, m_tiles.shelf());
}

void MovraIntro::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    if (btnInspiration) {
        btnInspiration->setTitle(studio->localText().getTekst(QStringLiteral("btn_inspir")));
        btnInspiration->init([this](const QVariant&) { clickInspiration(); });
    }
    if (btnAddProject) {
        btnAddProject->setTitle(studio->localText().getTekst(QStringLiteral("btn_intro_add")));
        btnAddProject->init([this](const QVariant&) { clickAddProject(); });
    }
    m_projectsHeaderText = studio->localText().getTekst(QStringLiteral("projects_header"));
    emit textsChanged();
    if (btnPlay) btnPlay->init([this](const QVariant&) { clickPlay(); });
    // Made once, so a repeated call keeps the existing player.
    if (!m_film) m_film = std::make_unique<UtilFilmPlayer>(*studio, QStringLiteral("[MovraIntro]"));
    // The row takes its touches on the whole page.
    scrl.init(this, mcContent, mcMask);
    // A swipe that ends beside the tiles leaves the tile it began on pressed.
    if (!m_releaseHandle)
        m_releaseHandle =
            studio->pointer().listen(nullptr, PointerKind::Release, [this](const PointerEvent&) {
                // The listener stays registered while the page is hidden, hence the visibility
                // test.
                if (isVisible()) m_tiles.showHighlight();
            });
}

void MovraIntro::openIntro() {
    setVisible(true);
    // The player has to be created before startStream asks for it.
    m_film->create();
    startStream();
    openProjects();
}

void MovraIntro::closeIntro() {
    // Makes a second close harmless: nothing is stopped or cleared twice.
    if (!isVisible()) return;
    m_tiles.clear();
    m_film->stop();
    m_film->removeCurrent();
    setVisible(false);
}

// The film.

void MovraIntro::startStream() {
    // The path decides the file as well as the player: native plays intro.mp4, the component plays
    // intro.f4v.
    const bool native = m_film->nativeVideoAvailable();
    const QString url =
        studio->files().getFileURL(FilesReadWrite::APP_DIRECTORY, native ? QStringLiteral("video/intro.mp4")
                                                                         : QStringLiteral("video/intro.f4v"));
    studio->debugLine({"[MovraIntro] startStream gNativeVideoAvailable:", native ? "true" : "false", url});
    // Hidden until the film runs (a player may report that at once).
    if (btnPlay) btnPlay->setVisible(false);
    if (native)
        startNative(url);
    else
        startComponent(url);
}

void MovraIntro::startNative(const QString& url) {
    // The layout's frame is hidden because the native player is given its own rectangle, computed
    // from the 1024 by 576 film size and myRect.
    if (mcVideoContainer) mcVideoContainer->setVisible(false);
    StreamVideoNative* player = m_film->nativePlayer();
    if (!player) return;
    player->init(url, StreamVideoNative::getVideoRect(VID_WIDTH, VID_HEIGHT, myRect));
    // Connected before play() so that an immediate PlayStart is not missed; without it the play
    // button would stay hidden.
    connect(player, &StreamVideoNative::netStatus, this, &MovraIntro::onNativeStatus);
    if (btnPlay) btnPlay->setState(ButtonTouch::ACTIVE);
    player->play();
}

void MovraIntro::startComponent(const QString& url) {
    StreamVideo* player = m_film->vidPlayer();
    if (mcVideoContainer) {
        mcVideoContainer->setPosition(myRect.topLeft());
        mcVideoContainer->setVisible(true);
    }
    if (!player) return;
    StreamVideo::Options options;
    options.url = url;
    options.container = mcVideoContainer;
    options.wi = myRect.width();
    options.he = myRect.height();
    player->init(options);
    // Playback waits for ready. With this page as context the connection ends with the page, and
    // the captured player is the sender, so it exists whenever the lambda runs.
    connect(player, &StreamVideo::ready, this, [this, player] {
        player->play();
        if (!btnPlay) return;
        btnPlay->setState(ButtonTouch::ACTIVE);
        btnPlay->setVisible(true);
    });
    connect(player, &StreamVideo::autoRewound, this, &MovraIntro::filmEnded);
}

void MovraIntro::onNativeStatus(StreamVideoNative::StreamStatus status) {
    using S = StreamVideoNative::StreamStatus;
    // Either status proves the film is running, and whichever comes first reveals the button.
    if ((status == S::PlayStart || status == S::BufferFull) && btnPlay) btnPlay->setVisible(true);
    if (status == S::PlayStop) filmEnded();
}

// Common end of both paths: PlayStop from the native player and autoRewound from the component.
void MovraIntro::filmEnded() {
    if (btnPlay) btnPlay->setState(ButtonTouch::INACTIVE);
    m_film->stop();
}

// Decides from the film's state, not the button's look, so the two can't drift apart. ACTIVE means
// playing; a state other than the three named here changes nothing.
void MovraIntro::clickPlay() {
    const QString state = m_film->stat();
    if (state == "playing") {
        btnPlay->setState(ButtonTouch::INACTIVE);
        m_film->pause();
    } else if (state == "stopped") {
        btnPlay->setState(ButtonTouch::ACTIVE);
        m_film->play();
    } else if (state == "paused") {
        btnPlay->setState(ButtonTouch::ACTIVE);
        m_film->resume();
    }
}

// The tile row.

void MovraIntro::openProjects() {
    // The layout places the tiles and hides the heading while there are any.
    m_tiles.build(studio->projectStore());
    // Back to the start of the row, which an earlier swipe may have moved.
    if (mcContent) mcContent->setX(0);
}

// Touches.

void MovraIntro::clickProject(int projectId) {
    // Comes before the returns so that a swipe ending on a tile also clears its pressed look.
    m_tiles.showHighlight();
    if (scrl.isScrolled()) return;
    m_film->stop();
    // Selects only an id the store still lists. With projects 3 and 7, a click on 7 selects it,
    // while 5 stops the film and selects nothing.
    bool listed = false;
    for (const QJsonValue& project : studio->projectStore().getProjects())
        listed = listed || project.toObject().value("id").toInt() == projectId;
    if (listed) studio->projectStore().selectProject(projectId);
}

void MovraIntro::clickAddProject() {
    // Reset first, so that each early return below leaves the button unpressed.
    btnAddProject->setState(ButtonTouch::INACTIVE);
    if (scrl.isScrolled()) return;
    if (!studio->hasDiskSpace()) return;
    studio->askTitle(studio->localText().getTekst(QStringLiteral("project_default_title")),
                     [this](const QString& text, bool accepted) {
                         // The project is created only after the title is accepted; declining
                         // leaves the store untouched.
                         if (!accepted) return;
                         studio->projectStore().selectProject(
                             studio->projectStore().createNewProject(text, StudioContext::BASE_FPS));
                     });
}

void MovraIntro::clickInspiration() {
    btnInspiration->setState(ButtonTouch::INACTIVE);
    closeIntro();
    // The tips page opens from the pause's callback, after this page has stopped its film and
    // hidden itself.
    studio->framePause().pause([this] { studio->openInspiration(); }, 12);
}
