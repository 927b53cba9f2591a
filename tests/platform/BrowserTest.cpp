#include "core/TestApp.h"
#include "doubles/RecordingBrowser.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(Browser, OpensAPostThroughAnAutoSubmittingPage) {
    RecordingBrowser browser;
    const QUrl target("http://127.0.0.1:8377/download.php");
    ASSERT_TRUE(browser.openPost(target, {{"lang", "da"}, {"folder", "0a1b"}, {"title", "Min \"film\" <&>"}, {"fromApp", "1"}}));
    ASSERT_EQ(browser.opened().size(), 1u);
    const QUrl page = browser.opened()[0];
    ASSERT_TRUE(page.isLocalFile());
    QFile file(page.toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(R"x(<body onload="document.forms[0].submit()">)x"));
    EXPECT_TRUE(html.contains(R"(<form method="post" action="http://127.0.0.1:8377/download.php">)"));
    EXPECT_TRUE(html.contains(R"(name="title" value="Min &quot;film&quot; &lt;&amp;&gt;")"));
    EXPECT_EQ(html.count(QRegularExpression(R"(<input type="hidden")")), 4);

    // The next page takes the place of the previous one.
    ASSERT_TRUE(browser.openPost(target, {{"a", "b"}}));
    EXPECT_FALSE(QFile::exists(page.toLocalFile()));
    QFile::remove(browser.opened()[1].toLocalFile());
}
