#include "Tour.h"

#include "StudioHost.h"
#include "doubles/ManualClock.h"
#include "doubles/ManualFrameClock.h"
#include "doubles/RecordingHttpClient.h"
#include "features/login/LoginForm.h"
#include "features/login/LoginInput.h"
#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "features/share/ShareMenu.h"
#include "features/sounds/SoundPicker.h"
#include "global/ButtonTouch.h"
#include "global/DebugExtended.h"
#include "movra/Movra.h"
#include "movra/MovraExportServer.h"
#include "movra/MovraImagePlayer.h"
#include "movra/MovraInspiration.h"
#include "movra/MovraIntro.h"
#include "movra/MovraMenu.h"
#include "movra/MovraProjects.h"
#include "movra/MovraQuickFPS.h"
#include "movra/MovraQuickTitle.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraRecSound.h"
#include "movra/MovraRenderVideo.h"
#include "movra/MovraTimeline.h"
#include "movra/MovraTimelineConfirm.h"
#include "movra/MovraTimelineEdit.h"
#include "platform/CameraTestPattern.h"
#include "platform/Clip.h"
#include "platform/HttpClient.h"
#include "platform/MicrophoneSynthetic.h"
#include "platform/PlatformAssembly.h"
#include "platform/SoundEngine.h"
#include "platform/SoundNullSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTextStream>

#include <memory>

namespace {

// The button under within whose identifier is id (the picker makes its track buttons from its
// choices), nullptr when there is none.
ButtonTouch* buttonWith(QQuickItem* within, const QVariant& id) {
    for (QQuickItem* child : within->childItems()) {
        auto* button = qobject_cast<ButtonTouch*>(child);
        if (button && button->identifier() == id) return button;
        if (ButtonTouch* found = buttonWith(child, id)) return found;
    }
    return nullptr;
}

class TourSteps {
public:
    TourSteps(StudioHost& host, ManualFrameClock& frames, ManualClock& clock, ManualClock& cameraClock,
              MicrophoneSynthetic& microphone, const QString& folder)
        : m_host(host), m_frames(frames), m_clock(clock), m_cameraClock(cameraClock),
          m_microphone(microphone), m_folder(folder) {}

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            m_frames.tick();
            m_clock.advance(17);
            if (!m_waiting) m_cameraClock.advance(17);
            m_microphone.advanceMs(17);
            QCoreApplication::processEvents();
            // As a running event loop does between frames: the lists' old delegates go.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Shots are numbered in the order they are taken.
    bool shot(const QString& name) {
        QCoreApplication::processEvents();
        ++m_shots;
        const QString path =
            QDir(m_folder).filePath(QStringLiteral("%1-%2.png").arg(m_shots, 2, 10, QChar('0')).arg(name));
        const bool saved = m_host.grab().save(path);
        QTextStream(stdout) << (saved ? "tour: wrote " : "tour: could not write ") << path << "\n";
        m_ok = m_ok && saved;
        return saved;
    }
    // Through the window, as a finger taps: the views' handlers take it, and the dispatcher of
    // the screens that still use one hears it too.
    void tap(QQuickItem* item) {
        const QPointF p = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QQuickWindow* window = m_host.window();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, p, p, window->mapToGlobal(p), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &event);
        }
    }
    // The view in the layout of that object name (in the item tree, where the delegates of
    // lists live too).
    QQuickItem* view(const QString& objectName) const { return itemNamed(m_host.movra(), objectName); }
    static QQuickItem* itemNamed(QQuickItem* item, const QString& name) {
        if (item->objectName() == name) return item;
        for (QQuickItem* child : item->childItems())
            if (QQuickItem* found = itemNamed(child, name)) return found;
        return nullptr;
    }
    void type(const QString& keys) {
        for (QChar c : keys)
            m_host.movra()->pointer().key(false, 0, QString(c));
    }
    // Display frames while real playback or network runs, until pred holds (at most boundMs).
    bool until(const std::function<bool()>& pred, int boundMs = 20'000) {
        QElapsedTimer elapsed;
        elapsed.start();
        const bool outer = m_waiting;
        m_waiting = true;
        while (!pred() && elapsed.elapsed() < boundMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            frames(1);
        }
        m_waiting = outer;
        return pred();
    }
    // Display frames while work on other threads (storage, loading) goes on, at most maxFrames.
    void waitWhile(const std::function<bool()>& busy, int maxFrames = 600) {
        const bool outer = m_waiting;
        m_waiting = true;
        for (int i = 0; i < maxFrames && busy(); ++i)
            frames(1);
        m_waiting = outer;
    }
    bool ok() const { return m_ok; }

