#pragma once

#include "MovraComponent.h"
#include "global/ScrollSwipePhysics.h"

#include <QPointF>

#include <functional>

class ButtonTouch;
class MovraQuickFPS;
struct PointerEvent;

Q_MOC_INCLUDE("global/ButtonTouch.h")
Q_MOC_INCLUDE("movra/MovraQuickFPS.h")

// The control panel of the studio page and the conductor of its modes: capturing frames
// ("ready"), replaying the film ("replay") and recording the voice track ("sndrecord"). The
// panel slides vertically with the timeline strip: up, it shows its buttons; rolled down out of
// view (docked), a tap anywhere on the screen captures a frame. It follows the finger while
// dragged and glides, after a flick or by itself, until it settles up or docked.
class MovraMenu : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ButtonTouch* btnLogo MEMBER btnLogo)
    Q_PROPERTY(ButtonTouch* btnInspiration MEMBER btnInspiration)
    Q_PROPERTY(ButtonTouch* btnOnion MEMBER btnOnion)
    Q_PROPERTY(ButtonTouch* btnPlay MEMBER btnPlay)
    Q_PROPERTY(ButtonTouch* btnRollOutMenu MEMBER btnRollOutMenu)
    Q_PROPERTY(ButtonTouch* btnSndRecord MEMBER btnSndRecord)
    Q_PROPERTY(ButtonTouch* btnSelectSoundBG MEMBER btnSelectSoundBG)
    Q_PROPERTY(ButtonTouch* btnExpRenderMenu MEMBER btnExpRenderMenu)
    Q_PROPERTY(ButtonTouch* btnProjects MEMBER btnProjects)
    Q_PROPERTY(ButtonTouch* btnUndo MEMBER btnUndo)
    Q_PROPERTY(MovraQuickFPS* mcQuickFPS MEMBER mcQuickFPS)
    // The panel's place on screen, as its glide and drag move it.
    Q_PROPERTY(int menuY READ menuY NOTIFY menuYChanged)
    // Which buttons the mode shows: the tools only when ready, play unless recording, the
    // recording button unless replaying.
    Q_PROPERTY(bool showsTools READ showsTools NOTIFY shownButtonsChanged)
    Q_PROPERTY(bool showsPlay READ showsPlay NOTIFY shownButtonsChanged)
    Q_PROPERTY(bool showsRecord READ showsRecord NOTIFY shownButtonsChanged)
    // Whether the open film has a change to take back (the undo button shows with the tools).
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY canUndoChanged)
public:
    // The panel's position up on screen and docked, out of view below it.
    static constexpr int gMinY = 0;
    static constexpr int gMaxY = 576;
    // Pixels per display frame of a glide that the panel starts by itself.
    static constexpr int moveSpeed = (gMaxY - gMinY + 5) / 10;
    // Movement within the last five display frames that makes a touch a swipe.
    static constexpr int SWIPE_DISTANCE = 10;
    static constexpr double BRAKE_INSIDE = 0.9;
    static constexpr double BRAKE_OUTSIDE = 0.4;

    static inline const QString READY = QStringLiteral("ready");
    static inline const QString REPLAY = QStringLiteral("replay");
    static inline const QString SNDRECORD = QStringLiteral("sndrecord");

    struct GlideStep {
        int y;
        double speed;
        bool stopped; // slow enough to settle
    };
    // One display frame of a glide: braked hard beyond the panel's range, gently within it.
    static GlideStep glideStep(int y, double speed);
    // Where a panel left between up and docked goes: true towards docked.
    static bool settlesDown(int y);
    // Where a glide from y at speed comes to rest, settling included: gMinY or gMaxY.
    static int restingPlace(int y, double speed);

    explicit MovraMenu(QQuickItem* parent = nullptr);
    ~MovraMenu() override;
    int menuY() const { return m_menuY; }
    bool showsTools() const { return m_showsTools; }
    bool showsPlay() const { return m_showsPlay; }
    bool showsRecord() const { return m_showsRecord; }
    void setParameters(StudioContext* context) override;

    void showMenu();
    void hideMenu();
    void moveIn();
    void moveOut();
    void clickRender();
    void clickServerExport();
    void playProjectDone();
    void recordSoundDone();

    void setUpMenu(const QString& mode);
    QString mode() const { return gMode; }
    void clickPlay();
    void clickOnion();
    void clickSndRecord();
    // Takes the film's last change back.
    void clickUndo();
    bool canUndo() const { return m_canUndo; }

    // Touches whose target another screen acts on (the strip's thumbnails and edit bubble).
    void setTakenElsewhere(std::function<bool(const QQuickItem* target)> taken) {
        m_takenElsewhere = std::move(taken);
    }

    bool gliding() const { return m_glideHandle != 0; }
    bool dragging() const { return m_dragHandle != 0; }

    // True once the panel has settled rolled down; false from the start of every gesture.
    bool isDocked() const { return m_docked; }
    // Whether the panel is out on the stage (rolled up into sight).
    bool onStage() const { return isOnStage; }
    bool rePlaying() const { return isRePlaying; }
    bool recording() const { return isRecording; }
    // Whether the onion skin is shown over the live picture.
    bool onionOn() const { return gOnionOn; }
    // Whether the last gesture moved the panel (then it captures no frame).
    bool scrolled() const { return gScrolled; }
    // The gesture's recent speed samples and the speed it leaves the panel with.
    const ScrollSwipePhysics::Samples& scrollSamples() const { return aScrollSpeed; }
    double scrollSpeed() const { return gScrollSpeed; }
    int gCurrentY = gMaxY;
    int gOffset = 0;
    int gPrevPos = 0;
    QPointF orgPos;
    int gScrollSpeedIndex = 0;

    ButtonTouch* btnLogo = nullptr;
    ButtonTouch* btnInspiration = nullptr;
    ButtonTouch* btnOnion = nullptr;
    ButtonTouch* btnPlay = nullptr;
    ButtonTouch* btnRollOutMenu = nullptr;
    ButtonTouch* btnSndRecord = nullptr;
    ButtonTouch* btnSelectSoundBG = nullptr;
    ButtonTouch* btnExpRenderMenu = nullptr;
    ButtonTouch* btnProjects = nullptr;
    ButtonTouch* btnUndo = nullptr;
    MovraQuickFPS* mcQuickFPS = nullptr;

