/*
 * Runs the studio from window entry to teardown. setPlatform builds the model, and the first entry
 * into a window after that starts the components and plays the logo. When the logo has played or
 * is cut short, the films are opened and the start page is shown. From then on a page change is a
 * short queue of close and open steps with a frame pause before each, and the wait overlay covers
 * it. Signals from the store and the screens are joined here, so most screens need not know each
 * other. Much of the code reaches items that the layout assigns, so those must be in place before
 * start-up.
 */
#include "Movra.h"

#include "MovraExportServer.h"
#include "MovraImagePlayer.h"
#include "MovraInspiration.h"
#include "MovraIntro.h"
#include "MovraMenu.h"
#include "MovraProjects.h"
#include "MovraQuickFPS.h"
#include "MovraQuickTitle.h"
#include "MovraRecImage.h"
#include "MovraRecSound.h"
#include "MovraRemindCapture.h"
#include "MovraRenderVideo.h"
#include "MovraTimeline.h"
#include "WebVersionAddress.h"
#include "features/login/LoginForm.h"
#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "features/share/ShareMenu.h"
#include "features/sounds/SoundPicker.h"
#include "features/sounds/TrackPreview.h"
#include "global/DebugExtended.h"
#include "model/FilesReadWrite.h"
#include "model/ProjectStore.h"
#include "model/SoundTracks.h"
#include "platform/Clip.h"
#include "platform/EventGuard.h"
#include "platform/JpegCodec.h"
#include "platform/Lifecycle.h"
#include "platform/SoundLibrary.h"
#include "platform/SystemInfo.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {} // namespace

// The overlays get references to this object and its services here, but are set up only in
// setUpComponents, once the platform is known. Members are built in the order the header declares
// them, not the order written here: m_trackPreview has to stay declared before m_soundPicker,
// which dereferences it.
Movra::Movra(QQuickItem* parent)
    : Stage(parent), m_alert(std::make_unique<AlertOverlay>(m_localText, *this)),
      m_wait(std::make_unique<WaitOverlay>(m_localText, *this)),
      m_loadQueue(std::make_unique<LoadQueue>(m_localText, *this, *this)),
      m_trackPreview(std::make_unique<TrackPreview>([this](const QString& line) {
          // The console is looked up when a line arrives, not when the lambda is made, because the
          // layout assigns mcDebug after construction.
          if (mcDebug) mcDebug->error(line);
      })),
      m_soundPicker(std::make_unique<SoundPicker>(
          SoundPicker::Services{m_localText, *this, *this, m_framePause, *this, *m_trackPreview})),
      m_shareMenu(std::make_unique<ShareMenu>(m_localText, *this)),
      m_loginForm(std::make_unique<LoginForm>(m_localText, *this, *this)) {}

// Gives 0 until setPlatform has created the sound tracks, so a view may ask early.
int Movra::currentTrackId() const {
    return m_sound ? m_sound->getCurrentTrackID() : 0;
}

// Needs the sound tracks, so setPlatform must have run.
void Movra::setBackgroundTrack(int id) {
    m_sound->setBackgroundTrack(id);
}

Movra::~Movra() {
    // Frames on their way to storage arrive while the views that show them are still here.
    if (m_store) m_store->settle();
    // The handler captures this object and is installed only by startUp, so it is taken away
    // before the members it uses are gone.
    if (m_started) EventGuard::setHandler(nullptr);
    // Components unhook from the stage and the services as they go, so they go first.
    const auto items = childItems();
    // childItems returns a copy of the list. Deleting an item takes it out of its parent's own
    // list, so looping over that list directly would change it underfoot.
    for (QQuickItem* item : items)
        delete item;
}

