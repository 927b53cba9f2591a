/*
 * Checks that a callback handed to the frame pause runs after the requested number of frames, with
 * anything below 1 treated as 1 and 3 as the default.
 */
#include "ui/StudioFixture.h"

#include "movra/Movra.h"

#include <vector>

using FramePauseTest = StudioFixture;

TEST_F(FramePauseTest, CallbacksRunAtTheRequestedFrame) {
    start();
    UtilFramePause& pause = movra()->framePause();
    for (auto [requested, expected] :
         std::vector<std::pair<int, int>>{{3, 3}, {12, 12}, {0, 1}, {1, 1}, {-4, 1}}) {
        int at = 0, frame = 0;
        pause.pause([&] { at = frame; }, requested);
        while (at == 0 && frame < 20) {
            // Counted before the frame runs, so the callback records the number of the frame it
            // runs in.
            ++frame;
            frames(1);
        }
        EXPECT_EQ(at, expected) << "requested " << requested;
    }
    int defaulted = 0, frame = 0;
    pause.pause([&] { defaulted = frame; });
    for (frame = 1; frame <= 5; ++frame)
        frames(1);
    EXPECT_EQ(defaulted, 3);
}

TEST_F(FramePauseTest, ANewRequestReplacesThePendingOne) {
    start();
    UtilFramePause& pause = movra()->framePause();
    int first = 0, second = 0;
    pause.pause([&] { ++first; }, 12);
    frames(5);
    // The count starts afresh at three frames, and the 20 further frames outlast the seven the
    // first request had left.
    pause.pause([&] { ++second; });
    frames(2);
    EXPECT_EQ(second, 0);
    frames(1);
    EXPECT_EQ(second, 1);
    frames(20);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}
