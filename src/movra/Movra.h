#pragma once

#include "StudioContext.h"
#include "UtilFramePause.h"
#include "UtilLocalText.h"
#include "UtilSound.h"
#include "model/FilmHistory.h"
#include "model/FilmTiming.h"
#include "model/ModelHost.h"
#include "model/ProjectStore.h"
#include "model/Settings.h"
#include "model/SoundTracks.h"
#include "platform/Platform.h"
#include "platform/Stage.h"
#include "services/FilmTrack.h"

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AlertOverlay;
class Clip;
class DebugExtended;
class FilesReadWrite;
class JpegCodec;
class LoginForm;
class LoadQueue;
class ShareMenu;
class SoundLibrary;
class SoundPicker;
class TrackPreview;
class WaitOverlay;
class MovraExportServer;
class MovraImagePlayer;
class MovraInspiration;
class MovraIntro;
class MovraMenu;
class MovraProjects;
class MovraQuickTitle;
class MovraRecImage;
class MovraRecSound;
class MovraRemindCapture;
class MovraRenderVideo;
class MovraTimeline;

Q_MOC_INCLUDE("features/overlays/AlertOverlay.h")
Q_MOC_INCLUDE("features/overlays/WaitOverlay.h")
Q_MOC_INCLUDE("features/overlays/LoadQueue.h")
Q_MOC_INCLUDE("features/share/ShareMenu.h")
Q_MOC_INCLUDE("movra/MovraRenderVideo.h")
Q_MOC_INCLUDE("movra/MovraExportServer.h")
Q_MOC_INCLUDE("movra/MovraIntro.h")
Q_MOC_INCLUDE("movra/MovraInspiration.h")
Q_MOC_INCLUDE("features/login/LoginForm.h")
Q_MOC_INCLUDE("movra/MovraMenu.h")
Q_MOC_INCLUDE("movra/MovraTimeline.h")
Q_MOC_INCLUDE("movra/MovraRecSound.h")
Q_MOC_INCLUDE("features/sounds/SoundPicker.h")
Q_MOC_INCLUDE("movra/MovraProjects.h")
Q_MOC_INCLUDE("movra/MovraQuickTitle.h")
Q_MOC_INCLUDE("movra/MovraRecImage.h")
Q_MOC_INCLUDE("movra/MovraImagePlayer.h")
Q_MOC_INCLUDE("movra/MovraRemindCapture.h")
Q_MOC_INCLUDE("global/DebugExtended.h")
Q_MOC_INCLUDE("platform/Clip.h")

// The controller of the studio and the root of the display tree. It sets every component up in a
// fixed order, switches between the three pages, covers the screen with the logo animation when
// the application is put aside and when it comes back, and offers the shared constants and
// services.
class Movra : public Stage, public StudioContext, public FilmTrack {
    Q_OBJECT
    QML_ELEMENT
    // The view-models of the overlays, for their views in the layout.
    Q_PROPERTY(AlertOverlay* alertOverlay READ alertOverlayModel CONSTANT)
    Q_PROPERTY(WaitOverlay* waitOverlay READ waitOverlayModel CONSTANT)
    Q_PROPERTY(LoadQueue* loadQueue READ loadQueueModel CONSTANT)
    Q_PROPERTY(SoundPicker* soundPicker READ soundPickerModel CONSTANT)
    Q_PROPERTY(ShareMenu* shareMenu READ shareMenuModel CONSTANT)
    Q_PROPERTY(LoginForm* loginForm READ loginFormModel CONSTANT)
    Q_PROPERTY(MovraRenderVideo* mcRender MEMBER mcRender)
    Q_PROPERTY(MovraExportServer* mcExport MEMBER mcExport)
    Q_PROPERTY(MovraIntro* mcIntro MEMBER mcIntro)
    Q_PROPERTY(MovraInspiration* mcInspiration MEMBER mcInspiration)
    Q_PROPERTY(MovraMenu* mcMenu MEMBER mcMenu)
    Q_PROPERTY(MovraTimeline* mcTimeline MEMBER mcTimeline)
    Q_PROPERTY(MovraRecSound* mcRecSnd MEMBER mcRecSnd)
    Q_PROPERTY(MovraProjects* mcProjects MEMBER mcProjects)
    Q_PROPERTY(MovraQuickTitle* mcQuickTitle MEMBER mcQuickTitle)
    Q_PROPERTY(MovraRecImage* mcRecImg MEMBER mcRecImg)
    Q_PROPERTY(MovraImagePlayer* mcImagePlayer MEMBER mcImagePlayer)
    Q_PROPERTY(MovraRemindCapture* mcCaptureReminder MEMBER mcCaptureReminder)
    Q_PROPERTY(DebugExtended* mcDebug MEMBER mcDebug)
    Q_PROPERTY(Clip* mcLogoAnim MEMBER mcLogoAnim)
    Q_PROPERTY(QQuickItem* mcBG MEMBER mcBG)
    Q_PROPERTY(Clip* mcClickScreener MEMBER mcClickScreener)
    Q_PROPERTY(Clip* mcClickScreener2 MEMBER mcClickScreener2)
    Q_PROPERTY(Page currentPage READ currentPage NOTIFY pageChanged)
public:
    // The three pages; the studio page is "app".
    enum class Page { Intro, App, Inspiration };
    Q_ENUM(Page)
    // "intro", "app" or "inspiration", as the debug console shows it.
    static QString pageName(Page page);

