/*
 * Plays finger gestures on a stage and checks where ScrollSwipe, ScrollSwipeV and ScrollSwipeManyV
 * leave their content. The first two move one container; the third writes its offset into the x of
 * the items near the window. A pointer move takes effect only when frames() ticks the manual
 * clock, so a gesture runs as a press, then pairs of move and frame, then a release, and a glide
 * needs further frames. The release speed is the mean of five samples, one per frame, and the
 * bounds are applied only once the finger is up.
 */
#include "global/ScrollSwipe.h"
#include "core/TestApp.h"
#include "doubles/ManualFrameClock.h"
#include "global/ScrollSwipeManyV.h"
#include "global/ScrollSwipeV.h"
#include "platform/Stage.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// A stage with a touch area at (100, 50) holding a mask and a content container.
class ScrollSwipeTest : public ::testing::Test {
protected:
    // The area covers x 100 to 500 and y 50 to 350 of the stage. Content 1000 high behind a mask
    // of 300 can rest between y 0 and 300 - 1000 = -700, the two bounds that the vertical tests
    // count on.
    void SetUp() override {
        vidora::test::ensureApp();
        stage.setFrameClock(&frameClock);
        area.setParentItem(&stage);
        area.setPosition({100, 50});
        area.setSize({400, 300});
        area.setProperty("tapTarget", true);
        mask.setParentItem(&area);
        mask.setSize({400, 300});
        content.setParentItem(&area);
        content.setSize({400, 1000});
    }
    void frames(int n = 1) { frameClock.tick(n); }
    void press(QPointF p) { stage.pointer().press(p); }
    void move(QPointF p) { stage.pointer().move(p); }
    void release(QPointF p) { stage.pointer().release(p); }
    // A drag of the pointer by the given steps, one display frame each.
    void drag(QPointF from, const std::vector<QPointF>& steps) {
        // The press runs no frame of its own, so n steps give n frames and n speed samples. The
        // finger is still down on return: the caller has to release it.
        press(from);
        QPointF at = from;
        for (QPointF step : steps) {
            at += step;
            move(at);
            frames();
        }
    }

    // Members are destroyed in reverse order, so the items go before the stage and the stage
    // before the clock it was given.
    ManualFrameClock frameClock;
    Stage stage;
    QQuickItem area, mask, content;
};

TEST_F(ScrollSwipeTest, ContentFollowsTheFingerWithoutBoundsWhileDown) {
    ScrollSwipe scroll;
    scroll.init(&area, &content, &mask);
    drag({200, 300}, {{0, -40}, {0, -60}});
    EXPECT_EQ(content.y(), -100);
    EXPECT_TRUE(scroll.isDragging());
    move({200, 500});
    frames();
    EXPECT_EQ(content.y(), 200); // past the top: no bound while dragging
    // Five still frames fill all five samples with zeros and push out the jump of 300 pixels. The
    // mean is then 0, so the release starts no glide and puts y 200 back on the upper bound at
    // once.
    frames(5);
    EXPECT_EQ(content.y(), 200);
    release({200, 500}); // the finger rested: settles at once
    EXPECT_FALSE(scroll.isGliding());
    EXPECT_EQ(content.y(), 0);
}

TEST_F(ScrollSwipeTest, TapsAndSwipesAreToldApartByWholePixelsBetweenFrames) {
    ScrollSwipe scroll;
    scroll.init(&area, &content, &mask);
    struct Case {
        const char* what;
        std::vector<QPointF> steps;
        bool releaseBeforeFrame;
        bool scrolled;
    };
    // The finger goes up at y 260 in each case, far from where the last frame saw it, and that
    // distance alone must not count as a scroll. Two steps of 0.4 make 0.8 pixels in all and still
    // leave a tap. The last case expects false right after a true one, so the flag may not carry
    // over from one drag to the next.
    const Case cases[] = {
        {"still finger", {{0, 0}, {0, 0}}, false, false},
        {"less than a pixel per frame", {{0, 0.4}, {0, 0.4}}, false, false},
        {"one pixel", {{0, 0}, {0, 1}}, false, true},
        {"a move released before the next frame", {}, true, false},
    };
    for (const auto& c : cases) {
        drag({200, 200}, c.steps);
        if (c.releaseBeforeFrame) move({200, 260});
        release({200, 260});
        EXPECT_EQ(scroll.isScrolled(), c.scrolled) << c.what;
        frames(60); // let any glide end
    }
}

