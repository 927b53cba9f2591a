/*
 * Turns window input into calls of registered listeners. eventFilter maps mouse and touch
 * positions to stage coordinates and calls press, release or move; these record the position, find
 * the topmost target with hitTest and send the event up its ancestors through dispatch and
 * deliver. Registrations lie in maps ordered by rising handle, so listeners at one item run in the
 * order they were added. m_targets must change in step with m_pointer, because hit tests rely on
 * its counts.
 */
#include "PointerDispatcher.h"

#include "Clip.h"
#include "EventGuard.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

#include <algorithm>

PointerDispatcher::PointerDispatcher(QQuickItem* stage) : QObject(stage), m_stage(stage) {}

int PointerDispatcher::listen(QQuickItem* item, PointerKind kind, PointerListener listener) {
    const int handle = m_nextHandle++;
    // onStage is stored apart because item also turns null when its object is destroyed, and such
    // an entry must not pass for a stage listener.
    m_pointer.emplace(handle, Entry{item, item, item == nullptr, kind, std::move(listener)});
    // Listening for moves alone does not make an item a tap target.
    if (item && kind != PointerKind::Move) ++m_targets[item];
    return handle;
}

int PointerDispatcher::listenKeys(KeyListener listener) {
    const int handle = m_nextHandle++;
    m_keys.emplace(handle, std::move(listener));
    return handle;
}

void PointerDispatcher::unlisten(int handle) {
    const auto it = m_pointer.find(handle);
    if (it != m_pointer.end()) {
        const Entry& e = it->second;
        if (!e.onStage && e.kind != PointerKind::Move) {
            // Looked up by the stored address, since item is already null if the object died
            // first. A count left behind could match a new item at the same address.
            const auto target = m_targets.find(e.key);
            if (target != m_targets.end() && --target.value() <= 0) m_targets.erase(target);
        }
        m_pointer.erase(it);
    }
    m_keys.erase(handle);
}

bool PointerDispatcher::hasListener(QQuickItem* item, PointerKind kind) const {
    return std::any_of(m_pointer.begin(), m_pointer.end(), [&](const auto& e) {
        return e.second.item == item && !e.second.onStage && e.second.kind == kind;
    });
}

bool PointerDispatcher::isTapTarget(QQuickItem* item) const {
    if (m_targets.contains(item)) return true;
    if (const auto* clip = qobject_cast<const Clip*>(item)) return clip->tapTarget();
    // Layout parts that only catch taps may say so with a QML property of that name.
    return item->property("tapTarget").toBool();
}

