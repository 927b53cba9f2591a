/*
 * Drives the debug console inside a started studio: typed keys switch it on and off, and its
 * visible text, clipboard, knob and posted error reports are then read back. The fixture tests
 * share fake HTTP, system and clipboard objects, so a post is recorded and completes when the test
 * says so. Lines reach the text only while the console is on, which is why most tests type the key
 * sequence first. The last test leaves the fixture out and sends one report over a real loopback
 * socket.
 */
#include "ui/StudioFixture.h"

#include "global/DebugExtended.h"
#include "movra/Movra.h"
#include "platform/HttpClient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

class DebugConsoleTest : public StudioFixture {
protected:
    // Later tests read the first recorded request as their own, so a post made during start-up has
    // to fail here rather than shift their indexes.
    void SetUp() override {
        StudioFixture::SetUp();
        startToIntro();
        ASSERT_TRUE(http.requests().empty()); // a clean start posts nothing
    }
    DebugExtended* console() { return movra()->mcDebug; }
};

TEST_F(DebugConsoleTest, TheKeySequenceSwitchesTheConsole) {
    struct Case {
        const char* typed;
        // A wrong key drops all progress and is not itself tried as a new start: in "kk7Re2" the
        // second k resets the match, and 7, R, e, 2 then lead nowhere. Case matters, so "k7re2"
        // fails at the r.
        bool on;
    } cases[] = {{"k7Re2", true}, {"kk7Re2", false}, {"k7re2", false}, {"xk7Re2", true}, {"k7Re", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The sequence toggles, so each case must begin from off; the x then clears what an
        // unfinished case such as "k7Re" left matched.
        console()->setEnable(false);
        type("x"); // a key outside the sequence starts it over
        type(c.typed);
        EXPECT_EQ(console()->enable(), c.on);
        EXPECT_EQ(console()->isVisible(), c.on);
    }
    console()->setEnable(true);
    type("x"); // a key outside the sequence starts it over
    type("k7Re2");
    EXPECT_FALSE(console()->enable());
}

TEST_F(DebugConsoleTest, ShiftIsIgnoredSoACapitalRCounts) {
    // The key code is 0 here, so the match has to come from the text. The Shift release carries no
    // text and must not count as a wrong key.
    for (QChar c : QStringLiteral("k7"))
        console()->keyReleased(0, QString(c));
    console()->keyReleased(Qt::Key_Shift, QString());
    console()->keyReleased(Qt::Key_R, "R");
    console()->keyReleased(Qt::Key_E, "e");
    console()->keyReleased(Qt::Key_2, "2");
    EXPECT_TRUE(console()->enable());
}

TEST_F(DebugConsoleTest, SwitchingOnShowsTheBannerAndLinesAreKeptOnlyWhileOn) {
    movra()->debugLine({"dropped"});
    type("k7Re2");
    const QStringList lines = console()->text().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "version: Qt 6.4.2 isDebugger: false");
    EXPECT_EQ(lines[1], "Press k,7,R,e,2 to toggle debugger!");
    EXPECT_EQ(lines[2], "LOG_URL http://127.0.0.1:8377/swf_log/register.php ");
    EXPECT_FALSE(console()->text().contains("dropped"));
    // Arguments are joined by spaces, while the items of a list are joined by commas.
    console()->add("count", 3, 2.5, true, QVariantList{1, "b"});
    EXPECT_TRUE(console()->text().endsWith("\ncount 3 2.5 true 1,b"));
}

TEST_F(DebugConsoleTest, StatisticsEverySecond) {
    type("k7Re2");
    // Megabytes are counted in millions of bytes: 12,345,678 gives 12.3, where a division by
    // 1,048,576 would give 11.8.
    system.setMemoryInUse(12'345'678);
    frames(59); // the 1000 ms tick comes as the clock passes it, after the 59th frame was counted
    EXPECT_TRUE(shownTexts(console()).contains("Mem: 12.3 MB\n59/60 FPS\n1 sec = 1000ms"));
}

TEST_F(DebugConsoleTest, ErrorsArePostedEvenWhileOff) {
    console()->error("sound not found: ", "snd151");
    EXPECT_TRUE(console()->text().isEmpty() || !console()->text().contains("snd151"));
    ASSERT_EQ(http.requests().size(), 1u);
    const auto& post = http.requests()[0];
    EXPECT_EQ(post.fields.size(), 1);
    EXPECT_EQ(post.fields[0].first, "message");
    const QString message = post.fields[0].second;
    EXPECT_TRUE(
        message.startsWith("sound not found: ,snd151\n\nCapabilities: language:da playerType:Desktop"));
    EXPECT_TRUE(message.contains("\nSystem: freeMemory:1000Mb totalMemory:12.35Mb privateMemory:45.68Mb"));
    // A failed post writes one line, seen only while the console is on.
    type("k7Re2");
    // The reply is held back until the console is on; completed earlier, its line would have been
    // dropped.
    http.complete(0, HttpReply{false, 0, {}, "Connection refused"});
    EXPECT_TRUE(console()->text().endsWith("[DebugExtended] postToLogIOErrorHandler Connection refused"));
}