private:
    StudioHost& m_host;
    ManualFrameClock& m_frames;
    ManualClock& m_clock;
    // The test pattern's clock: it moves with the tour's own steps only, not with the frames spent
    // waiting for other threads, whose number differs from run to run, so that every run shows the
    // same pictures.
    ManualClock& m_cameraClock;
    bool m_waiting = false;
    MicrophoneSynthetic& m_microphone;
    QString m_folder;
    bool m_ok = true;
    int m_shots = 0;
};

// The tour's network: the installation's client, until the share screens' part of the tour, whose
// server replies the tour gives itself so that every shot is the same on every machine.
class TourHttpClient : public HttpClient {
public:
    explicit TourHttpClient(HttpClient* network) : m_network(network) {}
    void postForm(const QUrl& url, const HttpFields& fields, HttpDone done) override {
        if (scripted || !m_network) return scriptedClient.postForm(url, fields, std::move(done));
        m_network->postForm(url, fields, std::move(done));
    }
    int send(const HttpRequest& request, HttpDone done) override {
        if (scripted || !m_network) return -scriptedClient.send(request, std::move(done));
        return m_network->send(request, std::move(done));
    }
    void cancel(int ticket) override {
        if (ticket < 0) return scriptedClient.cancel(-ticket);
        if (m_network) m_network->cancel(ticket);
    }
    // Answers the newest scripted request.
    void answer(const QByteArray& body) {
        if (!scriptedClient.requests().empty())
            scriptedClient.complete(scriptedClient.requests().size() - 1, {true, 200, body, {}});
    }

    bool scripted = false;
    RecordingHttpClient scriptedClient;

private:
    HttpClient* m_network;
};

} // namespace

// The studio page: a film made with the test-pattern camera, opened again through the load
// queue, and the edit panel of one of its frames.
void studioTour(TourSteps& tour, Movra* movra) {
    auto capture = [&] {
        movra->waitOverlay().wait(true);
        tour.frames(3);
        movra->mcRecImg->captureImage();
        tour.frames(45); // the shapes move on, so the onion skin shows the last pose apart
    };
    const int film = movra->projectStore().createNewProject(QStringLiteral("Rumraketten"));
    const int other = movra->projectStore().createNewProject();
    movra->projectStore().selectProject(film);
    tour.frames(3 + 3 * 12 + 4);
    for (int i = 0; i < 6; ++i)
        capture();
    tour.shot("studio");

    movra->projectStore().selectProject(other);
    tour.frames(3 + 4);
    movra->projectStore().selectProject(film);
    tour.frames(3 + 5);
    tour.shot("studio-loading");
    tour.waitWhile([&] { return movra->loadQueue().loading(); });
    tour.frames(20);
    tour.shot("studio-reopened");

    // The strip keeps the newest frame at its right end; the second-last thumbnail is tapped.
    QQuickItem* strip = movra->mcTimeline;
    const QPointF p = strip->mapToItem(movra, QPointF(strip->width() - 161 - 80, strip->height() / 2));
    movra->pointer().press(p);
    movra->pointer().release(p);
    tour.frames(4);
    tour.shot("edit-panel");

    MovraTimelineConfirm* confirm = movra->mcTimeline->mcImgEdit->mcConfirm;
    tour.tap(movra->mcTimeline->mcImgEdit->btnDelete);
    tour.frames(4);
    tour.shot("edit-panel-confirm");
    tour.tap(confirm->btnCancel);
    tour.frames(4);

    // The frame deleted for real: the undo button shows in the menu, and brings it back.
    movra->pointer().press(p);
    movra->pointer().release(p);
    tour.frames(4);
    tour.tap(movra->mcTimeline->mcImgEdit->btnDelete);
    tour.frames(4);
    tour.tap(confirm->btnOK);
    tour.waitWhile([&] { return movra->waitOverlay().shown() || movra->mcClickScreener->isVisible(); });
    tour.frames(20);
    tour.shot("undo-button");
    tour.tap(movra->mcMenu->btnUndo);
    tour.waitWhile([&] { return movra->mcClickScreener->isVisible(); });
    tour.frames(20);
    tour.shot("undone");
}