TEST_F(ScrollSwipeTest, AShortFirstFlickCountsTheUnfilledSamplesAsZero) {
    ScrollSwipe scroll;
    scroll.init(&area, &content, &mask);
    content.setY(-300);
    drag({200, 300}, {{0, -20}, {0, -20}});
    release({200, 260});
    ASSERT_TRUE(scroll.isGliding());
    // Samples of -20, -20 and three zeros give -40 / 5 = -8, which is fast enough to glide, as its
    // size is over 5.
    EXPECT_DOUBLE_EQ(scroll.scrollSpeed(), -8);
    frames();
    EXPECT_EQ(content.y(), -340 - 8);
    EXPECT_DOUBLE_EQ(scroll.scrollSpeed(), -7.2);
    frames();
    // The speed keeps its fraction but the step is rounded: -7.2 moves the content by 7 pixels, to
    // -355.
    EXPECT_EQ(content.y(), -348 - 7);
}

TEST_F(ScrollSwipeTest, AGlidePastTheEndBrakesHardThenJumpsBackToTheBound) {
    ScrollSwipe scroll;
    scroll.init(&area, &content, &mask);
    content.setY(-540);
    // Five equal steps fill every sample, so the release speed is the full -30. They take the
    // content from -540 to -690, just short of the lower bound at -700.
    drag({200, 300}, {{0, -30}, {0, -30}, {0, -30}, {0, -30}, {0, -30}});
    ASSERT_EQ(content.y(), -690);
    release({200, 150});
    ASSERT_DOUBLE_EQ(scroll.scrollSpeed(), -30);
    std::vector<double> positions;
    // Speeds after each frame are -12, -4.8, -1.92 and -0.768. The steps are rounded, so -4.8
    // moves 5 pixels, from -732 to -737. The fourth frame would reach -739, but its remaining
    // speed ends the glide and the content is put on -700 in that same frame.
    for (int i = 0; i < 4; ++i) {
        frames();
        positions.push_back(content.y());
    }
    // -720 is past the end (-700): 0.4 from there on; at 0.77 the glide settles on the bound.
    EXPECT_EQ(positions, (std::vector<double>{-720, -732, -737, -700}));
    EXPECT_FALSE(scroll.isGliding());
}

TEST_F(ScrollSwipeTest, SpeedSamplesAreClearedAfterEveryRelease) {
    ScrollSwipe scroll;
    scroll.init(&area, &content, &mask);
    content.setY(-300);
    drag({200, 300}, {{0, 12}, {0, 10}, {0, 8}, {0, 0}, {0, 0}});
    release({200, 330});
    // The samples add up to 12 + 10 + 8 = 30, and 30 / 5 = 6 is just over the limit for a glide.
    EXPECT_DOUBLE_EQ(scroll.scrollSpeed(), 6);
    EXPECT_TRUE(scroll.isGliding());
    press({200, 300}); // a touch stops the glide where it is
    EXPECT_FALSE(scroll.isGliding());
    const double stoppedAt = content.y();
    frames();
    // Only one still frame has passed since the press. Had the samples of the first drag been
    // kept, this release would find speed left in them and glide again.
    release({200, 300});
    EXPECT_DOUBLE_EQ(scroll.scrollSpeed(), 0);
    EXPECT_EQ(content.y(), stoppedAt);
    drag({200, 300}, {{0, 10}, {0, 10}, {0, 5}, {0, 0}, {0, 0}});
    release({200, 325});
    // 25 / 5 is exactly 5, and the limit itself does not glide.
    EXPECT_DOUBLE_EQ(scroll.scrollSpeed(), 5);
    EXPECT_FALSE(scroll.isGliding());
}

