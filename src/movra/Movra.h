#pragma once

#include "Settings.h"
#include "UtilFramePause.h"
#include "UtilLocalText.h"
#include "UtilSound.h"
#include "platform/Platform.h"
#include "platform/Stage.h"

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

class Clip;
class DebugExtended;
class FilesReadWrite;
class JpegCodec;
class ProjectStore;
class SoundLibrary;
class SoundTracks;
struct LoadRequest;
class MovraExpRenderMenu;
class MovraExportServer;
class MovraImagePlayer;
class MovraInspiration;
class MovraIntro;
class MovraLogin;
class MovraMenu;
class MovraProjects;
class MovraQuickTitle;
class MovraRecImage;
class MovraRecSound;
class MovraRemindCapture;
class MovraRenderVideo;
class MovraSelectSound;
class MovraTimeline;
class MovraUtilAlert;
class MovraUtilLoad;
class MovraUtilWait;

Q_MOC_INCLUDE("movra/MovraUtilAlert.h")
Q_MOC_INCLUDE("movra/MovraUtilWait.h")
Q_MOC_INCLUDE("movra/MovraUtilLoad.h")
Q_MOC_INCLUDE("movra/MovraExpRenderMenu.h")
Q_MOC_INCLUDE("movra/MovraRenderVideo.h")
Q_MOC_INCLUDE("movra/MovraExportServer.h")
Q_MOC_INCLUDE("movra/MovraIntro.h")
Q_MOC_INCLUDE("movra/MovraInspiration.h")
Q_MOC_INCLUDE("movra/MovraLogin.h")
Q_MOC_INCLUDE("movra/MovraMenu.h")
Q_MOC_INCLUDE("movra/MovraTimeline.h")
Q_MOC_INCLUDE("movra/MovraRecSound.h")
Q_MOC_INCLUDE("movra/MovraSelectSound.h")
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
class Movra : public Stage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MovraUtilAlert* mcAlert MEMBER mcAlert)
    Q_PROPERTY(MovraUtilWait* mcWait MEMBER mcWait)
    Q_PROPERTY(MovraUtilLoad* mcLoader MEMBER mcLoader)
    Q_PROPERTY(MovraExpRenderMenu* mcExportRenderMenu MEMBER mcExportRenderMenu)
    Q_PROPERTY(MovraRenderVideo* mcRender MEMBER mcRender)
    Q_PROPERTY(MovraExportServer* mcExport MEMBER mcExport)
    Q_PROPERTY(MovraIntro* mcIntro MEMBER mcIntro)
    Q_PROPERTY(MovraInspiration* mcInspiration MEMBER mcInspiration)
    Q_PROPERTY(MovraLogin* mcLogin MEMBER mcLogin)
    Q_PROPERTY(MovraMenu* mcMenu MEMBER mcMenu)
    Q_PROPERTY(MovraTimeline* mcTimeline MEMBER mcTimeline)
    Q_PROPERTY(MovraRecSound* mcRecSnd MEMBER mcRecSnd)
    Q_PROPERTY(MovraSelectSound* mcSoundSelect MEMBER mcSoundSelect)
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
    const Platform& platform() const { return m_platform; }

    // Constants and settings.
    // The current project's timing: read-only here, set by the project store.
    int FPS() const { return m_fps; }
    int MSF() const { return m_msf; }
    int MAX_NUM_FRAMES() const { return m_maxNumFrames; }
    // FPS, MSF (1000 / fps, halves up) and MAX_NUM_FRAMES for a rate; rates below 1 change nothing.
    void setTiming(int fps);
    static constexpr int BASE_FPS = 12;
    static constexpr int MAX_DURATION = 90;
    static constexpr int ONLINE_MAX_FRAMES = 2160;
    static constexpr int CAMERA_WIDTH = 1024;
    static constexpr int CAMERA_HEIGHT = 576;
    static constexpr int THMB_WIDTH = 160;
    static constexpr int THMB_HEIGHT = 90;
    static constexpr qint64 MIN_FREE_BYTES = 100'000'000;
    QString SERVER_SCRIPT_PATH;
    QString SERVER_DOWNLOAD_PATH;
    QString SERVER_FILMBROWSER_PATH;
    QString MORE_INFO_LINK;
    QString logPath() const;

    // Pages.
    void openIntro();
    void openInspiration();
    void closeInspiration();
    void showPage(Page page);
    Page currentPage() const { return gCurrentPage; }
    bool hasDiskSpace();
    static QString getOS(const QString& osText, const QString& runtimeVersion);
    bool startupComplete() const { return m_startupComplete; }

    // Lifecycle of the logo overlay.
    void setInactive();
    void setActive();
    void clickStageActivate();

    // Settings and login.
    QString getLanguage() const { return m_settings->getLanguage(); }
    void saveUserData(const QJsonObject& loginReply) { m_settings->saveUserData(loginReply); }
    void validateUserLogin() { m_settings->validateUserLogin(); }
    void clearLogin() { m_settings->clearLogin(); }
    int getUserID() const { return m_settings->getUserID(); }
    QString getUserName() const { return m_settings->getUserName(); }
    QString getUserPswd() const { return m_settings->getUserPswd(); }
    Settings& settings() { return *m_settings; }

    // Texts and files.
    QJsonObject loadTextForLanguage();
    // The stored files by their kind; the project files are those of the project at
    // projectPosition in the list, of the current project when none is given.
    enum class FileType { Settings, Projects, LocalText, Folder, Img, Thumb, Rec, Mixed };
    QString getFilePathByType(FileType type, int imageId = 0,
                              std::optional<int> projectPosition = std::nullopt);
    FilesReadWrite& files() { return *filesUtil; }

    // Project store: the list in projects.json and the project folders. Read when start-up
    // completes; every change is saved before the operation returns.
    struct TimelineURL {
        int id = 0;
        QString url; // "" when the frame file is missing
    };
    using LoadCallback = std::function<void(LoadRequest&)>;

    int createNewProject(const QString& title = {}, int fps = 12);
    void selectProject(int projectId);
    void checkSetupDefault();
    void deleteProject(int projectId);
    // The live list; deleteProject replaces it, so fetch it again after a change.
    QJsonArray& getProjects();
    QString getCurrentProjectTitle() const;
    void setCurrentProjectTitle(const QString& title);
    void updateProjectTitle(int projectId, const QString& title);
    QString getCurrentProjectFPS() const;
    void updateCurrentProjectFPS(int fps);
    // The current timeline (image ids in playing order); read it at once, do not keep it.
    QJsonArray getCurrentProjectTimeline() const;
    int getCurrentProjectLength() const;
    std::vector<TimelineURL> getTimelineURLs() const;
    // The bytes of the frame file of the id in the current project; nullopt when it is missing.
    std::optional<QByteArray> getImageByteArrayByID(int imageId) const;
    int getNewImgID() const;
    // Appends the id (position -1) or inserts it after the entry at position, and saves. False
    // when the list could not be saved; the timeline is then as it was.
    bool addNewImageID(int imageId, int position = -1);
    // Removes every entry of the id, deletes its two files and saves. False when a file or the
    // list could not be changed.
    bool deleteFrameByID(int imageId);
    QByteArray encodeJPG(const QImage& bitmap);
    // Frame file first, then the thumbnail file. False, with nothing of the id left behind,
    // when either write fails.
    bool saveJpegs(int imageId, const QImage& thumb, const QImage& frame);
    bool saveImageJpeg(int imageId, const QByteArray& jpeg);
    bool saveThumbBitmapAsJpeg(int imageId, const QImage& thumb);
    void loadCurrentProjectOnionImage();
    // Queues the thumbnail of imageId in the project at projectPosition; the request's id is
    // that position. A result that arrives after that project has left the list is dropped.
    void loadThumbnail(int imageId, int projectPosition, LoadCallback callback);
    QString getIntroVideoURL(const QString& fileName);
    // The stand-in for a thumbnail that does not load.
    QImage errorThumb() const;
    ProjectStore& projectStore() { return *m_store; }
    JpegCodec& jpegCodec() { return *m_jpeg; }
    // Sound tracks of the current project: the store reads the recording at set-up and has the
    // background track rebuilt; both are sound buffers (stereo, 16-bit, 44 100 Hz).
    void setBackgroundTrack(int trackId);
    int getCurrentTrackID() const;
    bool setSoundRecording(const QByteArray& wav);
    bool saveRecordedSound();
    std::optional<QByteArray> getSoundRecording() const;
    bool recordingExists() const;
    // cbPlayStarted is called when the output first asks for samples, or at once when there is
    // nothing to play.
    void playSoundTracks(std::function<void()> cbPlayStarted);
    void stopPlaySoundTracks();
    // Writes "audiomixed.wav" of exactly the film's length and returns it.
    QByteArray mixSoundTracks();
    static QByteArray convertWaveDataToShort(QByteArray data);
    SoundTracks& soundTracks() { return *m_sound; }
    SoundLibrary& soundLibrary() { return *m_soundLibrary; }
    std::optional<QByteArray> baSoundRecording;
    std::optional<QByteArray> baBackgroundTrack;

    // A failure that reached the event loop.
    void onUncaughtError(const QString& text);
    // Diagnostics and error reports to the console (and, for errors, the log endpoint).
    void debugLine(const QStringList& parts);
    // Whether the console shows lines now (lines written while it is off are dropped).
    bool debugEnabled() const;
    void reportError(const QString& what, const QString& message);

    MovraUtilAlert* mcAlert = nullptr;
    MovraUtilWait* mcWait = nullptr;
    MovraUtilLoad* mcLoader = nullptr;
    MovraExpRenderMenu* mcExportRenderMenu = nullptr;
    MovraRenderVideo* mcRender = nullptr;
    MovraExportServer* mcExport = nullptr;
    MovraIntro* mcIntro = nullptr;
    MovraInspiration* mcInspiration = nullptr;
    MovraLogin* mcLogin = nullptr;
    MovraMenu* mcMenu = nullptr;
    MovraTimeline* mcTimeline = nullptr;
    MovraRecSound* mcRecSnd = nullptr;
    MovraSelectSound* mcSoundSelect = nullptr;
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

    UtilLocalText localText;
    UtilFramePause framePause;
    UtilSound sndPlayer;

    Page gCurrentPage = Page::Intro;
    Page gPreviousPage = Page::Intro;
    QList<Page> aPageOpenClose;
    bool gMoveMenuOutWhenAllLoaded = false;
    QString gCurrentSystem;
    int gCurrentProjectIndex = -1;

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

    Platform m_platform;
    int m_fps = BASE_FPS;
    int m_msf = 83;
    int m_maxNumFrames = MAX_DURATION * BASE_FPS;
    std::unique_ptr<FilesReadWrite> filesUtil;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<JpegCodec> m_jpeg;
    std::unique_ptr<ProjectStore> m_store;
    std::unique_ptr<SoundLibrary> m_soundLibrary;
    std::unique_ptr<SoundTracks> m_sound;
    bool m_started = false;
    bool m_startupComplete = false;
    // Films were found again while the list was read: told once the start page is open.
    bool m_tellFilmsRecovered = false;
    int m_startupCheck = 0;
    int m_logoTap = 0;
    int m_logoFrameCheck = 0;
};