// A replay of the film: while its buffer loads, and a few frames in.
void replayTour(TourSteps& tour, Movra* movra) {
    MovraImagePlayer* player = movra->mcImagePlayer;
    bool ready = false;
    player->openPlayer(movra->projectStore().getTimelineURLs(), [&] { ready = true; });
    tour.frames(3);
    tour.shot("replay-buffering");
    tour.waitWhile([&] { return !ready; });
    player->playImages(movra->timing().MSF());
    tour.frames(12); // the third frame
    tour.shot("replay");
    player->closePlayer();
    tour.frames(2);
}

// The studio menu raised over the film, rolled away with the capture reminder showing, and its
// frame-rate picker at two rates.
void menuTour(TourSteps& tour, Movra* movra) {
    MovraMenu* menu = movra->mcMenu;
    menu->moveIn();
    tour.frames(50);
    // A little swipe along the strip closes the edit panel of the tour before.
    QQuickItem* strip = movra->mcTimeline;
    const QPointF onStrip = strip->mapToItem(movra, QPointF(500, strip->height() / 2));
    movra->pointer().press(onStrip);
    movra->pointer().move(onStrip + QPointF(40, 0));
    tour.frames(3);
    movra->pointer().release(onStrip + QPointF(40, 0));
    tour.frames(30);
    tour.shot("menu-up");
    menu->moveOut();
    tour.frames(43 + 100 + 6); // docked, then the reminder's wait and a little of its fade
    tour.shot("menu-docked-reminder");
    menu->moveIn();
    tour.frames(50);
    tour.tap(menu->mcQuickFPS->btnSlower);
    tour.frames(2);
    tour.shot("fps-6");
    for (int i = 0; i < 3; ++i)
        tour.tap(menu->mcQuickFPS->btnSlower);
    tour.frames(2);
    tour.shot("fps-2");
    for (int i = 0; i < 4; ++i)
        tour.tap(menu->mcQuickFPS->btnFaster);
    tour.frames(2);
}

// A voice recording over the film: the countdown on its first frame, then the film playing
// with the level meter moving to the voice, and the storing behind the wait overlay.
void voiceTour(TourSteps& tour, Movra* movra) {
    MovraRecSound* recorder = movra->mcRecSnd;
    movra->mcMenu->clickSndRecord();
    tour.frames(2);
    movra->alertOverlay().ok();
    tour.waitWhile([&] { return !recorder->showsCountDown(); });
    tour.frames(3);
    tour.shot("voice-countdown");
    tour.waitWhile([&] { return !recorder->recording(); });
    tour.frames(14);
    tour.shot("voice-recording");
    tour.waitWhile([&] { return recorder->recording() || movra->waitOverlay().shown(); });
    tour.frames(2);
}

// The background track picker over the studio page, with a track chosen.
void soundTour(TourSteps& tour, Movra* movra) {
    movra->soundPicker().open();
    tour.frames(2);
    tour.tap(tour.view(QStringLiteral("soundChoice156")));
    tour.frames(2);
    tour.shot("sound-picker");
}

// The start page with the films made so far, the title dialog of a new film, and the film list
// over the studio page with a film chosen.
void filmsTour(TourSteps& tour, Movra* movra) {
    auto settle = [&] {
        tour.frames(4);
        tour.waitWhile([&] { return movra->loadQueue().loading() || movra->framePause().pending(); });
        tour.frames(20);
    };
    movra->soundPicker().cancel();
    movra->projectStore().createNewProject(QStringLiteral("Katten Mis"));
    movra->showPage(Movra::Page::Intro);
    settle();
    tour.shot("start-three-tiles");

    tour.tap(movra->mcIntro->btnAddProject);
    tour.frames(2);
    tour.shot("title-dialog");
    movra->mcQuickTitle->clickCancel();

    const QJsonArray& films = movra->projectStore().getProjects();
    movra->projectStore().selectProject(films.at(0).toObject().value("id").toInt());
    settle();
    MovraProjects* projects = movra->mcProjects;
    projects->openProjects();
    settle();
    tour.tap(buttonWith(projects->mcContent, films.at(0).toObject().value("id").toInt()));
    tour.frames(2);
    tour.shot("projects-selection");

    // The recycle bin: the chosen film (the open one) deleted, found in the bin and chosen, the
    // question before it goes for good (answered no), and the film brought back.
    tour.tap(projects->btnDelete);
    tour.frames(2);
    tour.tap(tour.view(QStringLiteral("alertOk")));
    settle();
    tour.tap(projects->btnBin);
    settle();
    tour.tap(buttonWith(projects->mcContent, 1));
    tour.frames(2);
    tour.shot("projects-bin");
    tour.tap(projects->btnDeleteForGood);
    tour.frames(2);
    tour.shot("projects-bin-question");
    tour.tap(tour.view(QStringLiteral("alertCancel")));
    tour.tap(projects->btnRestore);
    settle();
    projects->clickCancel(); // back to the films
    projects->clickCancel();
}