TEST_F(ScrollSwipeTest, ShortContentSettlesAtTheMasksTopAfterEveryRelease) {
    ScrollSwipe scroll;
    content.setHeight(120);
    mask.setY(20);
    scroll.init(&area, &content, &mask);
    // Content of 120 behind a mask of 300 has no room to scroll, so it rests at the mask's y of 20
    // whichever way it is dragged. The single samples give speeds of -18, 12 and -0.6: the first
    // two glide before they settle, the third settles on release.
    for (double step : {-90.0, 60.0, -3.0}) {
        drag({200, 200}, {{0, step}});
        release({200, 200 + step});
        frames(40);
        EXPECT_EQ(content.y(), 20) << step;
    }
}

TEST_F(ScrollSwipeTest, HorizontalScrollerMovesOnX) {
    ScrollSwipeV scroll;
    content.setSize({1600, 300});
    scroll.init(&area, &content, &mask);
    // The 7 pixels on y must not reach the content. Five steps of -100 give a release speed of
    // -100, and at 0.9 per frame that would carry almost 1000 pixels further. Only 700 remain to
    // the bound 400 - 1600 = -1200, so the glide runs past it and is brought back.
    drag({480, 100}, {{-100, 7}, {-100, 0}, {-100, 0}, {-100, 0}, {-100, 0}});
    EXPECT_EQ(content.x(), -500);
    EXPECT_EQ(content.y(), 0);
    release({-20, 107});
    frames(200);
    EXPECT_FALSE(scroll.isGliding());
    EXPECT_EQ(content.x(), -1200); // glided to the end and settled on it
}

TEST_F(ScrollSwipeTest, OnlyPressesOnTheAreaStartADrag) {
    ScrollSwipe scroll;
    scroll.init(&area, &content, &mask);
    scroll.init(&area, &content, &mask); // a second init keeps one touch handler
    QQuickItem cover(&stage);
    cover.setSize({1024, 576});
    cover.setProperty("tapTarget", true);
    cover.setZ(1);
    drag({200, 200}, {{0, -30}});
    EXPECT_FALSE(scroll.isDragging()) << "a screener over the area";
    release({200, 170});
    // With the cover hidden, the press at (20, 20) fails for one reason only: it lies left of and
    // above the area.
    cover.setVisible(false);
    drag({20, 20}, {{0, -30}});
    EXPECT_FALSE(scroll.isDragging()) << "outside the area";
    release({20, -10});
    drag({200, 200}, {{0, -30}});
    EXPECT_TRUE(scroll.isDragging());
    release({200, 600}); // a release outside the area still ends the drag
    EXPECT_FALSE(scroll.isDragging());
    // The mean of -30 / 5 = -6 does start a glide, but no frame runs after the release, so the
    // content has not moved on.
    EXPECT_EQ(content.y(), -30);
}

TEST_F(ScrollSwipeTest, APartInsideTheAreaKeepsItsOwnTapsAndStillScrolls) {
    area.setProperty("tapTarget", false);
    QQuickItem tile(&content);
    tile.setSize({400, 1000});
    int tilePresses = 0;
    stage.pointer().listen(&tile, PointerKind::Press, [&](const PointerEvent&) { ++tilePresses; });
    ScrollSwipe scroll;
    scroll.init(&area, &content, &mask);
    // One press has to reach both the tile's own listener and the scroller on the area around it.
    // The tile is a child of the content, which is a child of the area.
    drag({200, 200}, {{0, -30}, {0, -30}});
    release({200, 140});
    EXPECT_EQ(tilePresses, 1);
    EXPECT_TRUE(scroll.isScrolled());
    EXPECT_EQ(content.y(), -60);
}

TEST_F(ScrollSwipeTest, AScrollerGoneMidDragLeavesNoHandlers) {
    {
        // The scroller dies at the end of this block with the finger still down. The move, frames
        // and release that follow would reach its handlers if they were still registered, and y
        // would leave -30.
        ScrollSwipe scroll;
        scroll.init(&area, &content, &mask);
        drag({200, 200}, {{0, -30}});
    }
    move({200, 100});
    frames(3);
    release({200, 100});
    EXPECT_EQ(content.y(), -30);
}