    explicit Movra(QQuickItem* parent = nullptr);
    ~Movra() override;

    // Must be called before the controller enters its window.
    void setPlatform(const Platform& platform);
    const Platform& platform() const override { return m_platform; }

    const StudioAddresses& addresses() const override { return m_addresses; }
    QString logPath() const;

    // Pages.
    void openIntro() override;
    void openInspiration() override;
    void closeInspiration() override;
    void showPage(Page page);
    Page currentPage() const { return gCurrentPage; }
    bool hasDiskSpace() override;
    static QString getOS(const QString& osText, const QString& runtimeVersion);
    bool startupComplete() const override { return m_startupComplete; }

    // Lifecycle of the logo overlay.
    void setInactive();
    void setActive();
    void clickStageActivate();

    // The model: the project store (the list in projects.json and the project folders, read
    // when start-up completes), the current film's timing, its sound tracks and the settings.
    FilmSession& film() override { return *m_film; }
    ProjectStore& projectStore() override { return *m_store; }
    FilmTiming& timing() override { return m_timing; }
    SoundTracks& soundTracks() override { return *m_sound; }
    Settings& settings() override { return *m_settings; }
    SoundLibrary& soundLibrary() override { return *m_soundLibrary; }
    JpegCodec& jpegCodec() override { return *m_jpeg; }

    // Texts and files.
    QJsonObject loadTextForLanguage();
    FilesReadWrite& files() override { return *filesUtil; }

    // The shared services and the overlays a screen asks for (see StudioContext).
    Stage& stage() override { return *this; }
    PointerDispatcher& pointer() override { return Stage::pointer(); }
    int addFrameListener(std::function<void()> listener) override {
        return Stage::addFrameListener(std::move(listener));
    }
    void removeFrameListener(int handle) override { Stage::removeFrameListener(handle); }
    UtilLocalText& localText() override { return m_localText; }
    UtilFramePause& framePause() override { return m_framePause; }
    UtilSound& soundPlayer() override { return m_soundPlayer; }
    LoadQueue& loadQueue() override { return *m_loadQueue; }
    AlertOverlay& alertOverlay() { return *m_alert; }
    WaitOverlay& waitOverlay() { return *m_wait; }
    SoundPicker& soundPicker() { return *m_soundPicker; }
    ShareMenu& shareMenu() { return *m_shareMenu; }
    LoginForm& loginForm() { return *m_loginForm; }
    TrackPreview& trackPreview() { return *m_trackPreview; }
    // The open film's background track (see FilmTrack).
    int currentTrackId() const override;
    void setBackgroundTrack(int id) override;
    DebugExtended* debugConsole() override { return mcDebug; }
    void alert(const QString& key, AlertCallback callback = nullptr,
               const QString& cancel = QStringLiteral("has_cancel")) override;
    void wait(bool on) override;
    void askTitle(const QString& title, TitleCallback callback) override;
    void askLogin(const QString& userName, LoginCallback callback) override;
    void openReplay(const std::vector<ProjectStore::TimelineURL>& frames,
                    std::function<void()> ready) override;
    void playReplay(int msf, std::function<void()> done) override;
    void closeReplay() override;
    bool replayOpen() const override;
    void shieldBelowDialogs(bool on) override;
    void shieldBelowPanels(bool on) override;
    bool shielded() const override;

