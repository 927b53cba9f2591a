/*
 * Checks the share menu as a dialog that holds the shield while open and can be left by closing,
 * rendering or exporting. The last two do no work themselves: they close the menu and then emit a
 * signal asking for the screen.
 */
#include "features/share/ShareMenu.h"
#include "support/ServiceFakes.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

class ShareMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.table = {{"export_render_header", "GEM & DEL"},
                       {"export_render_download_head", "Del som video"}};
        menu.setUp();
    }
    FakeTexts texts;
    FakeShields shields;
    ShareMenu menu{texts, shields};
};

TEST_F(ShareMenuTest, ShowsItsTextsOverTheShieldAndTheCloseButtonClosesIt) {
    EXPECT_EQ(menu.headText(), "GEM & DEL");
    EXPECT_EQ(menu.downloadHeadText(), "Del som video");
    // This key is not in the table of SetUp, so the fake's substitute text appears.
    EXPECT_EQ(menu.exportText(), "no: export_render_export");
    QSignalSpy shown(&menu, &ShareMenu::shownChanged);
    menu.open();
    EXPECT_TRUE(menu.shown());
    EXPECT_TRUE(shields.belowDialogs);
    menu.pressClose();
    EXPECT_EQ(menu.closeLook(), "down");
    menu.dismiss();
    EXPECT_FALSE(menu.shown());
    EXPECT_FALSE(shields.belowDialogs);
    EXPECT_EQ(menu.closeLook(), "inactive");
    EXPECT_EQ(shown.count(), 2);
}

// Each way out closes the menu before it asks for its screen, and only that button's look goes
// back: a button a finger slid off keeps its pressed look.
TEST_F(ShareMenuTest, RenderAndExportCloseTheMenuThenAskForTheirScreen) {
    // Pointers to members let one loop run both ways out. The last one is a signal, in the form
    // that QSignalSpy and connect take.
    struct Case {
        const char* what;
        void (ShareMenu::*press)();
        void (ShareMenu::*choose)();
        QString (ShareMenu::*look)() const;
        void (ShareMenu::*asked)();
    };
    const Case cases[] = {
        {"render", &ShareMenu::pressRender, &ShareMenu::render, &ShareMenu::renderLook,
         &ShareMenu::renderRequested},
        {"export", &ShareMenu::pressExport, &ShareMenu::serverExport, &ShareMenu::exportLook,
         &ShareMenu::serverExportRequested},
    };
    for (const Case& c : cases) {
        menu.open();
        menu.pressClose(); // and the finger slid off
        (menu.*c.press)();
        EXPECT_EQ((menu.*c.look)(), "down") << c.what;
        // Starts as true and is set inside the signal, so false proves that the menu was already
        // closed when the request went out.
        bool shownWhenAsked = true;
        QSignalSpy asked(&menu, c.asked);
        QObject::connect(&menu, c.asked, &menu, [&] { shownWhenAsked = menu.shown(); });
        (menu.*c.choose)();
        EXPECT_EQ(asked.count(), 1) << c.what;
        EXPECT_FALSE(shownWhenAsked) << c.what;
        EXPECT_FALSE(shields.belowDialogs) << c.what;
        EXPECT_EQ((menu.*c.look)(), "inactive") << c.what;
        EXPECT_EQ(menu.closeLook(), "down") << c.what;
        menu.dismiss();
    }
}
