/*
 * Exercises how openPost hands a form POST to the browser: it writes a local HTML page that
 * submits itself, and removes that page later. RecordingBrowser keeps the URLs it was told to
 * open, so the tests take the page's path from opened() and inspect the file on disk. ManualClock
 * replaces real time, which lets the page's lifetime be tested to the millisecond.
 */
#include "core/TestApp.h"
#include "doubles/ManualClock.h"
#include "doubles/RecordingBrowser.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <memory>

TEST(Browser, OpensAPostThroughAnAutoSubmittingPage) {
    RecordingBrowser browser;
    const QUrl target("http://127.0.0.1:8377/download.php");
    ASSERT_TRUE(browser.openPost(
        target, {{"lang", "da"}, {"folder", "0a1b"}, {"title", "Min \"film\" <&>"}, {"fromApp", "1"}}));
    ASSERT_EQ(browser.opened().size(), 1u);
    const QUrl page = browser.opened()[0];
    ASSERT_TRUE(page.isLocalFile());
    QFile file(page.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(R"x(<body onload="document.forms[0].submit()">)x"));
    EXPECT_TRUE(html.contains(R"(<form method="post" action="http://127.0.0.1:8377/download.php">)"));
    // Quotes, angle brackets and ampersands must be escaped, or the title would end the value
    // attribute early and alter the form.
    EXPECT_TRUE(html.contains(R"(name="title" value="Min &quot;film&quot; &lt;&amp;&gt;")"));
    EXPECT_EQ(html.count(QRegularExpression(R"(<input type="hidden")")), 4);

    // The next page takes the place of the previous one.
    ASSERT_TRUE(browser.openPost(target, {{"a", "b"}}));
    EXPECT_FALSE(QFile::exists(page.toLocalFile()));
}

TEST(Browser, TheHandOffPageGoesOnceTheBrowserHadTimeToReadItAndAtTheEnd) {
    const QUrl target("http://127.0.0.1:8377/download.php");
    ManualClock clock;
    {
        SCOPED_TRACE("after the delay");
        RecordingBrowser browser;
        browser.setClock(&clock);
        ASSERT_TRUE(browser.openPost(target, {{"folder", "0a1b"}}));
        const QString page = browser.opened().back().toLocalFile();
        clock.advance(Browser::HANDOFF_PAGE_LIFETIME_MS - 1);
        EXPECT_TRUE(QFile::exists(page)) << "the browser may still be reading it";
        clock.advance(1);
        EXPECT_FALSE(QFile::exists(page));
        // A later hand-off gets its own full delay.
        clock.advance(Browser::HANDOFF_PAGE_LIFETIME_MS / 2);
        // This page opens at 1.5 lifetimes on the clock, so it must survive 2 and be gone at 2.5.
        ASSERT_TRUE(browser.openPost(target, {{"folder", "2c3d"}}));
        const QString next = browser.opened().back().toLocalFile();
        clock.advance(Browser::HANDOFF_PAGE_LIFETIME_MS / 2);
        EXPECT_TRUE(QFile::exists(next));
        clock.advance(Browser::HANDOFF_PAGE_LIFETIME_MS / 2);
        EXPECT_FALSE(QFile::exists(next));
    }
    // Time never advances in this loop, so destroying the browser must remove the page, with or
    // without a clock.
    for (Clock* owned : {static_cast<Clock*>(&clock), static_cast<Clock*>(nullptr)}) {
        SCOPED_TRACE(owned ? "with a clock, before the delay" : "without a clock");
        auto browser = std::make_unique<RecordingBrowser>();
        browser->setClock(owned);
        ASSERT_TRUE(browser->openPost(target, {{"folder", "0a1b"}}));
        const QString page = browser->opened().back().toLocalFile();
        browser.reset();
        EXPECT_FALSE(QFile::exists(page)) << "the studio has ended";
    }
}