// Builds the model from the bottom up: each object is handed the ones made before it, so the order
// of these statements matters. It also opens the way for start-up, since enteredWindow does
// nothing while filesUtil is null.
void Movra::setPlatform(const Platform& platform) {
    m_platform = platform;
    setFrameClock(platform.frameClock);
    m_addresses.script = platform.serverBase + "/scripts/data.php";
    m_addresses.download = platform.serverBase + "/download.php";
    m_addresses.filmBrowser = platform.serverBase + "/_filmbrowser/";
    // A link given by the platform wins; without one the film page under the server base is used.
    m_addresses.moreInfo = platform.moreInfoLink.isEmpty() ? WebVersionAddress::filmPage(platform.serverBase)
                                                           : platform.moreInfoLink;
    filesUtil = std::make_unique<FilesReadWrite>(platform.roots, *platform.system);
    m_jpeg = std::make_unique<JpegCodec>();
    m_store = std::make_unique<ProjectStore>(*this, *filesUtil, *m_jpeg, *platform.clock, m_timing);
    // The film hears the store first, so that its views have followed before the pages move.
    m_history = std::make_unique<FilmHistory>(*filesUtil, *platform.clock, *this);
    m_film = std::make_unique<FilmSession>(*m_store, m_history.get());
    // Qt calls the slots of one signal in the order they were connected. This call therefore stays
    // after the film session is created, or the pages would move before the film has followed.
    connectProjectStore();
    m_soundLibrary = std::make_unique<SoundLibrary>(platform.roots.appDirectory + "/sounds");
    m_sound =
        std::make_unique<SoundTracks>(*m_store, *filesUtil, *m_soundLibrary, m_timing, *this, platform.sound);
    m_sound->setFilm(m_film.get());
    // Settings failures go through reportError, which checks for the console, so they may be
    // raised before the layout has supplied one.
    m_settings = std::make_unique<Settings>(
        *filesUtil, *platform.credentials, *platform.clock,
        [this](const QString& what, const QString& message) { reportError(what, message); });
}

// The store keeps the data; the pages, the wait overlay and the studio views follow it here.
void Movra::connectProjectStore() {
    ProjectStore* store = m_store.get();
    connect(store, &ProjectStore::projectClosed, this, [this] {
        if (mcRecImg) mcRecImg->clearOnionImage();
    });
    // Only covers the screen and hands the set-up to the frame pause, so the work does not run
    // inside this signal. The projectSetUp handler below takes the overlay away again.
    connect(store, &ProjectStore::projectSelected, this, [this] {
        m_wait->wait(true);
        m_framePause.pause([this] { m_store->setUpSelectedProject(); });
    });
    // The film is already set up, so there is nothing to load and only the page may need to
    // change.
    connect(store, &ProjectStore::projectReselected, this, [this] {
        if (gCurrentPage != Page::App) showPage(Page::App);
    });
    connect(store, &ProjectStore::projectSetUp, this, [this](int fps) {
        loadCurrentProjectOnionImage();
        if (mcMenu && mcMenu->mcQuickFPS) mcMenu->mcQuickFPS->setFPS(fps);
        if (gCurrentPage != Page::App) showPage(Page::App);
        // This does not end the covering when showPage has just queued a page change: the closing
        // steps of the other pages switch the overlay on again, and runPageSteps clears it after
        // the last step.
        m_wait->wait(false);
    });
    // The flag serves one opening only. openStudioPage raises it, and it is cleared here even when
    // there is no menu to move, so a later load does not roll the menu out unasked.
    connect(store, &ProjectStore::setUpLoadsDone, this, [this] {
        if (gMoveMenuOutWhenAllLoaded && mcMenu) mcMenu->moveOut();
        gMoveMenuOutWhenAllLoaded = false;
    });
    // The film has let the frame go already, and the strip with it.
    connect(store, &ProjectStore::frameLost, this, [this] {
        loadCurrentProjectOnionImage();
        m_alert->alert(QStringLiteral("alert_insufficient_diskspace"), nullptr, QStringLiteral("no_cancel"));
    });
    connect(store, &ProjectStore::filmsRecovered, this, [this] { m_tellFilmsRecovered = true; });
}