TEST_F(DebugConsoleTest, TheKnobScrollsTheTextAndCopyTakesStatisticsFirst) {
    type("k7Re2");
    // With the banner gone, the copied text is exactly the statistics and the two carriage returns
    // that follow them.
    console()->set("");
    tap(console()->btnClear);
    EXPECT_EQ(console()->text(), "");
    tap(console()->btnCopy);
    EXPECT_EQ(clipboard.text(), console()->statisticsText() + "\r\r");

    // Enough lines to overflow the text field, as the knob needs a scroll range to act on.
    for (int i = 0; i < 80; ++i)
        console()->add("line", i);
    const double largest = console()->tDebug->property("maxScrollPosition").toDouble();
    ASSERT_GT(largest, 100);
    // Drag the knob down with the pointer: the 100 ms timer moves it.
    const QPointF knob = console()->mcDrag->mapToItem(movra(), QPointF(10, 10));
    press(knob);
    // The knob travels 104 pixels, so 52 is half way and the text goes to half its largest
    // position, rounded down.
    movra()->pointer().move(knob + QPointF(0, 52));
    frames(7);
    EXPECT_EQ(console()->mcDrag->y(), 52);
    EXPECT_EQ(console()->tDebug->property("scrollPosition").toDouble(), std::floor(0.5 * largest));
    release(knob + QPointF(0, 52));
    // The down arrow moves 5 per tick up to the end of the travel.
    press(console()->mcDown->mapToItem(movra(), QPointF(5, 5)));
    // From 52 the end is 11 ticks away, since 52 + 11 * 5 = 107 is held at 104. A hundred frames
    // give about 16 ticks, so the limit is really reached.
    frames(100);
    EXPECT_EQ(console()->mcDrag->y(), 104);
    EXPECT_EQ(console()->tDebug->property("scrollPosition").toDouble(), std::floor(largest));
    release(QPointF(900, 500));
}

TEST_F(DebugConsoleTest, TheConsoleFollowsItsDragHandle) {
    type("k7Re2");
    const QPointF start = console()->position();
    const QPointF handle = console()->btnDrag->mapToItem(movra(), QPointF(20, 10));
    press(handle);
    movra()->pointer().move(handle + QPointF(100, 50));
    release(handle + QPointF(100, 50));
    // A move after the release must leave the console where it was dropped.
    movra()->pointer().move(handle + QPointF(300, 300));
    EXPECT_EQ(console()->position(), start + QPointF(100, 50));
}

TEST(LogPost, ReachesALoopbackListenerAsAFormVariable) {
    vidora::test::ensureApp();
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray request;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        // The socket pointer is captured by value because the local variable is gone when data
        // arrives; the request is shared by reference, as it may come in several pieces.
        QObject::connect(socket, &QTcpSocket::readyRead, [&request, socket] {
            request += socket->readAll();
            const int headerEnd = request.indexOf("\r\n\r\n");
            if (headerEnd < 0) return;
            // The 15 skips "Content-Length:" itself, and the 4 below is the blank line that ends
            // the headers.
            const int length =
                request.mid(request.indexOf("Content-Length:") + 15).split('\r')[0].trimmed().toInt();
            if (request.size() - headerEnd - 4 < length) return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
            socket->disconnectFromHost();
        });
    });
    QtHttpClient client;
    FakeSystemInfo system;
    // Declared after the client and the system object, so it is destroyed before the services it
    // points to.
    DebugExtended console;
    console.setServices({nullptr, nullptr, &client, &system});
    console.setLogPath(QString("http://127.0.0.1:%1/swf_log/register.php").arg(server.serverPort()));
    console.setEnable(false);
    console.error("camera missing", 0);
    ASSERT_TRUE(vidora::test::waitFor([&] { return request.contains("\r\n\r\nmessage="); }));
    EXPECT_TRUE(request.startsWith("POST /swf_log/register.php HTTP/1.1"));
    const QByteArray body = request.mid(request.indexOf("\r\n\r\n") + 4);
    // Form encoding writes a space as a plus, which QUrlQuery leaves alone. The swap comes before
    // decoding so that a real plus, sent as %2B, survives.
    const QString message =
        QUrlQuery(QString::fromUtf8(body).replace('+', ' ')).queryItemValue("message", QUrl::FullyDecoded);
    EXPECT_TRUE(message.startsWith("camera missing,0\n\nCapabilities: language:da")) << message.toStdString();
}
