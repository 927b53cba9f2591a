/*
 * Runs an on-screen console that a typed key sequence switches on and off. setServices() installs
 * the key listener, which stays until destruction. Switching on binds the pointer handlers, starts
 * the one-second statistics timer and the frame count, and shows the item; switching off undoes
 * this. While the console is off, setLine() and addLine() drop their text, but errorLine() still
 * hands its arguments to the log upload.
 */
#include "DebugExtended.h"

#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/FrameClock.h"
#include "platform/HttpClient.h"
#include "platform/Stage.h"
#include "platform/SystemInfo.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Counts in millions of bytes. 12345678 with two decimals gives round(1234.5678) / 100 = 12.35,
// and with one decimal round(123.45678) / 10 = 12.3. Trailing zeros are dropped, so 12000000 gives
// "12".
QString megabytes(qint64 bytes, int decimals) {
    const double step = decimals == 1 ? 100000.0 : 10000.0;
    const double scale = decimals == 1 ? 10.0 : 100.0;
    return QString::number(std::round(double(bytes) / step) / scale, 'g', QLocale::FloatingPointShortest);
}

} // namespace

DebugExtended::DebugExtended(QQuickItem* parent) : QQuickItem(parent) {}

DebugExtended::~DebugExtended() {
    unbindHandlers();
    // The key listener is not among m_handles, so unbindHandlers() leaves it.
    if (m_stage && m_keyHandle) m_stage->pointer().unlisten(m_keyHandle);
}

void DebugExtended::setServices(const Services& services) {
    m_services = services;
    // The item must already be in a stage for keys, pointer and frame count to work; without one,
    // a later call tries again. A repeated call keeps the first key listener.
    m_stage = Stage::of(this);
    if (m_stage && !m_keyHandle)
        m_keyHandle = m_stage->pointer().listenKeys([this](const KeyEvent& e) {
            if (!e.press) keyReleased(e.key, e.text);
        });
}

void DebugExtended::keyReleased(int key, const QString& text) {
    // Shift is skipped so that typing a capital does not break the sequence; keys without text are
    // skipped too.
    if (!gEnableable || key == Qt::Key_Shift || text.isEmpty()) return;
    aKeysPressed << text;
    if (aKeysPressed == aEnable) {
        aKeysPressed.clear();
        setEnable(!gEnabled);
        return;
    }
    // The keys so far must be a prefix of aEnable. If that were a, b, c, then a, b would wait for
    // c, while a, x clears the list. The wrong key is discarded as well, so a, a, b, c does not
    // toggle.
    for (int i = 0; i < aKeysPressed.size(); ++i) {
        if (i >= aEnable.size() || aKeysPressed[i] != aEnable[i]) {
            aKeysPressed.clear();
            return;
        }
    }
}

void DebugExtended::setText(const QString& text) {
    if (text == m_text) return;
    m_text = text;
    emit consoleTextChanged();
}

void DebugExtended::setLine(const QVariantList& args) {
    if (gEnabled) setText(DebugText::joined(args));
}

void DebugExtended::addLine(const QVariantList& args) {
    if (gEnabled) setText(text() + "\n" + DebugText::joined(args));
}

void DebugExtended::errorLine(const QVariantList& args) {
    addLine(args);
    // Nested as one argument, so logMessage() adds one line break after the whole list, not one
    // after each item.
    appendToLogFile(QVariantList{QVariant(args)});
}

QString DebugExtended::logMessage(const QVariantList& args) const {
    QString message;
    for (const QVariant& arg : args)
        message += DebugText::argText(arg) + "\n";
    SystemInfo* sys = m_services.system;
    // Without system information the message is the arguments alone.
    if (!sys) return message;
    message += "\nCapabilities: language:" + sys->language() + " playerType:" + sys->runtimeKind() +
               " version:" + sys->runtimeVersion() +
               " isDebugger:" + (sys->isDebugBuild() ? "true" : "false");
    message += "\nSystem: freeMemory:" + megabytes(sys->freeMemory(), 2) +
               "Mb totalMemory:" + megabytes(sys->memoryInUse(), 2) +
               "Mb privateMemory:" + megabytes(sys->processMemory(), 2) + "Mb";
    return message;
}