bool Movra::debugEnabled() const {
    return mcDebug && mcDebug->enable();
}

QString Movra::logPath() const {
    return m_platform.serverBase + "/swf_log/register.php";
}

// Start-up runs once, however often the item enters a window. An entry before setPlatform leaves
// m_started false, so a later entry can still start the studio.
void Movra::enteredWindow() {
    if (m_started || !filesUtil) return;
    m_started = true;
    startUp();
}

void Movra::debugLine(const QStringList& parts) {
    if (mcDebug) mcDebug->addLine(QVariantList(parts.begin(), parts.end()));
}

void Movra::reportError(const QString& what, const QString& message) {
    if (mcDebug) mcDebug->error(what, message);
}

void Movra::onUncaughtError(const QString& text) {
    debugLine({"[Tarn] onUncaughtError", text});
}

// The order carries dependencies: the console gets its services before lines are written to it,
// the settings are read before the texts, and the texts are in place before the components are set
// up. The logo comes last, and its end leads to completeStartup.
void Movra::startUp() {
    // Qt Quick draws no focus rectangle, so there is nothing to switch off for keyboard focus.
    EventGuard::setHandler([this](const QString& text) { onUncaughtError(text); });
    mcDebug->setServices({m_platform.clock, m_platform.clipboard, m_platform.http, m_platform.system});
    mcDebug->setEnable(false);
    mcDebug->setLogPath(logPath());
    mcClickScreener->setVisible(false);
    mcClickScreener2->setVisible(false);
    gCurrentSystem = getOS(m_platform.system->osText(), m_platform.system->runtimeVersion());
    // A platform may come without a lifecycle object; the logo then appears at start-up only.
    if (m_platform.lifecycle) {
        connect(m_platform.lifecycle, &Lifecycle::inactive, this, &Movra::setInactive);
        connect(m_platform.lifecycle, &Lifecycle::active, this, &Movra::setActive);
    }
    // A storage that cannot be written must not leave the studio without its start page: the
    // failure is reported and start-up goes on with the settings in memory.
    EventGuard::run([this] { m_settings->loadSettings(); });
    // The settings name the language, so they have to be loaded first. A text file that cannot be
    // parsed gives an empty table, and start-up continues.
    m_localText.setTable(loadTextForLanguage());
    m_soundPlayer.setParameters(mcDebug, m_soundLibrary.get(), m_platform.sound);
    m_framePause.setParameters(this);
    setUpComponents();
    // Decimal megabytes: 2500000000 free bytes are written as 2500Mb.
    debugLine({"init disk space:",
               QString::number(filesUtil->getFreeDiskSpace(FilesReadWrite::APP_STORAGE) / 1000000) + "Mb"});
    mcLogoAnim->setVisible(true);
    mcLogoAnim->gotoAndPlay(1);
    // The end of the logo is found by looking at its frame number on each frame. The handle is
    // kept so that completeStartup can stop the looking.
    m_startupCheck = addFrameListener([this] { updateStartup(); });
}

void Movra::setUpComponents() {
    m_wait->setUp();
    m_loadQueue->setUp(m_platform.fetch, *m_jpeg);
    // The queue is made in the constructor, before any store exists, so the store receives it
    // here, ahead of the first film being opened.
    m_store->setLoadQueue(m_loadQueue.get());
    m_shareMenu->setUp();
    mcRender->setParameters(this);
    mcExport->setParameters(this);
    mcIntro->setParameters(this);
    mcInspiration->setParameters(this);
    // The server client needs both a network service and a clock. If either is absent the form is
    // set up with a null client.
    m_loginForm->setUp(m_platform.http && m_platform.clock
                           ? std::make_unique<StudioServerClient>(*m_platform.http, *m_platform.clock,
                                                                  m_addresses.script, mcDebug)
                           : nullptr);
    mcMenu->setParameters(this);
    mcTimeline->setParameters(this);
    mcRecSnd->setParameters(this);
    mcRecSnd->trySetUpRecorder();
    m_trackPreview->setUp(m_soundLibrary.get(), m_platform.sound);
    m_soundPicker->setUp();
    mcProjects->setParameters(this);
    mcQuickTitle->setParameters(this);
    mcRecImg->setParameters(this);
    mcImagePlayer->setParameters(this);
    mcCaptureReminder->setParameters(this);
    // Signals are joined last, when every screen has its parameters, so a signal cannot reach a
    // screen that does not yet know the studio.
    connectScreens();
}

