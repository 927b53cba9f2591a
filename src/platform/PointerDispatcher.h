#pragma once

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>

#include <functional>
#include <map>
#include <vector>

enum class PointerKind { Press, Release, Move, Over, Out };

struct PointerEvent {
    PointerKind kind;
    QPointF stagePos;          // canvas coordinates
    QQuickItem* target;        // topmost tap target under the point, or null
    QQuickItem* currentTarget; // the item whose listener runs; null for the stage
};

struct KeyEvent {
    bool press;
    int key;      // Qt::Key
    QString text; // the character as produced by the keyboard
};

// The event model of the stage: a pointer event goes to the topmost visible tap target under the
// point (a target's children take no taps of their own), then to each of its ancestors, then to
// the stage's own listeners; so a release is heard by the stage wherever it happens. Mouse and
// the primary touch point are one pointer. Keys go to the key listeners.
class PointerDispatcher : public QObject {
    Q_OBJECT
public:
    using PointerListener = std::function<void(const PointerEvent&)>;
    using KeyListener = std::function<void(const KeyEvent&)>;

    explicit PointerDispatcher(QQuickItem* stage);

    // item null: the stage itself. Returns a handle for unlisten().
    int listen(QQuickItem* item, PointerKind kind, PointerListener listener);
    int listenKeys(KeyListener listener);
    void unlisten(int handle);
    bool hasListener(QQuickItem* item, PointerKind kind) const;

    // Input in canvas coordinates (the window's events arrive here too).
    void press(QPointF stagePos);
    void release(QPointF stagePos);
    void move(QPointF stagePos);
    void key(bool press, int key, const QString& text);

    QQuickItem* hitTest(QPointF stagePos) const;
    bool pointerDown() const { return m_down; }
    QPointF pointerPos() const { return m_pos; }

    // Translates the window's mouse, touch and key events.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QQuickItem> item;
        const QQuickItem* key; // the address registered, kept when the item is gone
        bool onStage;
        PointerKind kind;
        PointerListener listener;
    };
    void dispatch(PointerKind kind, QPointF stagePos, QQuickItem* target);
    void deliver(QQuickItem* item, bool onStage, const PointerEvent& base);
    QQuickItem* hitTestIn(QQuickItem* item, QPointF stagePos) const;
    bool isTapTarget(QQuickItem* item) const;
    void updateHover(QPointF stagePos);

    QQuickItem* m_stage;
    int m_nextHandle = 1;
    std::map<int, Entry> m_pointer;
    // Items with press, release, over or out listeners, and how many: hit tests ask per item.
    QHash<const QQuickItem*, int> m_targets;
    std::map<int, KeyListener> m_keys;
    QPointer<QQuickItem> m_hover;
    bool m_down = false;
    QPointF m_pos;
    int m_touchId = -1;
};
