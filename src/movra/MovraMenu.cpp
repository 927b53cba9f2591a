#include "MovraMenu.h"

#include "MovraQuickFPS.h"
#include "StudioContext.h"
#include "global/ButtonTouch.h"
#include "platform/Clip.h"

#include <cmath>
#include <cstdlib>
#include <numeric>

namespace physics = ScrollSwipePhysics;

// The range of 576 gives (576 + 5) / 10 = 58 in integer division. Braked by 0.9 per frame and
// leaving rounding and the stop aside, such steps add up to 580, just enough to cross the whole
// range.
static_assert(MovraMenu::moveSpeed == 58);

// The step is taken at the full speed and the brake applies to the next one: a speed of 58 becomes
// 52.2 within the range and 23.2 beyond it. The position is not clamped here, so a glide may
// overshoot until snapMenuToPosition puts it back.
MovraMenu::GlideStep MovraMenu::glideStep(int y, double speed) {
    const int moved = y + physics::roundStep(speed);
    const bool outside = moved < gMinY || moved > gMaxY;
    const double braked = speed * (outside ? BRAKE_OUTSIDE : BRAKE_INSIDE);
    return {moved, braked, std::abs(braked) <= physics::STOP_SPEED};
}

// The middle of 0 and 576 is 288, which itself counts as down: 288 docks, 287 goes up.
bool MovraMenu::settlesDown(int y) {
    const int middle = int(std::lround((gMaxY + gMinY) / 2.0));
    return y >= middle;
}

int MovraMenu::restingPlace(int y, double speed) {
    // A glide brakes below STOP_SPEED within a few hundred frames; settling adds one more glide.
    for (int frame = 0; frame < 10'000; ++frame) {
        const GlideStep step = glideStep(y, speed);
        y = step.y;
        speed = step.speed;
        if (!step.stopped) continue;
        if (y <= gMinY) return gMinY;
        if (y >= gMaxY) return gMaxY;
        speed = settlesDown(y) ? moveSpeed : -moveSpeed;
    }
    return settlesDown(y) ? gMaxY : gMinY;
}

MovraMenu::MovraMenu(QQuickItem* parent) : MovraComponent(parent) {}

MovraMenu::~MovraMenu() {
    // Without setParameters nothing was registered. Otherwise the listeners capture this and must
    // go before the panel does.
    if (!studio) return;
    studio->pointer().unlisten(m_downHandle);
    studio->pointer().unlisten(m_releaseHandle);
    studio->removeFrameListener(m_dragHandle);
    studio->removeFrameListener(m_glideHandle);
}

void MovraMenu::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraMenu::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    wireButtons();
    setTitles();
    if (btnOnion) btnOnion->setState(ButtonTouch::ACTIVE);
    if (mcQuickFPS) mcQuickFPS->setParameters(studio);
    disconnect(m_historyConnection);
    m_historyConnection =
        connect(&studio->film(), &FilmSession::historyChanged, this, [this] { updateCanUndo(); });
    updateCanUndo();
    if (!m_downHandle)
        m_downHandle = studio->pointer().listen(nullptr, PointerKind::Press,
                                                [this](const PointerEvent& event) { onStageDown(event); });
    gCurrentY = gMaxY;
    positionMenu();
}

void MovraMenu::wireButtons() {
    auto plain = [](ButtonTouch* button, std::function<void()> action) {
        if (!button) return;
        button->init([button, action](const QVariant&) {
            button->setState(ButtonTouch::INACTIVE);
            action();
        });
    };
    plain(btnLogo, [this] { studio->openIntro(); });
    plain(btnInspiration, [this] { studio->openInspiration(); });
    plain(btnSelectSoundBG, [this] { emit soundPickerRequested(); });
    plain(btnExpRenderMenu, [this] { emit exportMenuRequested(); });
    plain(btnProjects, [this] { emit filmListRequested(); });
    // moveOut sets the capture button back itself.
    if (btnRollOutMenu) btnRollOutMenu->init([this](const QVariant&) { moveOut(); });
    if (btnPlay) btnPlay->init([this](const QVariant&) { clickPlay(); });
    if (btnOnion) btnOnion->init([this](const QVariant&) { clickOnion(); });
    if (btnSndRecord) btnSndRecord->init([this](const QVariant&) { clickSndRecord(); });
    plain(btnUndo, [this] { clickUndo(); });
}

void MovraMenu::clickUndo() {
    if (!studio->film().undo()) return;
    emit undone();
}

void MovraMenu::updateCanUndo() {
    const bool can = studio->film().canUndo();
    if (can == m_canUndo) return;
    m_canUndo = can;
    emit canUndoChanged();
}

