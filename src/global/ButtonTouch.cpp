/*
 * Turns pointer events on an item into looks and a click. init() stores the callback and registers
 * handlers with the item's Stage; without a stage, m_wantHandlers records the wish and
 * itemChange() registers them when a new parent brings one. The handles are kept so that destroy()
 * can withdraw them.
 */
#include "ButtonTouch.h"

#include "platform/Stage.h"

#include <QMetaMethod>

ButtonTouch::ButtonTouch(QQuickItem* parent) : QQuickItem(parent) {}

ButtonTouch::~ButtonTouch() {
    destroy();
}

void ButtonTouch::componentComplete() {
    QQuickItem::componentComplete();
    // Applied directly, since showState() returns early for the status already held.
    QQuickItem::setState(gStatus);
    if (m_handles.empty()) init(nullptr, m_identifier); // the pressed look works before the owner's init
}

void ButtonTouch::init(Callback callback, const QVariant& identifier) {
    // Drops earlier handlers first, so a repeated init() does not answer one press twice.
    destroy();
    m_callback = std::move(callback);
    setIdentifier(identifier);
    m_wantHandlers = true;
    if (Stage* stage = Stage::of(this)) attachHandlers(*stage);
}

void ButtonTouch::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemParentHasChanged && m_wantHandlers && !m_stage)
        if (Stage* stage = Stage::of(this)) attachHandlers(*stage);
}

void ButtonTouch::listen(Stage& stage, int kind, std::function<void()> handler) {
    m_stage = &stage;
    m_handles.push_back(
        stage.pointer().listen(this, PointerKind(kind), [handler](const PointerEvent&) { handler(); }));
}

void ButtonTouch::attachHandlers(Stage& stage) {
    // A button without a callback still shows its pressed look.
    listen(stage, int(PointerKind::Press), [this] { onPress(); });
    // A button the layout made from a model answers through clicked, connected in its QML.
    if (m_callback || isSignalConnected(QMetaMethod::fromSignal(&ButtonTouch::clicked)))
        listen(stage, int(PointerKind::Release), [this] { onRelease(); });
}

void ButtonTouch::destroy() {
    // Null once the stage is gone; the handles are then simply forgotten.
    if (m_stage)
        for (int handle : m_handles)
            m_stage->pointer().unlisten(handle);
    m_handles.clear();
    m_stage = nullptr;
    m_wantHandlers = false;
}

void ButtonTouch::showState(const QString& state) {
    if (state == gStatus) return;
    QQuickItem::setState(state);
    gStatus = state;
    emit statusChanged();
}

void ButtonTouch::setState(const QString& state) {
    showState(state);
}

void ButtonTouch::setIdentifier(const QVariant& identifier) {
    if (identifier == m_identifier) return;
    m_identifier = identifier;
    emit identifierChanged();
}

void ButtonTouch::onPress() {
    if (gStatus != ACTIVE) showState(DOWN);
}

void ButtonTouch::onRelease() {
    if (gStatus != ACTIVE) showState(ACTIVE);
    // Copied because a receiver of clicked may call init() or delete the button; no member is used
    // after the signal.
    auto callback = m_callback;
    const QVariant identifier = m_identifier;
    emit clicked(identifier);
    if (callback) callback(identifier);
}

void ButtonTouch::setTitle(const QString& title) {
    if (title == m_title) return;
    m_title = title;
    emit titleChanged();
}