// Where one screen leads to another, it says so by a signal and the conductor takes it there.
void Movra::connectScreens() {
    connect(m_shareMenu.get(), &ShareMenu::renderRequested, mcMenu, &MovraMenu::clickRender);
    connect(m_shareMenu.get(), &ShareMenu::serverExportRequested, mcMenu, &MovraMenu::clickServerExport);
    // The two panels are cast to their shared base because the braces need elements of one type.
    // Closing either brings back the same two views.
    for (MovraServerPanel* panel :
         {static_cast<MovraServerPanel*>(mcRender), static_cast<MovraServerPanel*>(mcExport)})
        connect(panel, &MovraServerPanel::closed, this, [this] {
            mcMenu->showMenu();
            mcTimeline->showTimeline();
        });
    // A change of the last frame and an undo both alter which picture belongs under the camera
    // image, so both reload the onion skin.
    connect(mcTimeline, &MovraTimeline::lastFrameChanged, this, &Movra::loadCurrentProjectOnionImage);
    connect(mcMenu, &MovraMenu::undone, this, &Movra::loadCurrentProjectOnionImage);
    connect(mcMenu, &MovraMenu::undone, mcTimeline, &MovraTimeline::closePanels);
    connect(mcMenu, &MovraMenu::soundPickerRequested, m_soundPicker.get(), &SoundPicker::open);
    connect(mcMenu, &MovraMenu::exportMenuRequested, m_shareMenu.get(), &ShareMenu::open);
    connect(mcMenu, &MovraMenu::filmListRequested, mcProjects, &MovraProjects::openProjects);
    connect(mcMenu, &MovraMenu::renderOpened, mcRender, &MovraRenderVideo::openRender);
    connect(mcMenu, &MovraMenu::serverExportOpened, mcExport, &MovraExportServer::openExport);
    connect(mcMenu, &MovraMenu::voiceRecordingRequested, mcRecSnd, &MovraRecSound::startRecord);
    connect(mcRecSnd, &MovraRecSound::recordingEnded, mcMenu, &MovraMenu::recordSoundDone);
    connect(mcMenu, &MovraMenu::captureRequested, mcRecImg, &MovraRecImage::captureImage);
    connect(mcMenu, &MovraMenu::onionSkinChanged, mcRecImg, &MovraRecImage::setOnionSkin);
    connect(mcMenu, &MovraMenu::stripShown, mcTimeline, &QQuickItem::setVisible);
    connect(mcMenu, &MovraMenu::dockedChanged, mcCaptureReminder, &MovraRemindCapture::setMenuDocked);
    // The signal above tells of changes only, so the reminder is given the state the menu has now.
    mcCaptureReminder->setMenuDocked(mcMenu->isDocked());
    // The menu can ask whether a touched item belongs to the timeline without knowing the timeline
    // itself.
    mcMenu->setTakenElsewhere([this](const QQuickItem* target) { return mcTimeline->takesTouch(target); });
}

void Movra::updateStartup() {
    if (mcLogoAnim->currentFrame() >= mcLogoAnim->totalFrames()) {
        mcLogoAnim->stop();
        mcLogoAnim->setVisible(false);
        completeStartup();
    }
}