// The intro film a few seconds in.
void introFilmTour(TourSteps& tour, Movra* movra) {
    UtilFilmPlayer* film = movra->mcIntro->film();
    if (!tour.until([&] { return film->stat() == "playing" && film->time() > 2.6; }))
        QTextStream(stderr) << "tour: the intro film did not play (" << film->stat() << ")\n";
    tour.shot("start-film");
}

// The tips page against the server the tour was given: each category, a film playing with its
// progress bar, and the film in full screen. Without a server, its alert.
void tipsTour(TourSteps& tour, Movra* movra) {
    MovraInspiration* page = movra->mcInspiration;
    const bool listed = tour.until([&] {
        return (!page->films().empty() || movra->alertOverlay().shown()) && !movra->loadQueue().loading() &&
               movra->loadQueue().waiting() == 0 && !movra->waitOverlay().shown();
    });
    if (!listed || page->films().empty()) {
        tour.shot("inspiration-no-server");
        movra->alertOverlay().ok();
        tour.frames(40);
        return;
    }
    tour.frames(10);
    tour.shot("inspiration-category1");
    tour.tap(page->btnCategory2);
    tour.frames(10);
    tour.shot("inspiration-category2");
    tour.tap(page->btnCategory3);
    tour.frames(10);
    tour.shot("inspiration-category3");
    // The category's first film.
    if (ButtonTouch* first = buttonWith(page->mcContent, page->filmList()->filmIdAt(0))) tour.tap(first);
    UtilFilmPlayer* film = page->film();
    tour.until([&] { return film->stat() == "playing" && film->time() > 4.2; });
    tour.shot("inspiration-film");
    tour.tap(page->btnFullScrn);
    tour.frames(3);
    tour.shot("inspiration-fullscreen");
    tour.tap(page->btnFullScrn);
    tour.tap(page->btnClose);
    tour.frames(12 * 3 + 4);
}

// Save and export: the menu, server rendering under way and done, the login form with the rights
// notice of a new user, and the online export.
void shareTour(TourSteps& tour, Movra* movra, TourHttpClient& http) {
    http.scripted = true;
    const int film = movra->projectStore().createNewProject(QStringLiteral("Rumraketten"));
    movra->projectStore().selectProject(film);
    tour.frames(3 + 3 * 12 + 4);
    for (int i = 0; i < 40; ++i) {
        const int id = movra->projectStore().getNewImgID();
        QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
        frame.fill(QColor::fromHsv(i * 9, 160, 230));
        movra->projectStore().saveJpegs(id, frame.scaled(Movra::THMB_WIDTH, Movra::THMB_HEIGHT), frame);
        movra->projectStore().addNewImageID(id);
    }
    tour.tap(movra->mcMenu->btnExpRenderMenu);
    tour.frames(2);
    tour.shot("share-menu");

    tour.tap(tour.view(QStringLiteral("shareRender")));
    tour.frames(2);
    tour.shot("render-start");
    MovraRenderVideo* render = movra->mcRender;
    tour.tap(render->btnOK);
    http.answer(R"({"success":true,"folder":"0123456789abcdef0123456789abcdef"})");
    http.answer(R"({"success":true})");
    for (int n = 1; n <= 3; ++n)
        http.answer(R"({"success":true})");
    tour.frames(10);
    tour.shot("render-progress");
    for (int n = 4; n <= 40; ++n)
        http.answer(R"({"success":true})");
    http.answer(R"({"success":true,"mp4":"film.mp4"})");
    tour.frames(2);
    tour.shot("render-done");
    render->clickCancel();

    movra->mcMenu->clickServerExport();
    tour.frames(2);
    tour.shot("export-title");
    MovraExportServer* exporter = movra->mcExport;
    tour.tap(exporter->btnOK);
    tour.frames(2);
    LoginForm& login = movra->loginForm();
    tour.shot("login");
    tour.tap(tour.view(QStringLiteral("loginMode-create")));
    login.nameInput()->setText(QStringLiteral("Ida"));
    login.passwordInput()->setText(QStringLiteral("hemmelig"));
    login.emailInput()->setText(QStringLiteral("ida@skolen.dk"));
    tour.frames(2);
    tour.shot("login-create");
    tour.tap(tour.view(QStringLiteral("loginOk")));
    tour.frames(2);
    tour.shot("login-rights-notice");
    tour.tap(tour.view(QStringLiteral("loginNoticeOk")));
    http.answer(R"({"success":true,"ID":3,"name":"Ida","email":"ida@skolen.dk","password":"hemmelig"})");
    tour.frames(5);
    http.answer(R"({"success":true,"project":{"ID":9}})");
    http.answer(R"({"success":true,"scene":{"ID":4}})");
    for (int n = 1; n <= 12; ++n)
        http.answer(QStringLiteral(R"({"success":true,"img":{"ID":%1}})").arg(100 + n).toUtf8());
    tour.frames(10);
    tour.shot("export-progress");
    for (int n = 13; n <= 40; ++n)
        http.answer(QStringLiteral(R"({"success":true,"img":{"ID":%1}})").arg(100 + n).toUtf8());
    http.answer(R"({"success":true,"project":{"ID":9}})");
    tour.frames(2);
    tour.shot("export-done");
    exporter->clickOK();
    movra->settings().clearLogin();
    tour.frames(2);
    http.scripted = false;
}