void MovraMenu::setTitles() {
    const auto title = [this](ButtonTouch* button, const char* key) {
        if (button) button->setTitle(studio->localText().getTekst(QString::fromLatin1(key)));
    };
    title(btnLogo, "menu_btn_home");
    title(btnInspiration, "btn_inspir");
    title(btnOnion, "menu_btn_onion");
    title(btnPlay, "menu_btn_play");
    title(btnRollOutMenu, "menu_btn_capture");
    title(btnSndRecord, "menu_btn_sndrecord");
    title(btnSelectSoundBG, "menu_btn_soundbg");
    title(btnExpRenderMenu, "menu_btn_export");
    title(btnProjects, "menu_btn_projects");
    title(btnUndo, "menu_btn_undo");
}

// Showing, rolling in and out.

void MovraMenu::showMenu() {
    setVisible(true);
}

// Changes the panel alone; setPanelAndStripVisible also tells the strip.
void MovraMenu::hideMenu() {
    setVisible(false);
}

// Up is towards smaller y, hence the negative speed. isOnStage changes only on settling, so a call
// during a glide inwards just renews its speed.
void MovraMenu::moveIn() {
    if (!isOnStage) startGlide(-moveSpeed);
}

void MovraMenu::moveOut() {
    if (btnRollOutMenu) btnRollOutMenu->setState(ButtonTouch::INACTIVE);
    if (isOnStage) startGlide(moveSpeed);
}

void MovraMenu::positionMenu() {
    if (m_menuY != gCurrentY) {
        m_menuY = gCurrentY;
        emit menuYChanged();
    }
}

// Modes.

void MovraMenu::setUpMenu(const QString& mode) {
    gMode = mode;
    isRePlaying = mode == REPLAY;
    isRecording = mode == SNDRECORD;
    // Outside READY the panel is invisible, which also makes ignoresTouch turn down every touch.
    setPanelAndStripVisible(mode == READY);
    setModeButtons(mode);
}

void MovraMenu::setPanelAndStripVisible(bool on) {
    setVisible(on);
    emit stripShown(on);
}

void MovraMenu::setModeButtons(const QString& mode) {
    if (btnPlay) btnPlay->setState(mode == REPLAY ? ButtonTouch::ACTIVE : ButtonTouch::INACTIVE);
    if (btnSndRecord) btnSndRecord->setState(mode == SNDRECORD ? ButtonTouch::ACTIVE : ButtonTouch::INACTIVE);
    // READY shows all three groups, REPLAY only play, SNDRECORD only the recording button.
    showButtons(mode == READY, mode != SNDRECORD, mode != REPLAY);
}

void MovraMenu::showButtons(bool tools, bool play, bool record) {
    if (tools == m_showsTools && play == m_showsPlay && record == m_showsRecord) return;
    m_showsTools = tools;
    m_showsPlay = play;
    m_showsRecord = record;
    emit shownButtonsChanged();
}

// Buttons.

void MovraMenu::clickOnion() {
    gOnionOn = !gOnionOn;
    if (btnOnion) btnOnion->setState(gOnionOn ? ButtonTouch::ACTIVE : ButtonTouch::INACTIVE);
    emit onionSkinChanged(gOnionOn);
}

// Not a mere query: on an empty timeline it also shows the given alert, with no callback for the
// answer.
bool MovraMenu::timelineEmpty(const QString& alertKey) {
    if (studio->projectStore().getCurrentProjectLength() > 0) return false;
    studio->alert(alertKey, nullptr, QStringLiteral("no_cancel"));
    return true;
}

void MovraMenu::clickRender() {
    if (timelineEmpty(QStringLiteral("alert_render_emptyproject"))) return;
    // Hides the panel and strip without setUpMenu, so the mode stays as it was.
    setPanelAndStripVisible(false);
    emit renderOpened();
}

void MovraMenu::clickServerExport() {
    if (timelineEmpty(QStringLiteral("alert_export_emptyproject"))) return;
    setPanelAndStripVisible(false);
    emit serverExportOpened();
}

// Replay: behind the wait overlay, a few display frames later, either the open playback stops
// or a new one opens; its sound starts once its first frames are loaded, its frames once the
// sound runs.

void MovraMenu::clickPlay() {
    // Decided now: a touch during a replay stops it even when the film ends before the
    // deferred step, which then finds no player open.
    const bool stops = isRePlaying;
    setUpMenu(REPLAY);
    // Takes the play button away during the wait; setUpMenu in replayStep brings it back if
    // playback opens.
    showButtons(m_showsTools, false, m_showsRecord);
    studio->wait(true);
    studio->framePause().pause([this, stops] { replayStep(stops); });
}

