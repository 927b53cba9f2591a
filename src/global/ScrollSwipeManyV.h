#pragma once

#include "ScrollSwipeBase.h"

#include <functional>
#include <vector>

// Horizontal finger scrolling of a long strip of equal items (the timeline's thumbnails). Nothing
// moves but the scroller's own offset. Given the items, it places them itself and shows only those
// in the window, touching only the items within a few pitches of it, so a step costs the same for
// ten items as for ten thousand; the items belong to the caller. Given only their number, it keeps
// the offset, and a view that lays the items out itself follows it (the placed listener).
class ScrollSwipeManyV : public ScrollSwipeBase {
public:
    ScrollSwipeManyV() : ScrollSwipeBase(Axis::X) {}

    // The last item ends at the window's right edge.
    void init(QQuickItem* container, QQuickItem* content, QQuickItem* mask, std::vector<QQuickItem*> items,
              int pitch);
    // The same for count items that a view of their own draws.
    void init(QQuickItem* container, QQuickItem* content, QQuickItem* mask, int count, int pitch);
    // Appends and brings the new last item into view at the window's right edge.
    void appendItem(QQuickItem* item);
    // The same for an item that a view of its own draws.
    void append();
    // Forgets every item without hiding it (that is the owner's job).
    void clear();

    int currentX() const { return gCurrentX; }
    // Hides every item, takes the offset as it is (no bounds) and shows the items it makes visible.
    void setCurrentX(int x);

    // Called whenever the items have been placed anew (the offset may have moved), so that the
    // owner can keep what it puts over an item with that item.
    void setPlacedListener(std::function<void()> listener) { m_placed = std::move(listener); }

    int topIndex() const { return gTopIndex; }
    int numVisible() const { return gNumVisible; }
    int totalWidth() const { return gTotalWidth; }
    int count() const { return m_count; }
    int elementWidth() const { return gElementWidth; }
    const std::vector<QQuickItem*>& elements() const { return aElements; }

protected:
    double contentPosition() const override { return gCurrentX; }
    void setContentPosition(double position) override;
    double minPosition() const override { return -(gTotalWidth - maskWidth()); }
    void settle() override;
    void afterStep(int dragDistance) override;

private:
    int maskWidth() const;
    void updateVisible(int movement);
    void place(const ScrollSwipePhysics::Window& window);

    std::vector<QQuickItem*> aElements; // empty when a view of its own draws the items
    int m_count = 0;
    int gElementWidth = 0;
    int gTotalWidth = 0;
    int gNumVisible = 0;
    int gCurrentX = 0;
    int gTopIndex = 0;
    // The items the last placement showed, so that a jump of the offset hides them too.
    int m_shownFrom = 0;
    int m_shownTo = 0;
    std::function<void()> m_placed;
};
