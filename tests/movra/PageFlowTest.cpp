/*
 * Drives the studio's switches between its start, tips and studio pages and checks both their
 * order and their timing. A switch is started with showPage or a tap, then frames() advances the
 * display by a fixed count, since the steps of a switch come on set frames and not at once. The
 * order is read from the console: steps() filters the lines that the page steps log, and the tests
 * clear the console where an earlier switch would mix in. The last tests cover the tap shield
 * during a switch and the limit of the disk space check.
 */
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "global/DebugExtended.h"
#include "movra/Movra.h"
#include "movra/MovraInspiration.h"
#include "movra/MovraIntro.h"
#include "movra/MovraMenu.h"
#include "movra/MovraRecImage.h"
#include "platform/Clip.h"

namespace {

// Keeps only the console lines that begin with "setPage", in their logged order, so other output
// cannot upset the comparison.
QStringList steps(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines)
        if (line.startsWith("setPage")) out << line;
    return out;
}

} // namespace

class PageFlowTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        startToIntro();
        // The console has to be on before a switch starts, because the step order is read from its
        // lines.
        enableConsole();
    }
};

// The assertions stand on either side of each change: the start page is still there after 11
// frames and gone at the 12th, and the menu appears at 11 + 1 + 23 + 1 = 36. A step that comes one
// frame early or late fails here.
TEST_F(PageFlowTest, IntroToAppClosesTheLeftPageFirstAndOpensTheStudioLast) {
    Movra* m = movra();
    m->showPage(Movra::Page::App);
    EXPECT_TRUE(m->waitOverlay().shown());
    frames(11);
    EXPECT_TRUE(m->mcIntro->isVisible());
    frames(1);
    EXPECT_FALSE(m->mcIntro->isVisible());
    frames(23);
    EXPECT_FALSE(m->mcMenu->isVisible());
    frames(1);
    EXPECT_TRUE(m->mcMenu->isVisible());
    EXPECT_TRUE(m->mcRecImg->isVisible());
    EXPECT_TRUE(m->mcBG->isVisible());
    EXPECT_FALSE(m->waitOverlay().shown());
    EXPECT_EQ(steps(consoleLines()),
              (QStringList{"setPageIntroOpenClose", "setPageInspirationOpenClose", "setPageAppOpenClose"}));
    // An empty film never asks the menu to slide away after loading.
    EXPECT_FALSE(m->menuRollsOutWhenLoaded());
}

TEST_F(PageFlowTest, StepOrdersFollowThePreviousPage) {
    using P = Movra::Page;
    // The target page comes last in each row. When the pages differ, the page being left comes
    // first and the uninvolved one second: App to Intro gives App, Inspiration, Intro. When they
    // are the same, the two other pages come before it.
    struct Case {
        P from, to;
        QStringList order;
    } cases[] = {
        {P::Intro, P::Inspiration, {"Intro", "App", "Inspiration"}},
        {P::Inspiration, P::Intro, {"Inspiration", "App", "Intro"}},
        {P::Intro, P::App, {"Intro", "Inspiration", "App"}},
        {P::App, P::Inspiration, {"App", "Intro", "Inspiration"}},
        {P::Inspiration, P::App, {"Inspiration", "Intro", "App"}},
        {P::App, P::Intro, {"App", "Inspiration", "Intro"}},
        {P::Intro, P::Intro, {"App", "Inspiration", "Intro"}},
        {P::App, P::App, {"Intro", "Inspiration", "App"}},
        {P::Inspiration, P::Inspiration, {"App", "Intro", "Inspiration"}},
    };
    Movra* m = movra();
    for (const Case& c : cases) {
        SCOPED_TRACE((Movra::pageName(c.from) + " -> " + Movra::pageName(c.to)).toStdString());
        // This first switch makes c.from the previous page. Its 36 frames must run out before the
        // console is emptied, or its late steps would be counted with those of the switch under
        // test.
        m->showPage(c.from);
        frames(36);
        m->mcDebug->set("");
        m->showPage(c.to);
        frames(36);
        QStringList expected;
        for (const QString& s : c.order)
            expected << "setPage" + s + "OpenClose";
        EXPECT_EQ(steps(consoleLines()), expected);
        EXPECT_EQ(m->mcIntro->isVisible(), c.to == P::Intro);
        EXPECT_EQ(m->mcInspiration->isVisible(), c.to == P::Inspiration);
        EXPECT_EQ(m->mcMenu->isVisible(), c.to == P::App);
    }
}

TEST_F(PageFlowTest, CloseInspirationReturnsToThePageItWasOpenedFrom) {
    Movra* m = movra();
    m->showPage(Movra::Page::App);
    frames(36);
    m->openInspiration();
    frames(36);
    EXPECT_TRUE(m->mcInspiration->isVisible());
    m->mcDebug->set("");
    tap(m->mcInspiration->btnClose);
    frames(36);
    EXPECT_EQ(m->currentPage(), Movra::Page::App);
    EXPECT_EQ(steps(consoleLines()),
              (QStringList{"setPageInspirationOpenClose", "setPageIntroOpenClose", "setPageAppOpenClose"}));
}

// Two waits follow each other: 12 frames until the current page changes, then 36 for the switch
// itself. The page is therefore already Inspiration before its view is checked.
TEST_F(PageFlowTest, TheStartPageHandsOverToTheTipsPageTwelveFramesLater) {
    Movra* m = movra();
    tap(m->mcIntro->btnInspiration);
    EXPECT_FALSE(m->mcIntro->isVisible());
    EXPECT_EQ(m->mcIntro->btnInspiration->state(), "inactive");
    frames(11);
    EXPECT_EQ(m->currentPage(), Movra::Page::Intro);
    frames(1);
    EXPECT_EQ(m->currentPage(), Movra::Page::Inspiration);
    frames(36);
    EXPECT_TRUE(m->mcInspiration->isVisible());
}

TEST_F(PageFlowTest, TheWaitOverlayKeepsTapsAwayDuringASwitch) {
    Movra* m = movra();
    m->showPage(Movra::Page::Inspiration);
    frames(2);
    EXPECT_EQ(m->pointer().hitTest(QPointF(800, 300)), static_cast<QQuickItem*>(m->mcClickScreener));
}

// The limit itself still passes: 100,000,000 free bytes are enough, one byte less raises the
// alert.
TEST_F(PageFlowTest, DiskSpaceCheckAtTheLimit) {
    Movra* m = movra();
    system.setFreeDiskSpace(100'000'000);
    EXPECT_TRUE(m->hasDiskSpace());
    EXPECT_FALSE(m->alertOverlay().shown());
    system.setFreeDiskSpace(99'999'999);
    EXPECT_FALSE(m->hasDiskSpace());
    EXPECT_TRUE(m->alertOverlay().shown());
    EXPECT_EQ(m->alertOverlay().message(), "Disken er næsten fyldt. Handlingen er afbrudt.");
    EXPECT_FALSE(alertCancelButton()->isVisible());
    m->alertOverlay().ok();
    EXPECT_FALSE(m->alertOverlay().shown());
}