// The strip: 1000-pixel window, pitch 161, items owned by the test.
class ScrollSwipeManyVTest : public ScrollSwipeTest {
protected:
    // The content itself is the touch area here: init gets it both as area and as container. It
    // therefore takes the tap mark that the base set on the area.
    void SetUp() override {
        ScrollSwipeTest::SetUp();
        area.setSize({1000, 90});
        mask.setSize({1000, 90});
        content.setSize({1000, 90});
        area.setProperty("tapTarget", false);
        content.setProperty("tapTarget", true);
    }
    std::vector<QQuickItem*> makeItems(int n) {
        std::vector<QQuickItem*> list;
        for (int i = 0; i < n; ++i) {
            owned.push_back(std::make_unique<QQuickItem>(&content));
            owned.back()->setSize({160, 90});
            // Items start hidden, so shown() lists only what the scroller, or a test itself, made
            // visible.
            owned.back()->setVisible(false);
            list.push_back(owned.back().get());
        }
        return list;
    }
    std::vector<int> shown() {
        std::vector<int> result;
        for (size_t i = 0; i < owned.size(); ++i)
            if (owned[i]->isVisible()) result.push_back(int(i));
        return result;
    }
    std::vector<int> range(int from, int to) {
        std::vector<int> result;
        for (int i = from; i <= to; ++i)
            result.push_back(i);
        return result;
    }
    // Each item also has the content as its QObject parent. This member belongs to the derived
    // fixture and is destroyed before the content, so the items are deleted here and detach from
    // the parent instead of being deleted twice.
    std::vector<std::unique_ptr<QQuickItem>> owned;
};

TEST_F(ScrollSwipeManyVTest, AShortStripRestsAtTheRightEdge) {
    ScrollSwipeManyV scroll;
    scroll.init(&content, &content, &mask, makeItems(3), 161);
    // Three items take 3 * 161 = 483 pixels, and 1000 - 483 = 517 aligns the last one with the
    // right edge.
    EXPECT_EQ(scroll.currentX(), 517);
    EXPECT_EQ(shown(), range(0, 2));
    EXPECT_EQ(owned[0]->x(), 517);
    EXPECT_EQ(owned[2]->x(), 517 + 322);
    drag({600, 80}, {{-200, 0}, {-100, 0}});
    release({300, 80});
    frames(100);
    EXPECT_EQ(scroll.currentX(), 517);
    EXPECT_EQ(owned[0]->x(), 517);
}

TEST_F(ScrollSwipeManyVTest, ShowsTheWindowAndTouchesOnlyTheItemsNearIt) {
    ScrollSwipeManyV scroll;
    scroll.init(&content, &content, &mask, makeItems(1080), 161);
    EXPECT_EQ(scroll.numVisible(), 7);
    // The strip opens at its end. The offset is -172880, and 172880 / 161 is 1073.8, so item 1073
    // is the first one partly in view.
    EXPECT_EQ(scroll.currentX(), 1000 - 1080 * 161);
    EXPECT_EQ(shown(), range(1073, 1079)); // 1073 stands partly in the window
    scroll.setCurrentX(-1610);
    EXPECT_EQ(shown(), range(10, 17)); // up to eight items: gTopIndex to gTopIndex + 7
    for (int i = 10; i <= 17; ++i)
        EXPECT_EQ(owned[i]->x(), -1610 + i * 161);
    // Marks far from the window: a step must leave them alone.
    owned[7]->setVisible(true);
    // Items 7 and 23 stand directly outside the visited range on either side. One item more in the
    // margin would hide them and fail the test, while 10 and 11, which leave the window, must be
    // visited to be hidden.
    owned[23]->setVisible(true);
    drag({500, 50}, {{-400, 0}}); // margin 4: items 8 to 22 are visited
    EXPECT_EQ(scroll.currentX(), -2010);
    EXPECT_EQ(scroll.topIndex(), 12);
    std::vector<int> expected{7};
    for (int i = 12; i <= 19; ++i)
        expected.push_back(i);
    expected.push_back(23);
    EXPECT_EQ(shown(), expected);
    for (int i = 12; i <= 19; ++i)
        EXPECT_EQ(owned[i]->x(), -2010 + i * 161);
    release({100, 50});
}

