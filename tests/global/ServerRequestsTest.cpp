/*
 * Checks how requests are built, sent and ended, and how replies are read. URLLoad and
 * SendByteArrayToPHP run against a real local listener where the bytes on the wire matter, and
 * waitFor then runs until the reply is in. Where the order of replies matters, a recording client
 * keeps the requests and the test completes them by index. Time-outs follow a manual clock, so
 * they pass only when a test advances it. ServerReply is checked with a console whose error
 * reports end up in the recording client.
 */
#include "core/LoopbackListener.h"
#include "core/TestApp.h"
#include "doubles/ManualClock.h"
#include "doubles/RecordingHttpClient.h"

#include "global/DebugExtended.h"
#include "global/SendByteArrayToPHP.h"
#include "global/ServerReply.h"
#include "global/URLLoad.h"
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <optional>

using vidora::test::LoopbackListener;

namespace {

// The console of the studio, on its own: lines in its text, error reports to the log endpoint.
struct Console {
    // The debug object points at this struct's own field, so a copy would write into the text of
    // the original.
    Console(const Console&) = delete;
    explicit Console(HttpClient& http) {
        // The field is declared before the debug object and so outlives it. The client is only
        // borrowed: a test declares it before the console.
        debug.tDebug = &field;
        debug.setServices({nullptr, nullptr, &http, nullptr});
        debug.setLogPath(QStringLiteral("http://127.0.0.1:1/swf_log/register.php"));
    }
    // Members are initialised in the order they are declared, so this one makes sure the
    // application exists before the QQuickItem below is constructed.
    bool app = (vidora::test::ensureApp(), true); // before the item
    QQuickItem field;
    DebugExtended debug;
};

} // namespace