    // Loads the current project's last frame as the onion skin.
    void loadCurrentProjectOnionImage();

    // A failure that reached the event loop.
    void onUncaughtError(const QString& text);
    // What the model asks of the studio (see ModelHost).
    // Diagnostics and error reports to the console (and, for errors, the log endpoint).
    void debugLine(const QStringList& parts) override;
    // Whether the console shows lines now (lines written while it is off are dropped).
    bool debugEnabled() const override;
    void reportError(const QString& what, const QString& message) override;
    QString text(const QString& key) const override;

    MovraRenderVideo* mcRender = nullptr;
    MovraExportServer* mcExport = nullptr;
    MovraIntro* mcIntro = nullptr;
    MovraInspiration* mcInspiration = nullptr;
    MovraMenu* mcMenu = nullptr;
    MovraTimeline* mcTimeline = nullptr;
    MovraRecSound* mcRecSnd = nullptr;
    MovraProjects* mcProjects = nullptr;
    MovraQuickTitle* mcQuickTitle = nullptr;
    MovraRecImage* mcRecImg = nullptr;
    MovraImagePlayer* mcImagePlayer = nullptr;
    MovraRemindCapture* mcCaptureReminder = nullptr;
    DebugExtended* mcDebug = nullptr;
    Clip* mcLogoAnim = nullptr;
    QQuickItem* mcBG = nullptr;
    Clip* mcClickScreener = nullptr;
    Clip* mcClickScreener2 = nullptr;

    // Whether the menu rolls out once the film that is opening has loaded (it has frames).
    bool menuRollsOutWhenLoaded() const { return gMoveMenuOutWhenAllLoaded; }
    // The device's system as the console and the server's log name it.
    QString currentSystem() const { return gCurrentSystem; }

signals:
    void pageChanged();
    void startupCompleted();

protected:
    void enteredWindow() override;

private:
    void startUp();
    void setUpComponents();
    void updateStartup();
    void completeStartup();
    // The pages a switch to page from previous closes and opens, in their order.
    static QList<Page> pageSteps(Page page, Page previous);
    void runPageSteps();
    // Opens step when it is the current page, else closes it.
    void setPageOpenClose(Page step);
    void openStudioPage();
    void closeStudioPage();
    void updateActivate();
    void setActivationComplete();
    void openProjects();
    void connectProjectStore();
    void connectScreens();
    AlertOverlay* alertOverlayModel() const { return m_alert.get(); }
    WaitOverlay* waitOverlayModel() const { return m_wait.get(); }
    LoadQueue* loadQueueModel() const { return m_loadQueue.get(); }
    SoundPicker* soundPickerModel() const { return m_soundPicker.get(); }
    ShareMenu* shareMenuModel() const { return m_shareMenu.get(); }
    LoginForm* loginFormModel() const { return m_loginForm.get(); }

    Page gCurrentPage = Page::Intro;
    Page gPreviousPage = Page::Intro;
    QList<Page> aPageOpenClose;
    bool gMoveMenuOutWhenAllLoaded = false;
    QString gCurrentSystem;
    Platform m_platform;
    StudioAddresses m_addresses;
    UtilLocalText m_localText;
    UtilFramePause m_framePause;
    UtilSound m_soundPlayer;
    FilmTiming m_timing;
    std::unique_ptr<FilesReadWrite> filesUtil;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<JpegCodec> m_jpeg;
    std::unique_ptr<ProjectStore> m_store;
    std::unique_ptr<FilmHistory> m_history;
    std::unique_ptr<FilmSession> m_film; // after the store it follows
    std::unique_ptr<SoundLibrary> m_soundLibrary;
    std::unique_ptr<SoundTracks> m_sound;
    std::unique_ptr<AlertOverlay> m_alert;
    std::unique_ptr<WaitOverlay> m_wait;
    std::unique_ptr<LoadQueue> m_loadQueue;
    std::unique_ptr<TrackPreview> m_trackPreview;
    std::unique_ptr<SoundPicker> m_soundPicker;
    std::unique_ptr<ShareMenu> m_shareMenu;
    std::unique_ptr<LoginForm> m_loginForm;
    bool m_started = false;
    bool m_startupComplete = false;
    // Films were found again while the list was read: told once the start page is open.
    bool m_tellFilmsRecovered = false;
    int m_startupCheck = 0;
    int m_logoTap = 0;
    int m_logoFrameCheck = 0;
};