TEST_F(ScrollSwipeManyVTest, AFlickGlidesAcrossTheStripAndSettlesAtItsStart) {
    ScrollSwipeManyV scroll;
    scroll.init(&content, &content, &mask, makeItems(40), 161);
    scroll.setCurrentX(-1500);
    // The drag moves the strip from -1500 to -750 with a release speed of 150. At 0.9 per frame
    // that would carry up to 1500 pixels, more than the 750 left, so the glide runs past the start
    // and settles back on 0.
    drag({200, 50}, {{150, 0}, {150, 0}, {150, 0}, {150, 0}, {150, 0}});
    release({950, 50});
    ASSERT_TRUE(scroll.isGliding());
    int frameCount = 0;
    // The count ends the loop if a glide never stops, so the test fails instead of hanging.
    while (scroll.isGliding() && frameCount++ < 500) {
        frames();
        // Whatever the speed, exactly the items in the window are shown, at their places.
        const int x = scroll.currentX();
        // Right of the start the first item stays 0. Otherwise the integer division gives the item
        // at the left edge: an offset of -750 gives 4.
        const int top = x > 0 ? 0 : -x / 161;
        EXPECT_EQ(shown(), range(top, std::min(top + 7, 39))) << x;
    }
    EXPECT_EQ(scroll.currentX(), 0);
    EXPECT_EQ(shown(), range(0, 7));
    EXPECT_EQ(owned[0]->x(), 0);
}

TEST_F(ScrollSwipeManyVTest, AnOffsetWrittenOutOfRangeStaysUntilTheNextRelease) {
    ScrollSwipeManyV scroll;
    scroll.init(&content, &content, &mask, makeItems(20), 161);
    scroll.setCurrentX(500);
    frames(10);
    EXPECT_EQ(scroll.currentX(), 500);
    EXPECT_EQ(owned[0]->x(), 500);
    press({300, 50});
    frames();
    // Nothing moved, so there is no glide, yet the release still applies the bounds: 500 is past
    // the start and becomes 0.
    release({300, 50});
    EXPECT_EQ(scroll.currentX(), 0);
    EXPECT_EQ(owned[0]->x(), 0);
}

TEST_F(ScrollSwipeManyVTest, AppendingBringsTheNewItemIntoViewAndHidesTheOldView) {
    ScrollSwipeManyV scroll;
    auto items = makeItems(31);
    QQuickItem* last = items.back();
    items.pop_back();
    scroll.init(&content, &content, &mask, items, 161);
    scroll.setCurrentX(0); // looking at the start
    ASSERT_EQ(shown(), range(0, 7));
    scroll.appendItem(last);
    EXPECT_EQ(scroll.totalWidth(), 31 * 161);
    EXPECT_EQ(scroll.currentX(), 1000 - 31 * 161);
    // The offset of -3991 puts item 24 at the left edge. Items 0 to 7 lie far outside the usual
    // margin of 3 around the new window and have to be hidden all the same.
    EXPECT_EQ(shown(), range(24, 30));
    EXPECT_EQ(last->x(), 1000 - 161);
}

TEST_F(ScrollSwipeManyVTest, ClearForgetsTheItemsButLeavesThemToTheOwner) {
    ScrollSwipeManyV scroll;
    scroll.init(&content, &content, &mask, makeItems(5), 161);
    scroll.clear();
    EXPECT_EQ(scroll.totalWidth(), 0);
    EXPECT_EQ(scroll.currentX(), 0);
    EXPECT_EQ(scroll.topIndex(), 0);
    EXPECT_TRUE(scroll.elements().empty());
    // The five items were all in view before clear(), and it leaves their visibility as it was.
    EXPECT_EQ(shown(), range(0, 4));
    drag({300, 50}, {{-100, 0}, {-100, 0}});
    release({100, 50});
    frames(100);
    EXPECT_EQ(scroll.currentX(), 1000); // an empty strip rests at the right edge
    EXPECT_EQ(shown(), range(0, 4));    // nothing of the owner's was touched
}