int runTour(Platform given, const QString& folder, const QString& cameraChoice) {
    QDir().mkpath(folder);
    ManualFrameClock frameClock;
    ManualClock clock;
    ManualClock cameraClock;
    given.frameClock = &frameClock;
    given.clock = &clock;
    std::unique_ptr<Camera> testPattern;
    if (cameraChoice.isEmpty() || cameraChoice == "testpattern")
        testPattern = std::make_unique<CameraTestPattern>(cameraClock);
    given.camera = testPattern.get();
    QtHttpClient network;
    TourHttpClient http(&network);
    given.http = &http;
    // The tour is silent: sounds play into a null sink, films decode without sound.
    SoundEngine sound(std::make_unique<SoundNullSink>());
    given.sound = &sound;
    // The microphone sings: a tone that swells and fades, so that the meter moves.
    MicrophoneSynthetic microphone;
    microphone.setSinging(true);
    given.microphone = &microphone;
    PlatformAssembly assembly;
    assembly.given = given;
    assembly.videoSound = false;
    assembly.cameraDevice = cameraChoice;
    StudioHost host(assembly.platform());
    if (!host.ok()) {
        QTextStream(stderr) << "tour: the layout did not load: " << host.error() << "\n";
        return 1;
    }
    host.window()->show();
    Movra* movra = host.movra();
    TourSteps tour(host, frameClock, clock, cameraClock, microphone, folder);

    tour.frames(70);
    tour.shot("logo");
    tour.waitWhile([&] { return !movra->startupComplete(); });
    tour.frames(40);
    tour.shot("start");

    movra->alertOverlay().alert(QStringLiteral("alert_delete_project"));
    tour.frames(2);
    tour.shot("alert");
    movra->alertOverlay().cancel();

    movra->waitOverlay().wait(true);
    tour.frames(10);
    tour.shot("wait");
    movra->waitOverlay().wait(false);

    tour.type(QStringLiteral("k7Re2"));
    movra->debugLine({"showPage", "intro"});
    movra->debugLine({"init disk space:", "51234Mb"});
    tour.frames(62);
    tour.shot("debug");
    tour.type(QStringLiteral("k7Re2"));

    introFilmTour(tour, movra);
    tour.tap(movra->mcIntro->btnInspiration);
    tour.frames(12 + 36 + 2);
    tipsTour(tour, movra);

    studioTour(tour, movra);
    replayTour(tour, movra);
    menuTour(tour, movra);
    voiceTour(tour, movra);
    soundTour(tour, movra);
    filmsTour(tour, movra);
    shareTour(tour, movra, http);
    return tour.ok() ? 0 : 1;
}
