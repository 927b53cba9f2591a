/*
 * Moves content along one axis with the finger. A press inside the container starts a frame
 * listener that samples the pointer and a stage-wide release listener; the release either starts a
 * glide or settles the content at once. The drag and the glide each run from their own frame
 * listener, and a new press ends both before starting again. Subclasses change what moves through
 * the virtual position, range and settle methods.
 */
#include "ScrollSwipeBase.h"

#include "ScrollSwipeLog.h"
#include "platform/Stage.h"

#include <cmath>

namespace physics = ScrollSwipePhysics;

ScrollSwipeBase::~ScrollSwipeBase() {
    if (!m_stage) return;
    for (int handle : {m_downHandle, m_releaseHandle})
        m_stage->pointer().unlisten(handle);
    for (int handle : {m_dragHandle, m_glideHandle})
        m_stage->removeFrameListener(handle);
}

void ScrollSwipeBase::attach(QQuickItem* container, QQuickItem* content, QQuickItem* mask) {
    mcContainer = container;
    mcContent = content;
    mcMask = mask;
    Stage* stage = container ? Stage::of(container) : nullptr;
    if (!stage) {
        qCWarning(lcScroll) << "scroller set up outside the stage; it takes no touches";
        return;
    }
    // Attaching again on the same stage only swaps the three items, since the press handler reads
    // them when it runs. On another stage the old press listener is removed first.
    if (stage == m_stage && m_downHandle) return;
    if (m_stage && m_downHandle) m_stage->pointer().unlisten(m_downHandle);
    m_stage = stage;
    m_downHandle = stage->pointer().listen(nullptr, PointerKind::Press,
                                           [this](const PointerEvent& event) { onDown(event); });
}

bool ScrollSwipeBase::insideContainer(const QQuickItem* target) const {
    // Walks up the parents, so a press on any descendant counts; a null target gives false.
    for (const QQuickItem* at = target; at; at = at->parentItem())
        if (at == mcContainer) return true;
    return false;
}

int ScrollSwipeBase::pointerPosition() const {
    // Measured in the container's own coordinates, which is why the container must stay still
    // while the content moves.
    const QPointF p = mcContainer->mapFromItem(m_stage, m_stage->pointer().pointerPos());
    return physics::truncate(axisOf(p));
}

double ScrollSwipeBase::contentPosition() const {
    return mcContent ? axisOf(mcContent->position()) : 0;
}

void ScrollSwipeBase::setContentPosition(double position) {
    if (!mcContent) return;
    if (m_axis == Axis::X)
        mcContent->setX(position);
    else
        mcContent->setY(position);
}

double ScrollSwipeBase::contentExtent() const {
    if (!mcContent) return 0;
    return (m_axis == Axis::X ? mcContent->width() : mcContent->height()) * mcContent->scale();
}

double ScrollSwipeBase::maskExtent() const {
    if (!mcMask) return 0;
    return (m_axis == Axis::X ? mcMask->width() : mcMask->height()) * mcMask->scale();
}

double ScrollSwipeBase::maskPosition() const {
    if (!mcMask || !mcContent) return 0;
    // The mask's position in the space the content moves in.
    return axisOf(mcContent->parentItem()
                      ? mcContent->parentItem()->mapFromItem(mcMask->parentItem(), mcMask->position())
                      : mcMask->position());
}

double ScrollSwipeBase::minPosition() const {
    // Content 500 long in a mask of 200 can glide down to -300. Content shorter than the mask
    // gives a positive value.
    return -(contentExtent() - maskExtent());
}

void ScrollSwipeBase::settle() {
    setContentPosition(
        physics::settleContent(contentPosition(), maskPosition(), contentExtent(), maskExtent()));
}

void ScrollSwipeBase::onDown(const PointerEvent& event) {
    if (!mcContainer || !insideContainer(event.target)) return;
    gScrolled = false;
    gPrevPos = pointerPosition();
    // Keeps the grabbed point under the finger: content at -40 pressed at 100 gives -140, so a
    // finger at 90 puts the content at -50.
    gOffset = physics::truncate(contentPosition() - gPrevPos);
    stopGlide();
    // A second press without a release in between would otherwise overwrite the handles and leave
    // the old listeners running.
    stopDrag();
    m_dragHandle = m_stage->addFrameListener([this] { dragStep(); });
    m_releaseHandle = m_stage->pointer().listen(nullptr, PointerKind::Release,
                                                [this](const PointerEvent&) { onRelease(); });
}

void ScrollSwipeBase::dragStep() {
    if (!mcContainer) return stopDrag();
    const int position = pointerPosition();
    const int distance = position - gPrevPos;
    gPrevPos = position;
    if (distance != 0) gScrolled = true;
    // The samples form a ring holding the latest frame distances. A resting finger writes zeros,
    // so a pause before release displaces the earlier movement.
    aScrollSpeed[gScrollSpeedIndex] = distance;
    gScrollSpeedIndex = (gScrollSpeedIndex + 1) % physics::SAMPLES;
    // No bound while dragging: the content can be pulled past its ends.
    setContentPosition(gOffset + position);
    afterStep(distance);
}

void ScrollSwipeBase::stopDrag() {
    if (!m_stage) return;
    m_stage->removeFrameListener(m_dragHandle);
    m_stage->pointer().unlisten(m_releaseHandle);
    m_dragHandle = 0;
    m_releaseHandle = 0;
}

void ScrollSwipeBase::onRelease() {
    stopDrag();
    gScrollSpeed = physics::releaseSpeed(aScrollSpeed);
    // Emptied once the speed is taken, so this gesture's distances do not count towards the next
    // flick.
    aScrollSpeed.fill(0);
    if (physics::glides(gScrollSpeed))
        m_glideHandle = m_stage->addFrameListener([this] { glide(); });
    else
        settle();
}

void ScrollSwipeBase::glide() {
    const auto step = physics::glideStep(contentPosition(), gScrollSpeed, minPosition());
    setContentPosition(step.position);
    gScrollSpeed = step.speed;
    if (step.stopped) {
        // The glide listener goes before settle places the content, so no later frame moves it
        // again. This last step skips afterStep, so a subclass that must react to the final
        // position does so in settle.
        stopGlide();
        settle();
        return;
    }
    afterStep(0);
}

void ScrollSwipeBase::stopGlide() {
    if (m_stage) m_stage->removeFrameListener(m_glideHandle);
    m_glideHandle = 0;
}