void DebugExtended::appendToLogFile(const QVariantList& args) {
    if (!gLogToFile || !m_services.http || LOG_URL.isEmpty()) return;
    // The reply may arrive after this object is gone, so the callback checks a guarded pointer. A
    // failure is reported with add(), because errorLine() would post again and could repeat for as
    // long as posting fails.
    QPointer<DebugExtended> self(this);
    m_services.http->postForm(QUrl(LOG_URL), {{QStringLiteral("message"), logMessage(args)}},
                              [self](const HttpReply& reply) {
                                  if (self && !reply.ok)
                                      self->add("[DebugExtended] postToLogIOErrorHandler", reply.error);
                              });
}

void DebugExtended::setEnable(bool on) {
    if (on == gEnabled) return;
    if (on)
        switchOn();
    else
        switchOff();
    gEnabled = on;
    emit enableChanged();
}

void DebugExtended::switchOn() {
    // Set ahead of the greeting below, since setLine() and addLine() discard text while it is
    // false; setEnable() sets it again afterwards.
    gEnabled = true;
    SystemInfo* sys = m_services.system;
    const QString version = sys ? sys->runtimeVersion() : QString();
    const bool debugger = sys && sys->isDebugBuild();
    set("version:", version, "isDebugger:", debugger);
    add("Press " + aEnable.join(',') + " to toggle debugger!");
    add("LOG_URL", LOG_URL, "\n");
    bindHandlers();
    if (m_services.clock) {
        // Gives the first refresh a start time to measure from.
        t = m_services.clock->now();
        timer = std::make_unique<Tid>(*m_services.clock);
        timer->start([this] { refreshStatistics(); }, 1000);
        // Only created here; startScroll() starts it.
        tScroll = std::make_unique<Tid>(*m_services.clock);
    }
    frameCounter = 0;
    if (m_stage) m_frameHandle = m_stage->addFrameListener([this] { ++frameCounter; });
    setVisible(true);
}

void DebugExtended::switchOff() {
    unbindHandlers();
    stopAllScroll();
    timer.reset();
    tScroll.reset();
    if (m_stage) m_stage->removeFrameListener(m_frameHandle);
    m_frameHandle = 0;
    t = 0;
    frameCounter = 0;
    setVisible(false);
}

// Registers a handler that receives the stage position, and keeps the handle for unbindHandlers().
// Returns 0 without a stage.
int DebugExtended::listen(QQuickItem* item, int kind, std::function<void(const QPointF&)> handler) {
    if (!m_stage) return 0;
    const int handle = m_stage->pointer().listen(item, PointerKind(kind),
                                                 [handler](const PointerEvent& e) { handler(e.stagePos); });
    m_handles.push_back(handle);
    return handle;
}

void DebugExtended::bindHandlers() {
    if (!m_stage) return;
    if (btnDrag)
        listen(btnDrag, int(PointerKind::Press), [this](const QPointF& p) {
            m_dragging = true;
            // Distance from the pointer to the item's origin in the parent's coordinates, so the
            // console does not jump when grabbed. Grabbed at x 130 while at 100, it stores -30;
            // moving the pointer to 150 then puts it at 120.
            m_dragOffset = position() - parentItem()->mapFromItem(m_stage, p);
        });
    listen(nullptr, int(PointerKind::Move), [this](const QPointF& p) {
        if (m_dragging) setPosition(parentItem()->mapFromItem(m_stage, p) + m_dragOffset);
    });
    // One release ends both a window drag and any kind of scrolling.
    listen(nullptr, int(PointerKind::Release), [this](const QPointF&) {
        m_dragging = false;
        if (m_scroll != Scroll::None) stopAllScroll();
    });
    if (btnClear) listen(btnClear, int(PointerKind::Release), [this](const QPointF&) { setText(QString()); });
    if (btnCopy)
        listen(btnCopy, int(PointerKind::Release), [this](const QPointF&) {
            const QString stat = m_statisticsText;
            if (m_services.clipboard) m_services.clipboard->setText(stat + "\r\r" + text());
        });
    if (mcDrag)
        listen(mcDrag, int(PointerKind::Press), [this](const QPointF& p) {
            // Where on the knob it was grabbed; scrollTick() subtracts this so that the knob keeps
            // its place under the pointer.
            m_knobOffset = mcScroll->mapFromItem(m_stage, p).y() - mcDrag->y();
            startScroll(Scroll::Knob);
        });
    if (mcUp) listen(mcUp, int(PointerKind::Press), [this](const QPointF&) { startScroll(Scroll::Up); });
    if (mcDown)
        listen(mcDown, int(PointerKind::Press), [this](const QPointF&) { startScroll(Scroll::Down); });
}