// Reached either by the logo playing to its end or through setActivationComplete, when the
// application comes back or is tapped during start-up. The first arrival does the work and later
// ones return at once. The films are opened before the start page is shown.
void Movra::completeStartup() {
    if (m_startupComplete) return;
    m_startupComplete = true;
    removeFrameListener(m_startupCheck);
    m_startupCheck = 0;
    mcLogoAnim->stop();
    mcLogoAnim->setVisible(false);
    openProjects();
    showPage(Page::Intro);
    emit startupCompleted();
}

// Logo overlay on the application's state changes.

void Movra::setInactive() {
    m_store->settle(); // the app may not come back: what was captured is stored now
    // A handle of 0 means no listener is registered. Going inactive twice, or inactive and then
    // active, therefore leaves a single tap listener.
    if (!m_logoTap)
        m_logoTap = pointer().listen(mcLogoAnim, PointerKind::Release,
                                     [this](const PointerEvent&) { clickStageActivate(); });
    mcLogoAnim->setVisible(true);
    mcLogoAnim->gotoAndStop(1);
}

// Plays the logo from the start and removes it at its last frame or at a tap, whichever comes
// first. The tap listener is added here only if setInactive has not done so already.
void Movra::setActive() {
    if (!m_logoTap)
        m_logoTap = pointer().listen(mcLogoAnim, PointerKind::Release,
                                     [this](const PointerEvent&) { clickStageActivate(); });
    if (!m_logoFrameCheck) m_logoFrameCheck = addFrameListener([this] { updateActivate(); });
    mcLogoAnim->setVisible(true);
    mcLogoAnim->gotoAndPlay(1);
}

void Movra::clickStageActivate() {
    setActivationComplete();
}

void Movra::updateActivate() {
    if (mcLogoAnim->currentFrame() >= mcLogoAnim->totalFrames()) setActivationComplete();
}

// Shared end of the logo overlay for tap and playback. Both handles go back to 0, so that the next
// setInactive or setActive registers afresh.
void Movra::setActivationComplete() {
    pointer().unlisten(m_logoTap);
    removeFrameListener(m_logoFrameCheck);
    m_logoTap = 0;
    m_logoFrameCheck = 0;
    mcLogoAnim->gotoAndStop(1);
    mcLogoAnim->setVisible(false);
    // If the application was put aside while the start-up logo was still playing, a tap ends that
    // logo too, and start-up is completed from here.
    if (!m_startupComplete) completeStartup();
}

// Pages.

void Movra::openIntro() {
    showPage(Page::Intro);
}
void Movra::openInspiration() {
    showPage(Page::Inspiration);
}
// Returns to the page that showPage recorded last. Opened from the studio, the inspiration page
// leads back to the studio, and opened from the start page it leads back there.
void Movra::closeInspiration() {
    showPage(gPreviousPage);
}

QString Movra::pageName(Page page) {
    switch (page) {
    case Page::Intro:
        return QStringLiteral("intro");
    case Page::App:
        return QStringLiteral("app");
    case Page::Inspiration:
        return QStringLiteral("inspiration");
    }
    return {};
}

// The page counts as current from this moment, although its opening step comes last in the queue.
// Showing the current page again makes the previous page equal to it, a case pageSteps handles.
void Movra::showPage(Page page) {
    gPreviousPage = gCurrentPage;
    gCurrentPage = page;
    emit pageChanged();
    debugLine({"showPage", pageName(page)});
    m_wait->wait(true);
    aPageOpenClose = pageSteps(page, gPreviousPage);
    runPageSteps();
}

QList<Movra::Page> Movra::pageSteps(Page page, Page previous) {
    // The page being left closes first, the uninvolved page second, the new page opens last. A
    // switch to the current page closes the studio first, or the start page when it opens the
    // studio again.
    const Page first = previous != page ? previous : page == Page::App ? Page::Intro : Page::App;
    // The first page never equals the one being opened, so exactly one of the three is left for
    // the middle. Intro to App gives Intro, Inspiration, App. Intro to Intro, as at start-up,
    // gives App, Inspiration, Intro.
    for (const Page other : {Page::Intro, Page::App, Page::Inspiration})
        if (other != first && other != page) return {first, other, page};
    return {first, page};
}

