#include "global/ScrollSwipePhysics.h"

#include <gtest/gtest.h>

namespace physics = ScrollSwipePhysics;

TEST(ScrollSwipePhysicsTest, ReleaseSpeedIsTheMeanOfFiveSamples) {
    struct Case {
        physics::Samples samples;
        double speed;
        bool glides;
    };
    const Case cases[] = {
        {{12, 10, 8, 0, 0}, 6, true},     {{10, 10, 5, 0, 0}, 5, false}, // exactly 5 settles at once
        {{20, 20, 0, 0, 0}, 8, true}, // a short flick: the divisor is always 5
        {{-12, -10, -8, 0, 0}, -6, true}, {{3, -3, 2, 0, 0}, 0.4, false}, {{0, 0, 0, 0, 0}, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(physics::releaseSpeed(c.samples), c.speed);
        EXPECT_EQ(physics::glides(physics::releaseSpeed(c.samples)), c.glides) << c.speed;
    }
}

TEST(ScrollSwipePhysicsTest, GlideStepsBrakeHardOutsideTheRange) {
    struct Case {
        double position, speed, minPosition;
        double nextPosition, nextSpeed;
        bool stopped;
    };
    const Case cases[] = {
        {-100, -10, -700, -110, -9, false},     // inside: 0.9
        {-690, -30, -700, -720, -12, false},    // runs past the lower end: 0.4
        {-5, 10, -700, 5, 4, false},            // past the upper end, 0
        {-300, 1.1, -700, -299, 0.99, true},    // slow enough to settle
        {-300, -2.5, -700, -303, -2.25, false}, // halves round away from zero
        {-300, 2.5, -700, -297, 2.25, false},
        {40, -3, 100, 37, -1.2, false}, // content shorter than the mask: always outside
    };
    for (const auto& c : cases) {
        const auto step = physics::glideStep(c.position, c.speed, c.minPosition);
        EXPECT_DOUBLE_EQ(step.position, c.nextPosition) << c.position << " " << c.speed;
        EXPECT_DOUBLE_EQ(step.speed, c.nextSpeed) << c.position << " " << c.speed;
        EXPECT_EQ(step.stopped, c.stopped) << c.position << " " << c.speed;
    }
}

TEST(ScrollSwipePhysicsTest, ContentSettlesInsideTheMask) {
    struct Case {
        double position, maskPosition, contentExtent, maskExtent, settled;
    };
    const Case cases[] = {
        {40, 0, 1000, 300, 0},       // pulled down past the top
        {-200, 0, 1000, 300, -200},  // inside: stays
        {-900, 0, 1000, 300, -700},  // pushed past the end
        {-900, 50, 1000, 300, -650}, // mask not at the origin
        {-30, 50, 200, 300, 50},     // short content starts at the mask's top
        {120, 50, 200, 300, 50},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(physics::settleContent(c.position, c.maskPosition, c.contentExtent, c.maskExtent),
                         c.settled)
            << c.position;
}

TEST(ScrollSwipePhysicsTest, StripSettlesInsideItsWindow) {
    struct Case {
        int currentX, totalWidth, maskWidth, settled;
    };
    const Case cases[] = {
        {0, 3 * 161, 1000, 517}, // short strip: ends at the right edge
        {-300, 3 * 161, 1000, 517},
        {80, 1080 * 161, 1024, 0},
        {-5000, 1080 * 161, 1024, -5000},
        {-200000, 1080 * 161, 1024, -(1080 * 161 - 1024)},
        {0, 0, 1024, 1024},
    };
    for (const auto& c : cases)
        EXPECT_EQ(physics::settleStrip(c.currentX, c.totalWidth, c.maskWidth), c.settled) << c.currentX;
}

TEST(ScrollSwipePhysicsTest, WindowCoversTheVisibleItemsAndAMargin) {
    EXPECT_EQ(physics::numVisible(1000, 161), 7);
    EXPECT_EQ(physics::numVisible(1024, 161), 7);
    EXPECT_EQ(physics::numVisible(1127, 161), 7);
    EXPECT_EQ(physics::numVisible(1128, 161), 8);
    struct Case {
        int currentX, count, movement;
        int top, last, from, to;
    };
    const Case cases[] = {
        {0, 1080, 0, 0, 7, 0, 10},   // eight items shown, margin 3
        {0, 1080, 400, 0, 7, 0, 11}, // a 400-pixel drag: margin 4
        {-1610, 1080, 0, 10, 17, 7, 20},
        {-1610, 1080, -400, 10, 17, 6, 21},
        {-1609, 1080, 0, 9, 16, 6, 19},    // a pixel short of item 10: still item 9 at the edge
        {-1610, 1080, 161, 10, 17, 7, 20}, // one pitch: margin 2, raised to 3
        {-1610, 1080, 162, 10, 17, 7, 20}, // over one pitch: margin 3
        {-1610, 1080, 323, 10, 17, 6, 21}, // over two pitches: margin 4
        {300, 1080, 0, 0, 7, 0, 10},       // pulled right of the start
        {517, 3, 0, 0, 2, 0, 3},           // short strip
        {-(1080 * 161 - 1024), 1080, 0, 1073, 1079, 1070, 1080},
        {-300000, 1080, 0, 1863, 1079, 1860, 1860}, // far past the end: nothing to visit
        {0, 0, 0, 0, -1, 0, 0},
    };
    for (const auto& c : cases) {
        const auto w = physics::visibleWindow(c.currentX, 161, 7, c.count, c.movement);
        EXPECT_EQ(w.topIndex, c.top) << c.currentX << " " << c.movement;
        EXPECT_EQ(w.lastVisible, c.last) << c.currentX << " " << c.movement;
        EXPECT_EQ(w.visitFrom, c.from) << c.currentX << " " << c.movement;
        EXPECT_EQ(w.visitTo, c.to) << c.currentX << " " << c.movement;
    }
}