QQuickItem* PointerDispatcher::hitTestIn(QQuickItem* item, QPointF stagePos) const {
    if (!item->isVisible() || !item->isEnabled()) return nullptr;
    // A target answers for its whole subtree: outside its own shape its children are not tried,
    // even where they stick out.
    if (isTapTarget(item)) return item->contains(item->mapFromItem(m_stage, stagePos)) ? item : nullptr;
    QList<QQuickItem*> children = item->childItems();
    // The stable sort keeps siblings of equal z in child order, so the backward walk meets the
    // later one, which is drawn on top, first.
    std::stable_sort(children.begin(), children.end(),
                     [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QQuickItem* hit = hitTestIn(*it, stagePos)) return hit;
    return nullptr;
}

QQuickItem* PointerDispatcher::hitTest(QPointF stagePos) const {
    QList<QQuickItem*> children = m_stage->childItems();
    std::stable_sort(children.begin(), children.end(),
                     [](QQuickItem* a, QQuickItem* b) { return a->z() < b->z(); });
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (QQuickItem* hit = hitTestIn(*it, stagePos)) return hit;
    return nullptr;
}

void PointerDispatcher::deliver(QQuickItem* item, bool onStage, const PointerEvent& base) {
    // Copied before any call, because a listener may add or remove listeners and so change the map
    // under the loop. One removed by an earlier listener still runs for this event.
    std::vector<PointerListener> listeners;
    for (const auto& [handle, e] : m_pointer)
        if (e.kind == base.kind && e.onStage == onStage && (onStage || e.item == item))
            listeners.push_back(e.listener);
    PointerEvent event = base;
    event.currentTarget = onStage ? nullptr : item;
    for (const auto& listener : listeners)
        EventGuard::run([&] { listener(event); });
}

void PointerDispatcher::dispatch(PointerKind kind, QPointF stagePos, QQuickItem* target) {
    const PointerEvent base{kind, stagePos, target, nullptr};
    QPointer<QQuickItem> guard = target;
    for (QQuickItem* item = target; item && item != m_stage; item = item->parentItem()) {
        deliver(item, false, base);
        if (!guard) break; // a listener tore its own item down
    }
    // Reached also with no target and after a broken-off climb, so the stage does not miss the end
    // of a press.
    deliver(nullptr, true, base);
}

// Over and Out go to the item alone, not to its ancestors or the stage. Going from A to B sends
// Out to A, then Over to B; moving within A sends neither.
void PointerDispatcher::updateHover(QPointF stagePos) {
    QQuickItem* now = hitTest(stagePos);
    if (now == m_hover) return;
    if (QQuickItem* old = m_hover)
        deliver(old, false, PointerEvent{PointerKind::Out, stagePos, old, nullptr});
    m_hover = now;
    if (now) deliver(now, false, PointerEvent{PointerKind::Over, stagePos, now, nullptr});
}

void PointerDispatcher::press(QPointF stagePos) {
    m_down = true;
    m_pos = stagePos;
    // A touch has no move before it, so hover is updated here to give the item its Over before the
    // Press. The hit test runs again afterwards because those listeners may have changed the tree.
    updateHover(stagePos);
    dispatch(PointerKind::Press, stagePos, hitTest(stagePos));
}

void PointerDispatcher::release(QPointF stagePos) {
    m_down = false;
    m_pos = stagePos;
    dispatch(PointerKind::Release, stagePos, hitTest(stagePos));
}

void PointerDispatcher::move(QPointF stagePos) {
    m_pos = stagePos;
    updateHover(stagePos);
    dispatch(PointerKind::Move, stagePos, hitTest(stagePos));
}

void PointerDispatcher::key(bool press, int key, const QString& text) {
    std::vector<KeyListener> listeners;
    for (const auto& [handle, listener] : m_keys)
        listeners.push_back(listener);
    const KeyEvent event{press, key, text};
    for (const auto& listener : listeners)
        EventGuard::run([&] { listener(event); });
}

bool PointerDispatcher::eventFilter(QObject* watched, QEvent* event) {
    auto toStage = [this](QPointF scenePos) { return m_stage->mapFromScene(scenePos); };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->source() != Qt::MouseEventNotSynthesized) break; // touch is handled below
        const QPointF p = toStage(e->scenePosition());
        if (event->type() == QEvent::MouseButtonPress && e->button() == Qt::LeftButton)
            press(p);
        else if (event->type() == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton)
            release(p);
        else if (event->type() == QEvent::MouseMove)
            move(p);
        break;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* e = static_cast<QTouchEvent*>(event);
        for (const QEventPoint& point : e->points()) {
            // An id of -1 means that no finger is followed. If finger 5 is pressed first, it
            // becomes the pointer; finger 6 pressed meanwhile is ignored, even after 5 lifts,
            // until it is pressed anew.
            if (m_touchId == -1 && point.state() == QEventPoint::Pressed) {
                m_touchId = point.id();
                press(toStage(point.scenePosition()));
            } else if (point.id() == m_touchId) {
                // A cancelled touch ends as a release, or m_down would stay true and the next
                // finger would not be taken.
                if (point.state() == QEventPoint::Released || event->type() == QEvent::TouchCancel) {
                    m_touchId = -1;
                    release(toStage(point.scenePosition()));
                } else if (point.state() == QEventPoint::Updated) {
                    move(toStage(point.scenePosition()));
                }
            }
        }
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* e = static_cast<QKeyEvent*>(event);
        // Repeats are dropped, so a held key gives one press and one release.
        if (!e->isAutoRepeat()) key(event->type() == QEvent::KeyPress, e->key(), e->text());
        break;
    }
    default:
        break;
    }
    // The base class returns false, so the window still gets the event after the listeners have
    // run.
    return QObject::eventFilter(watched, event);
}
