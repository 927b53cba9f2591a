/*
 * Keeps one whole-number offset for a strip of equal items and derives the placing from it. After
 * init, an append, setCurrentX, settle or a step, updateVisible computes the window, places the
 * items if the list holds them, and then calls the listener. setContentPosition merely stores the
 * offset and leaves the placing to afterStep and settle.
 */
#include "ScrollSwipeManyV.h"

#include <algorithm>

namespace physics = ScrollSwipePhysics;

int ScrollSwipeManyV::maskWidth() const {
    return mcMask ? physics::truncate(mcMask->width()) : 0;
}

void ScrollSwipeManyV::init(QQuickItem* container, QQuickItem* content, QQuickItem* mask,
                            std::vector<QQuickItem*> items, int pitch) {
    aElements = std::move(items);
    const int count = int(aElements.size());
    init(container, content, mask, count, pitch);
}

void ScrollSwipeManyV::init(QQuickItem* container, QQuickItem* content, QQuickItem* mask, int count,
                            int pitch) {
    attach(container, content, mask);
    // A count that differs from the list's size drops the list and leaves the drawing to a view;
    // the overload above passes the list's own size and so keeps it.
    if (count != int(aElements.size())) aElements.clear();
    m_count = count;
    gElementWidth = pitch;
    gTotalWidth = pitch * m_count;
    gNumVisible = physics::numVisible(maskWidth(), pitch);
    // With a window of 300 and ten items of 100 this is -700; two items give 100, so a short strip
    // starts inside the window.
    gCurrentX = maskWidth() - gTotalWidth;
    m_shownFrom = m_shownTo = 0;
    updateVisible(physics::truncate(gScrollSpeed));
}

void ScrollSwipeManyV::appendItem(QQuickItem* item) {
    aElements.push_back(item);
    append();
}

void ScrollSwipeManyV::append() {
    ++m_count;
    // appendItem pushes before it calls this, so a list that was complete stays; a bare append
    // leaves it one short and drops it.
    if (int(aElements.size()) != m_count) aElements.clear();
    gTotalWidth = gElementWidth * m_count;
    gCurrentX = maskWidth() - gTotalWidth;
    updateVisible(physics::truncate(gScrollSpeed));
}

void ScrollSwipeManyV::clear() {
    aElements.clear();
    m_count = 0;
    gTotalWidth = 0;
    gCurrentX = 0;
    gTopIndex = 0;
    m_shownFrom = m_shownTo = 0;
}

void ScrollSwipeManyV::setCurrentX(int x) {
    for (QQuickItem* item : aElements)
        item->setVisible(false);
    m_shownFrom = m_shownTo = 0;
    gCurrentX = x;
    updateVisible(physics::truncate(gScrollSpeed));
}

void ScrollSwipeManyV::setContentPosition(double position) {
    gCurrentX = physics::truncate(position);
}

void ScrollSwipeManyV::settle() {
    gCurrentX = physics::settleStrip(gCurrentX, gTotalWidth, maskWidth());
    updateVisible(physics::truncate(gScrollSpeed));
}

void ScrollSwipeManyV::afterStep(int dragDistance) {
    // Without a drag distance the speed stands in, so the visited margin still grows with fast
    // movement.
    updateVisible(dragDistance != 0 ? dragDistance : physics::truncate(gScrollSpeed));
}

void ScrollSwipeManyV::updateVisible(int movement) {
    const auto window = physics::visibleWindow(gCurrentX, gElementWidth, gNumVisible, m_count, movement);
    gTopIndex = window.topIndex;
    if (!aElements.empty()) place(window);
    // Stored after place, which needs the previous range to hide what was shown before.
    m_shownFrom = window.topIndex;
    // The end is exclusive; an empty strip has lastVisible -1 and yields the empty range 0 to 0.
    m_shownTo = std::max(window.lastVisible + 1, window.topIndex);
    if (m_placed) m_placed();
}

void ScrollSwipeManyV::place(const ScrollSwipePhysics::Window& window) {
    const int count = int(aElements.size());
    for (int i = window.visitFrom; i < window.visitTo; ++i) {
        QQuickItem* item = aElements[i];
        if (window.shows(i)) {
            item->setX(gCurrentX + i * gElementWidth);
            item->setVisible(true);
        } else {
            item->setVisible(false); // does nothing to a hidden item
        }
    }
    // After a jump of the offset (a new last item, a settle far from the finger) the items shown
    // before may lie beyond the visited range; they must not stay in view at stale places.
    for (int i = m_shownFrom; i < std::min(m_shownTo, count); ++i)
        if (i < window.visitFrom || i >= window.visitTo) aElements[i]->setVisible(false);
}