// Takes one step off the queue per call and calls itself again from the pause, so the pages change
// one after another with a pause before each. An empty queue marks the end of the change.
void Movra::runPageSteps() {
    if (aPageOpenClose.isEmpty()) {
        m_wait->wait(false);
        // Films are read before the start page opens, so the message waits until its steps are
        // through. The flag is lowered first, so the next page change does not repeat it.
        if (m_tellFilmsRecovered) {
            m_tellFilmsRecovered = false;
            m_alert->alert(QStringLiteral("alert_films_recovered"), nullptr, QStringLiteral("no_cancel"));
        }
        return;
    }
    const Page step = aPageOpenClose.takeFirst();
    m_framePause.pause(
        [this, step] {
            setPageOpenClose(step);
            runPageSteps();
        },
        12);
}

void Movra::setPageOpenClose(Page step) {
    QString name = pageName(step);
    // Makes the debug line read setPageIntroOpenClose for "intro". The name must not be empty,
    // which holds for the three pages.
    name[0] = name[0].toUpper();
    debugLine({"setPage" + name + "OpenClose"});
    // Whether a step opens or closes depends on the current page when it runs, not on its place in
    // the queue.
    const bool open = gCurrentPage == step;
    switch (step) {
    case Page::Intro:
        open ? mcIntro->openIntro() : mcIntro->closeIntro();
        break;
    case Page::Inspiration:
        open ? mcInspiration->openInspiration() : mcInspiration->closeInspiration();
        break;
    case Page::App:
        open ? openStudioPage() : closeStudioPage();
        break;
    }
    // The studio's step leaves the wait overlay as it is.
    if (step != Page::App) m_wait->wait(true);
}

void Movra::openStudioPage() {
    // The menu moves in only on the way from the start page. If a film with frames is chosen, the
    // flag asks the setUpLoadsDone handler to move it out again. Coming back from the inspiration
    // page leaves the menu's position alone.
    if (gPreviousPage == Page::Intro) {
        mcMenu->moveIn();
        if (m_store->currentProjectIndex() >= 0 && m_store->getCurrentProjectLength() > 0)
            gMoveMenuOutWhenAllLoaded = true;
    }
    mcRecImg->trySetUpRecorder();
    mcMenu->showMenu();
    mcTimeline->showTimeline();
    mcBG->setVisible(true);
}

// Also runs when the studio was not open, since each page change steps through all three pages.
// Going from Intro to Inspiration closes the studio in between, so these calls have to bear being
// repeated.
void Movra::closeStudioPage() {
    mcRecImg->closeRecorder();
    mcMenu->hideMenu();
    mcTimeline->hideTimeline();
    mcBG->setVisible(false);
}

QString Movra::getOS(const QString& osText, const QString& runtimeVersion) {
    // Joined with a line break so that the end of one text and the start of the other cannot form
    // a matching word. The tests below run in order and the first match wins: a text with both
    // "ipad" and "iphone" gives ipad, and "Linux 6.1" alone gives unknown.
    const QString text = (osText + "\n" + runtimeVersion).toLower();
    if (text.contains("mac os")) return QStringLiteral("osx");
    if (text.contains("linux") && text.contains("and")) return QStringLiteral("android");
    if (text.contains("ipad")) return QStringLiteral("ipad");
    if (text.contains("iphone")) return QStringLiteral("iphone");
    if (text.contains("win")) return QStringLiteral("windows");
    return QStringLiteral("unknown");
}

