#pragma once

#include "ScrollSwipeBase.h"

#include <functional>
#include <vector>

// Horizontal finger scrolling of a long strip of equal items (the timeline's thumbnails). Nothing
// moves but the scroller's own offset: it places the items itself and shows only those in the
// window, touching only the items within a few pitches of it, so a step costs the same for ten
// items as for ten thousand. The items belong to the caller.
class ScrollSwipeManyV : public ScrollSwipeBase {
public:
    ScrollSwipeManyV() : ScrollSwipeBase(Axis::X) {}

    // The last item ends at the window's right edge.
    void init(QQuickItem* container, QQuickItem* content, QQuickItem* mask, std::vector<QQuickItem*> items,
              int pitch);
    // Appends and brings the new last item into view at the window's right edge.
    void appendItem(QQuickItem* item);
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

    std::vector<QQuickItem*> aElements;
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
