/*
 * Checks that the wait overlay is a plain switch: it shows its text and holds the shield while on,
 * and repeated calls do not add up.
 */
#include "features/overlays/WaitOverlay.h"
#include "support/ServiceFakes.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

TEST(WaitOverlayTest, IsOnOrOffNotCountedAndHoldsTheShieldWhileOn) {
    FakeTexts texts;
    texts.table = {{"wait_text", "Vent venligst..."}};
    FakeShields shields;
    WaitOverlay wait(texts, shields);
    QSignalSpy text(&wait, &WaitOverlay::waitTextChanged);
    QSignalSpy shown(&wait, &WaitOverlay::shownChanged);
    wait.setUp();
    EXPECT_EQ(wait.waitText(), "Vent venligst...");
    EXPECT_EQ(text.count(), 1);
    wait.wait(true);
    // Changes nothing and sends no second signal. A counting overlay would need two calls with
    // false to close, while here the single one below is enough.
    wait.wait(true);
    EXPECT_TRUE(wait.shown());
    EXPECT_TRUE(shields.belowDialogs);
    EXPECT_EQ(shown.count(), 1);
    wait.wait(false);
    EXPECT_FALSE(wait.shown());
    EXPECT_FALSE(shields.belowDialogs);
    EXPECT_EQ(shown.count(), 2);
    // Off while off still lowers the shield, as a screen that ends its work expects.
    shields.shieldBelowDialogs(true);
    wait.wait(false);
    EXPECT_FALSE(shields.belowDialogs);
    EXPECT_EQ(shown.count(), 2);
}