TEST(SendByteArrayToPHP, BuildsTheUploadAddress) {
    struct Case {
        HttpFields param;
        QString address;
    };
    const QString endpoint = QStringLiteral("http://127.0.0.1:8377/scripts/data.php");
    // No parameters add no question mark, while an empty value keeps its name and equals sign.
    // Fields stay in the order given. A space becomes %20, not the plus sign of a form post, and
    // other letters are escaped as UTF-8 bytes: Å is C3 85, so %C3%85.
    const std::vector<Case> cases = {
        {{}, endpoint},
        {{{"title", "app animation rec"}, {"format", "ipad"}},
         endpoint + "?title=app%20animation%20rec&format=ipad"},
        {{{"imgNum", "3"}}, endpoint + "?imgNum=3"},
        {{{"name", "Åse Ø"}}, endpoint + "?name=%C3%85se%20%C3%98"},
        {{{"marks", "a&b=c/d?e+f:g@h,i;j$k#l"}}, endpoint + "?marks=a&b=c/d?e+f:g@h,i;j$k#l"},
        {{{"kept", "-_.!~*'()"}, {"escaped", "%\"<>\\^`{|}[]"}},
         endpoint + "?kept=-_.!~*'()&escaped=%25%22%3C%3E%5C%5E%60%7B%7C%7D%5B%5D"},
        {{{"empty", ""}}, endpoint + "?empty="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SendByteArrayToPHP::buildAddress(endpoint, c.param), c.address);
}

TEST(ServerReply, DecodesEveryReplyByOneRule) {
    struct Case {
        QString text;
        bool success;
        bool decoded;
    };
    // The two results are separate. An object whose success is missing, null, 0, false or an empty
    // text was read correctly and reports a failure. Text that is not JSON, or is JSON but no
    // object, such as [1,2], was not read at all. A non-empty text such as "yes" counts as
    // success.
    const std::vector<Case> cases = {
        {R"({"success":1})", true, true},
        {R"({"success":true,"folder":"ab"})", true, true},
        {R"({"success":"yes"})", true, true},
        {R"({"success":0})", false, true},
        {R"({"success":false,"msg":"alert_login_usernotfound"})", false, true},
        {R"({"success":null})", false, true},
        {R"({"success":""})", false, true},
        {R"({})", false, true},
        {R"([1,2])", false, false},
        {"", false, false},
        {"<html><body><h1>502 Bad Gateway</h1></body></html>", false, false},
        {R"({"success":tru)", false, false},
    };
    RecordingHttpClient http;
    Console console(http);
    for (const Case& c : cases) {
        // The client collects the reports of all cases, so each case compares with the count
        // before it: one more for an unreadable reply, none for a readable one.
        const std::size_t posted = http.requests().size();
        const ServerReply reply = ServerReply::decode(c.text, &console.debug);
        EXPECT_EQ(reply.success, c.success) << c.text.toStdString();
        EXPECT_EQ(reply.decoded, c.decoded) << c.text.toStdString();
        // What cannot be read goes to the console and to the log endpoint, with its text.
        EXPECT_EQ(http.requests().size(), posted + (c.decoded ? 0 : 1)) << c.text.toStdString();
        if (!c.decoded) {
            const QString message = http.requests().back().fields.value(0).second;
            EXPECT_TRUE(message.startsWith(c.text)) << message.toStdString();
            // GoogleTest builds the class around the test body from the test's name, and the
            // message names that place. Whoever renames this test has to change this text too.
            EXPECT_TRUE(message.contains("DecodesEveryReplyByOneRule")) << "the place of the failure";
            EXPECT_TRUE(console.debug.text().contains(c.text));
        }
    }
}

TEST(ServerReply, TheLoginFormWritesToTheConsoleOnly) {
    RecordingHttpClient http;
    Console console(http);
    const ServerReply reply =
        ServerReply::decode("<html>oops</html>", &console.debug, ServerReply::Report::ConsoleOnly);
    EXPECT_FALSE(reply.success);
    EXPECT_TRUE(http.requests().empty());
    const QStringList lines = console.debug.text().split('\n');
    // The entry has three parts in a fixed order: the reply as it came, a line that is not empty,
    // and the place of the call, which again holds this test's name.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "<html>oops</html>");
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_TRUE(lines[2].contains("TheLoginFormWritesToTheConsoleOnly"));
}

TEST(URLLoad, PostsTheVariablesAndHandsBackTheReply) {
    vidora::test::ensureApp();
    LoopbackListener server(R"({"success":true})");
    QtHttpClient http;
    ManualClock clock;
    URLLoad ldr(http, clock);
    // The optional tells three states apart: no call yet, a call with null after a failure, and a
    // call with the loader after a success. A plain pointer would mix up the first two.
    std::optional<URLLoad*> done;
    ldr.startLoad(server.base() + "/scripts/data.php", [&](URLLoad* l) { done = l; },
                  {{"name", "Åse B"}, {"action", "login"}, {"n", QString::number(12)}});
    EXPECT_TRUE(ldr.busy());
    EXPECT_FALSE(done) << "never inside the call";
    ASSERT_TRUE(vidora::test::waitFor([&] { return done.has_value(); }));
    ASSERT_EQ(*done, &ldr);
    EXPECT_FALSE(ldr.busy());
    EXPECT_EQ(ldr.data.toString(), R"({"success":true})");
    ASSERT_EQ(server.received().size(), 1u);
    EXPECT_EQ(server.received()[0].requestLine, "POST /scripts/data.php HTTP/1.1");
    // The body is form encoded in the order of the fields, so the space in "Åse B" is a plus sign
    // here, unlike in an upload address.
    EXPECT_EQ(server.received()[0].body, "name=%C3%85se+B&action=login&n=12");
    // The reply has to end the time-out timer as well, or it could still fire for a finished
    // request.
    EXPECT_EQ(clock.activeTimers(), 0);
}

TEST(URLLoad, GetsWithAQueryAndDeliversTheAskedFormat) {
    vidora::test::ensureApp();
    LoopbackListener server("a=1&b=x+y%26z");
    QtHttpClient http;
    ManualClock clock;
    URLLoad ldr(http, clock);
    bool done = false;
    // The last two arguments choose the format and the method. With "get" the fields go into the
    // query and not into a body.
    ldr.startLoad(
        server.base() + "/list", [&](URLLoad*) { done = true; }, {{"q", "a b"}}, "variable", "get");
    ASSERT_TRUE(vidora::test::waitFor([&] { return done; }));
    EXPECT_EQ(server.received()[0].requestLine, "GET /list?q=a+b HTTP/1.1");
    const QVariantMap variables = ldr.data.toMap();
    EXPECT_EQ(variables.value("a").toString(), "1");
    // The reply is split at & before its parts are decoded. That is why %26 can give an & inside
    // the value of b, and the plus sign a space.
    EXPECT_EQ(variables.value("b").toString(), "x y&z");

    // Without this reset the next wait would end at once on the result of the first request.
    done = false;
    ldr.startLoad(
        server.base() + "/bytes", [&](URLLoad*) { done = true; }, {}, "binary");
    ASSERT_TRUE(vidora::test::waitFor([&] { return done; }));
    EXPECT_EQ(ldr.data.typeId(), QMetaType::QByteArray);
    EXPECT_EQ(ldr.text(), "a=1&b=x+y%26z");
}

TEST(URLLoad, FailuresGiveNoRequestObject) {
    vidora::test::ensureApp();
    QtHttpClient http;
    ManualClock clock;
    struct Case {
        const char* what;
        int status;
    };
    for (const Case c : {Case{"server error", 500}, Case{"not found", 404}}) {
        LoopbackListener server("<html>error</html>", c.status, "text/html");
        URLLoad ldr(http, clock);
        int calls = 0;
        std::optional<URLLoad*> done;
        ldr.startLoad(server.base() + "/scripts/data.php", [&](URLLoad* l) {
            done = l;
            ++calls;
        });
        ASSERT_TRUE(vidora::test::waitFor([&] { return done.has_value(); })) << c.what;
        // The server did send a body, but an error status still hands the callback null and not
        // the loader.
        EXPECT_EQ(*done, nullptr) << c.what;
        EXPECT_EQ(calls, 1);
    }
    QUrl closed;
    {
        // The probe takes a free port and gives it up at the end of the block, so the address
        // points at a port where nothing listens and the connection is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = QUrl(QStringLiteral("http://127.0.0.1:%1/scripts/data.php").arg(probe.serverPort()));
    }
    URLLoad ldr(http, clock);
    std::optional<URLLoad*> refused;
    ldr.startLoad(closed.toString(), [&](URLLoad* l) { refused = l; });
    ASSERT_TRUE(vidora::test::waitFor([&] { return refused.has_value(); }));
    EXPECT_EQ(*refused, nullptr);
}

TEST(URLLoad, AServerThatNeverAnswersTimesOut) {
    vidora::test::ensureApp();
    LoopbackListener server;
    server.setStalling(true);
    QtHttpClient http;
    ManualClock clock;
    URLLoad ldr(http, clock);
    ldr.setTimeoutMs(30'000);
    int calls = 0;
    std::optional<URLLoad*> done;
    ldr.startLoad(server.base() + "/scripts/data.php", [&](URLLoad* l) {
        done = l;
        ++calls;
    });
    // The clock is advanced only once the server has the request, so the time-out hits one that is
    // really under way.
    ASSERT_TRUE(vidora::test::waitFor([&] { return server.received().size() == 1; }));
    // One millisecond before the limit nothing may happen. The next one makes 30,000, and the
    // callback runs inside advance().
    clock.advance(29'999);
    EXPECT_FALSE(done);
    clock.advance(1);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(*done, nullptr);
    EXPECT_FALSE(ldr.busy());
    // The aborted request leaves nothing behind that could call again.
    server.setStalling(false);
    bool next = false;
    // Only a reply that succeeds sets the flag, so the wait also proves that the loader can be
    // used again after a time-out.
    ldr.startLoad(server.base() + "/again", [&](URLLoad* l) { next = l != nullptr; });
    ASSERT_TRUE(vidora::test::waitFor([&] { return next; }));
    // Goes far past the limit of 30 seconds, so a timer left over from either request would fire
    // here and raise the count.
    clock.advance(200'000);
    EXPECT_EQ(calls, 1);
}

TEST(URLLoad, DestroyDetachesAndANewRequestIsNotDisturbed) {
    RecordingHttpClient http;
    ManualClock clock;
    URLLoad ldr(http, clock);
    int first = 0;
    ldr.startLoad("http://s/scripts/data.php", [&](URLLoad*) { ++first; }, {{"action", "a"}});
    ldr.destroy();
    EXPECT_FALSE(ldr.busy());
    // Indices count the requests of the whole test in the order they were sent: 0 is the destroyed
    // one, 1 the second, and 2 and 3 are the chained pair.
    EXPECT_TRUE(http.requests()[0].cancelled);
    QString second;
    ldr.startLoad("http://s/scripts/data.php", [&](URLLoad* l) { second = l ? l->text() : "none"; },
                  {{"action", "b"}});
    // A late reply to the first request is not taken for the second.
    http.complete(0, {true, 200, R"({"success":true,"first":1})", {}});
    EXPECT_EQ(first, 0);
    EXPECT_TRUE(second.isEmpty());
    http.complete(1, {true, 200, R"({"success":true})", {}});
    EXPECT_EQ(second, R"({"success":true})");
    // Starting again from inside the callback is the normal way to chain requests.
    int chained = 0;
    // The loader must be finished with the first request before it calls back. If it cleared its
    // state afterwards, it would wipe out the request just started here, and busy() would be false
    // below.
    ldr.startLoad("http://s/1",
                  [&](URLLoad* l) { l->startLoad("http://s/2", [&](URLLoad*) { ++chained; }); });
    http.complete(2, {true, 200, "{}", {}});
    EXPECT_TRUE(ldr.busy());
    http.complete(3, {true, 200, "{}", {}});
    EXPECT_EQ(chained, 1);
    EXPECT_EQ(http.requests()[2].sent.contentType, HttpClient::FORM_CONTENT_TYPE);
}

TEST(SendByteArrayToPHP, UploadsTheBytesWithTheirHeader) {
    vidora::test::ensureApp();
    LoopbackListener server(R"({"success":true,"imgNum":3})");
    QtHttpClient http;
    ManualClock clock;
    SendByteArrayToPHP toPHP(http, clock);
    const QByteArray jpeg("\xFF\xD8\xFF\xE0 frame \x00\x01 bytes\xFF\xD9", 20);
    std::optional<QString> reply;
    toPHP.sendToPHP(server.base() + "/scripts/data.php", jpeg,
                    {{"name", "apprender"}, {"title", "app animation rec"}, {"imgNum", "3"}},
                    [&](const QString& text) { reply = text; });
    ASSERT_TRUE(vidora::test::waitFor([&] { return reply.has_value(); }));
    EXPECT_EQ(*reply, R"({"success":true,"imgNum":3})");
    ASSERT_EQ(server.received().size(), 1u);
    const auto& request = server.received()[0];
    // The body is taken up by the raw bytes, so the fields travel in the address, escaped as
    // buildAddress does it.
    EXPECT_EQ(request.requestLine,
              "POST /scripts/data.php?name=apprender&title=app%20animation%20rec&imgNum=3 HTTP/1.1");
    EXPECT_EQ(request.contentType, "application/octet-stream");
    EXPECT_EQ(request.body, jpeg);

    // A stalled server gives the empty text once the time-out has passed.
    server.setStalling(true);
    // Clears the first reply, so that a value found below can only come from the second upload.
    reply.reset();
    toPHP.sendToPHP(server.base() + "/scripts/data.php", jpeg, {},
                    [&](const QString& text) { reply = text; });
    ASSERT_TRUE(vidora::test::waitFor([&] { return server.received().size() == 2; }));
    EXPECT_EQ(server.received()[1].target(), "/scripts/data.php");
    // The time-out is the loader's default, as the uploader was given none. The callback gets an
    // empty text, which the optional tells apart from no call at all.
    clock.advance(URLLoad::DEFAULT_TIMEOUT_MS);
    ASSERT_TRUE(reply.has_value());
    EXPECT_TRUE(reply->isEmpty());
}