// Answers whether there is room now; exactly MIN_FREE_BYTES is enough. A false result has already
// been explained to the user by an alert, so the caller need only stop.
bool Movra::hasDiskSpace() {
    if (filesUtil->getFreeDiskSpace(FilesReadWrite::APP_STORAGE) < MIN_FREE_BYTES) {
        // The recycle bin's films take room too: the oldest go to make it, after saying so.
        if (!m_store->binnedFilms().empty()) {
            // Room is made when the alert is answered, after this method has returned. The answer
            // itself is ignored, as no cancel is offered, and the caller gets false even though
            // space may follow.
            m_alert->alert(
                QStringLiteral("alert_bin_make_room"), [this](bool) { m_store->makeRoom(MIN_FREE_BYTES); },
                QStringLiteral("no_cancel"));
            return false;
        }
        m_alert->alert(QStringLiteral("alert_insufficient_diskspace"), nullptr, QStringLiteral("no_cancel"));
        return false;
    }
    return true;
}

// Texts and files.

QJsonObject Movra::loadTextForLanguage() {
    const QString path = "json/text_" + m_settings->getLanguage() + ".json";
    const QString text = filesUtil->readTextFile(FilesReadWrite::APP_DIRECTORY, path);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // Two failures lead here: text that does not parse, reported with the parser's message, and
    // valid JSON of another kind, such as an array, which has no parse error and gets its own
    // wording.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        reportError("Movra::loadTextForLanguage " + path, error.error != QJsonParseError::NoError
                                                              ? error.errorString()
                                                              : QStringLiteral("not a JSON object"));
        return {};
    }
    return doc.object();
}

void Movra::openProjects() {
    m_store->openProjects();
}

void Movra::loadCurrentProjectOnionImage() {
    // Store signals can lead here while the layout has not yet supplied the recorder.
    if (!mcRecImg) return;
    // Cleared at once, so the old picture does not stay up while the new one loads or when none
    // arrives. The version is read after this, so that a change made by the clearing itself cannot
    // rule out the request.
    mcRecImg->clearOnionImage();
    // Only the newest onion picture may land: a capture or another request after this one wins.
    const int onionVersion = mcRecImg->onionVersion();
    m_store->loadLastFrame([this, onionVersion](const QImage& frame) {
        if (mcRecImg->onionVersion() == onionVersion) mcRecImg->setOnionSkinImage(frame);
    });
}
QString Movra::text(const QString& key) const {
    return m_localText.getTekst(key);
}

void Movra::alert(const QString& key, AlertCallback callback, const QString& cancel) {
    m_alert->alert(key, std::move(callback), cancel);
}

void Movra::askTitle(const QString& title, TitleCallback callback) {
    mcQuickTitle->openQuickTitle(title, std::move(callback));
}

// The callback, the name and an emptied password are in place before the form is switched to its
// login menu, so nothing typed for an earlier request is carried over.
void Movra::askLogin(const QString& userName, LoginCallback callback) {
    m_loginForm->setCallBack(std::move(callback));
    m_loginForm->setUserName(userName);
    m_loginForm->setUserPassword(QString());
    m_loginForm->setUpMenu(QStringLiteral("login"));
}

void Movra::openReplay(const std::vector<ProjectStore::TimelineURL>& frames, std::function<void()> ready) {
    mcImagePlayer->openPlayer(frames, std::move(ready));
}

void Movra::playReplay(int msf, std::function<void()> done) {
    mcImagePlayer->playImages(msf, std::move(done));
}

void Movra::closeReplay() {
    mcImagePlayer->closePlayer();
}

// Counts as closed while the layout has not supplied the player.
bool Movra::replayOpen() const {
    return mcImagePlayer && mcImagePlayer->isVisible();
}

void Movra::wait(bool on) {
    m_wait->wait(on);
}

void Movra::shieldBelowDialogs(bool on) {
    if (mcClickScreener) mcClickScreener->setVisible(on);
}

void Movra::shieldBelowPanels(bool on) {
    if (mcClickScreener2) mcClickScreener2->setVisible(on);
}

// Either shield is enough. The two are switched separately, so a panel closing does not lift the
// shield of a dialog still open.
bool Movra::shielded() const {
    return (mcClickScreener && mcClickScreener->isVisible()) ||
           (mcClickScreener2 && mcClickScreener2->isVisible());
}