signals:
    void canUndoChanged();
    // A change of the film was taken back (its last frame may be another now).
    void undone();
    void soundPickerRequested();
    void exportMenuRequested();
    void filmListRequested();
    // The render or the online export begins (the panel and the strip are out of sight).
    void renderOpened();
    void serverExportOpened();
    void voiceRecordingRequested();
    // A tap on the camera view asks for a frame.
    void captureRequested();
    void onionSkinChanged(bool on);
    // The strip goes with the panel: shown or hidden with it.
    void stripShown(bool on);
    void dockedChanged(bool docked);
    void menuYChanged();
    void shownButtonsChanged();

protected:
    void componentComplete() override;

private:
    bool isOnStage = false;
    bool isRePlaying = false;
    bool isRecording = false;
    bool gOnionOn = true;
    bool gScrolled = false;
    ScrollSwipePhysics::Samples aScrollSpeed{};
    double gScrollSpeed = 0;
    void showButtons(bool tools, bool play, bool record);
    void wireButtons();
    void setTitles();
    // Gestures.
    void onStageDown(const PointerEvent& event);
    bool ignoresTouch(const QQuickItem* target) const;
    void startGesture(QPointF pointer);
    bool rollingAwayBelow(QPointF pointer) const;
    void dragStep();
    void endGesture();
    void onRelease();
    void clearSamples();
    int sampleSum() const;
    // Glides and settling.
    void startGlide(double speed);
    void glide();
    void stopGlide();
    void snapMenuToPosition();
    void positionMenu();
    // Work started from the panel.
    void capture();
    void replayStep(bool stops);
    void onBufferReady(int run);
    void onSoundStarted(int run);
    void stopReplay();
    void answerSoundRecord(bool ok);
    void startVoiceRecording();
    void setPanelAndStripVisible(bool on);
    void setModeButtons(const QString& mode);
    bool timelineEmpty(const QString& alertKey);

    QString gMode = READY;
    int m_downHandle = 0;
    int m_releaseHandle = 0;
    int m_dragHandle = 0;
    int m_glideHandle = 0;
    // Counts replays, so that the answers of a stopped one are dropped.
    int m_replayRun = 0;
    std::function<bool(const QQuickItem*)> m_takenElsewhere;
    void setDocked(bool docked);
    bool m_docked = false;
    int m_menuY = 0;
    bool m_showsTools = true;
    bool m_showsPlay = true;
    bool m_showsRecord = true;
    bool m_canUndo = false;
    QMetaObject::Connection m_historyConnection;
    void updateCanUndo();
};