void DebugExtended::unbindHandlers() {
    if (m_stage)
        for (int handle : m_handles)
            m_stage->pointer().unlisten(handle);
    m_handles.clear();
    m_dragging = false;
}

void DebugExtended::startScroll(Scroll kind) {
    m_scroll = kind;
    // A running timer is left alone: the next tick reads the new m_scroll, so changing the kind
    // needs no restart.
    if (tScroll && !(tScroll->tid && tScroll->tid->isActive())) tScroll->start([this] { scrollTick(); }, 100);
}

void DebugExtended::stopAllScroll() {
    m_scroll = Scroll::None;
    if (tScroll) tScroll->stop();
}

void DebugExtended::scrollTick() {
    if (!mcDrag || !mcScroll) return;
    switch (m_scroll) {
    case Scroll::Knob:
        // Reads the pointer at each 100 ms tick instead of following move events.
        moveKnobTo(mcScroll->mapFromItem(m_stage, m_stage->pointer().pointerPos()).y() - m_knobOffset);
        break;
    case Scroll::Up:
        // Five units a tick, about 50 a second while held.
        moveKnobTo(mcDrag->y() - 5);
        break;
    case Scroll::Down:
        moveKnobTo(mcDrag->y() + 5);
        break;
    case Scroll::None:
        break;
    }
}

void DebugExtended::moveKnobTo(qreal y) {
    // Keeps the knob on its track; minY must not exceed maxY.
    mcDrag->setY(std::clamp(y, qreal(minY), qreal(maxY)));
    scrollText();
}

void DebugExtended::scrollText() {
    if (!tDebug || !mcDrag) return;
    // Share of the track above the knob, so minY and maxY must differ. With minY 10, maxY 110 and
    // the knob at 60, f is 0.5; a largest position of 7 then gives floor(3.5) = 3.
    const double f = (mcDrag->y() - minY) / double(maxY - minY);
    const double largest = tDebug->property("maxScrollPosition").toDouble();
    const double position = std::floor(f * largest);
    // Several knob positions can round down to the same step; the signal is sent only when the
    // step changes.
    if (position == m_scrollPosition) return;
    m_scrollPosition = position;
    emit scrollPositionChanged();
}

void DebugExtended::refreshStatistics() {
    if (!m_services.clock) return;
    const qint64 now = m_services.clock->now();
    // 60 is shown when there is no stage or frame clock to ask.
    const int fps = m_stage && m_stage->frameClock() ? m_stage->frameClock()->framesPerSecond() : 60;
    const qint64 mem = m_services.system ? m_services.system->memoryInUse() : 0;
    m_statisticsText = "Mem: " + megabytes(mem, 1) + " MB\n" + QString::number(frameCounter) + "/" +
                       QString::number(fps) + " FPS\n1 sec = " + QString::number(now - t) + "ms";
    emit statisticsTextChanged();
    // Starts the next interval, so the text shows the frames and the real time since the last
    // refresh; a late timer reads as more than 1000 ms.
    t = now;
    frameCounter = 0;
}