void MovraMenu::replayStep(bool stops) {
    if (stops || studio->replayOpen()) {
        stopReplay();
    } else {
        const std::vector<ProjectStore::TimelineURL> timeline = studio->projectStore().getTimelineURLs();
        if (timeline.empty()) {
            setUpMenu(READY);
        } else {
            setUpMenu(REPLAY);
            // Each playback's callbacks keep their own number. If run 1 is stopped, the counter
            // moves to 2, and a late answer carrying 1 no longer matches.
            const int run = ++m_replayRun;
            studio->openReplay(timeline, [this, run] { onBufferReady(run); });
        }
    }
    // Reached on every path, so the overlay from clickPlay also goes when the timeline is empty.
    studio->wait(false);
}

void MovraMenu::onBufferReady(int run) {
    if (run != m_replayRun || !isRePlaying) return;
    studio->soundTracks().playSoundTracks([this, run] { onSoundStarted(run); });
}

void MovraMenu::onSoundStarted(int run) {
    if (run != m_replayRun || !isRePlaying) return;
    // The end of the film is checked against the run too, or an old playback could stop a newer
    // one.
    studio->playReplay(studio->timing().MSF(), [this, run] {
        if (run == m_replayRun) playProjectDone();
    });
}

void MovraMenu::stopReplay() {
    // Counted up before closing, so that an answer arriving during the calls below is already out
    // of date.
    ++m_replayRun; // answers of the stopped playback are dropped
    setUpMenu(READY);
    studio->closeReplay();
    studio->soundTracks().stopPlaySoundTracks();
}

void MovraMenu::playProjectDone() {
    stopReplay();
}

// Voice recording.

void MovraMenu::clickSndRecord() {
    if (!studio->hasDiskSpace()) {
        // No mode change follows to reset the button, so it is done here.
        if (btnSndRecord) btnSndRecord->setState(ButtonTouch::INACTIVE);
        return;
    }
    const bool again = studio->soundTracks().recordingExists();
    studio->alert(again ? QStringLiteral("alert_sound_record")
                        : QStringLiteral("alert_sound_record_firsttime"),
                  [this](bool ok) { answerSoundRecord(ok); });
    studio->soundPlayer().playSound(again ? QStringLiteral("warn_new_sndrecord")
                                          : QStringLiteral("warn_new_sndrecord_firsttime"));
}

void MovraMenu::answerSoundRecord(bool ok) {
    // Either answer cuts off the spoken warning, and this comes before recording is requested so
    // that the two do not overlap.
    studio->soundPlayer().stopSound();
    if (ok)
        startVoiceRecording();
    else
        setUpMenu(READY);
}

void MovraMenu::startVoiceRecording() {
    // The recorder plays the film while it records and calls recordSoundDone() at its end.
    setUpMenu(SNDRECORD);
    emit voiceRecordingRequested();
}

void MovraMenu::recordSoundDone() {
    setUpMenu(READY);
}

// Gestures: every touch down on the screen.

void MovraMenu::onStageDown(const PointerEvent& event) {
    // Must come before ignoresTouch, which rejects touches while the replay hides the panel.
    // clickPlay keeps the panel hidden, so the same touch starts no gesture and captures no frame.
    if (isRePlaying) clickPlay();
    if (ignoresTouch(event.target)) return;
    startGesture(event.stagePos);
}

bool MovraMenu::ignoresTouch(const QQuickItem* target) const {
    if (!isVisible()) return true;
    if (studio->shielded()) return true;
    // Walks up from the touched item, so a touch on any descendant of the panel counts as the
    // panel's own. A null target skips the loop.
    for (const QQuickItem* at = target; at; at = at->parentItem())
        // The panel's buttons and the picker's parts are its only tap targets.
        if (at == this) return true;
    return m_takenElsewhere && m_takenElsewhere(target);
}

// A panel that glides on towards its dock, with the touch on the camera view above it: to the
// child it is out of the way already (its last pixels creep in above the edge or pass below it),
// so the touch lands on the docked panel and a tap takes a picture.
bool MovraMenu::rollingAwayBelow(QPointF pointer) const {
    return gliding() && pointer.y() < gCurrentY && restingPlace(gCurrentY, gScrollSpeed) == gMaxY;
}

void MovraMenu::startGesture(QPointF pointer) {
    if (rollingAwayBelow(pointer)) {
        stopGlide();
        gCurrentY = gMaxY;
        snapMenuToPosition();
    }
    gScrolled = false;
    setDocked(false);
    gPrevPos = int(std::trunc(pointer.y()));
    gOffset = gCurrentY - gPrevPos;
    orgPos = pointer;
    stopGlide();
    endGesture();
    m_dragHandle = studio->addFrameListener([this] { dragStep(); });
    m_releaseHandle =
        studio->pointer().listen(nullptr, PointerKind::Release, [this](const PointerEvent&) { onRelease(); });
}

int MovraMenu::sampleSum() const {
    return std::accumulate(aScrollSpeed.begin(), aScrollSpeed.end(), 0);
}

void MovraMenu::clearSamples() {
    aScrollSpeed.fill(0);
    gScrollSpeedIndex = 0;
}

void MovraMenu::dragStep() {
    const QPointF pointer = studio->pointer().pointerPos();
    const int y = int(std::trunc(pointer.y()));
    const int dist = y - gPrevPos;
    gPrevPos = y;
    // The samples are signed: 6 down and 6 up cancel out, while three frames of 4 add up to 12 and
    // make a swipe. Once set, the flag holds until the next gesture.
    if (!gScrolled && std::abs(sampleSum()) >= SWIPE_DISTANCE) gScrolled = true;
    aScrollSpeed[size_t(gScrollSpeedIndex)] = dist;
    gScrollSpeedIndex = (gScrollSpeedIndex + 1) % physics::SAMPLES;
    gCurrentY = gOffset + y;
    // A sideways touch on the raised panel is not meant for it (the strip, a swipe across).
    if (isOnStage && std::abs(pointer.x() - orgPos.x()) > 2 * std::abs(pointer.y() - orgPos.y())) {
        // For example, 30 sideways against 10 vertically ends the drag, 20 against 10 does not.
        // The release listener goes as well, so no glide follows, and the panel returns to its
        // raised position.
        endGesture();
        clearSamples();
        gCurrentY = gMinY;
    }
    positionMenu();
}

void MovraMenu::endGesture() {
    studio->removeFrameListener(m_dragHandle);
    studio->pointer().unlisten(m_releaseHandle);
    m_dragHandle = 0;
    m_releaseHandle = 0;
}

void MovraMenu::onRelease() {
    endGesture();
    // Read before the samples are cleared; clearing keeps this movement out of the next gesture's
    // speed.
    gScrollSpeed = physics::releaseSpeed(aScrollSpeed);
    clearSamples();
    if (physics::glides(gScrollSpeed))
        startGlide(gScrollSpeed);
    else
        snapMenuToPosition();
    // A touch that never became a swipe, with the panel not up, is a tap on the camera view.
    if (!gScrolled && !isOnStage && isVisible()) capture();
}

// Glides and settling.

void MovraMenu::startGlide(double speed) {
    gScrollSpeed = speed;
    // One listener serves all glides: a glide already running just takes the new speed.
    if (!m_glideHandle) m_glideHandle = studio->addFrameListener([this] { glide(); });
}

void MovraMenu::stopGlide() {
    studio->removeFrameListener(m_glideHandle);
    m_glideHandle = 0;
}

void MovraMenu::glide() {
    const GlideStep step = glideStep(gCurrentY, gScrollSpeed);
    gCurrentY = step.y;
    gScrollSpeed = step.speed;
    if (step.stopped) {
        // Has to precede the settling, which may start a new glide; the other way round, this
        // would remove that glide's listener.
        stopGlide();
        snapMenuToPosition();
    }
    positionMenu();
}

// The one place that sets isOnStage. At or past an end the panel is clamped and settled; in
// between it glides on and comes back here when slow. Left at 300, it goes down at 58 per frame.
void MovraMenu::snapMenuToPosition() {
    if (gCurrentY <= gMinY) {
        gCurrentY = gMinY;
        isOnStage = true;
        setDocked(false);
    } else if (gCurrentY >= gMaxY) {
        gCurrentY = gMaxY;
        isOnStage = false;
        setDocked(true);
    } else {
        startGlide(settlesDown(gCurrentY) ? moveSpeed : -moveSpeed);
    }
    positionMenu();
}

// A tap on the camera view: a new frame, behind the wait overlay so that it is drawn first.

void MovraMenu::capture() {
    // With no disk space the tap ends here, before the overlay is raised.
    if (!studio->hasDiskSpace()) return;
    studio->wait(true);
    studio->framePause().pause([this] { emit captureRequested(); });
}

// Announces real changes only, though each gesture start and each settling calls it.
void MovraMenu::setDocked(bool docked) {
    if (docked == m_docked) return;
    m_docked = docked;
    emit dockedChanged(docked);
}
