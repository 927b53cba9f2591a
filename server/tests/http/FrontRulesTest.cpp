// The connection front's decisions, from a request's head alone: where it ends, what body it
// may send, and when a slow client is cut off.
#include "BodyRules.h"
#include "FrontLimits.h"
#include "RequestHead.h"
#include "ServerConfig.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(FrontRules, TheHeadSaysWhereTheRequestEndsAndWhetherItIsWellFormed) {
    struct Case {
        const char* head;
        bool valid;
        std::size_t length;
        bool keepAlive;
    };
    // A repeated Content-Length is accepted when the values agree and refused when they differ,
    // since it would then be unclear where the body ends. The twenty nines exceed
    // 18446744073709551615, the largest 64-bit number, and must be refused rather than wrapped.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\nHost: t\r\n\r\n", true, 0, true},
        {"POST /x HTTP/1.1\r\ncontent-length: 12\r\n\r\n", true, 12, true},
        {"POST /x HTTP/1.1\r\nContent-Length: 12\r\nContent-Length: 12\r\n\r\n", true, 12, true},
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", true, 0, false},
        {"GET / HTTP/1.0\r\n\r\n", true, 0, false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true, 0, true},
        {"POST /x HTTP/1.1\r\nContent-Length: 12\r\nContent-Length: 13\r\n\r\n", false, 0, false},
        {"POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", false, 0, false},
        {"POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", false, 0, false},
        {"GET / HTTP/1.1\r\nno colon here\r\n\r\n", false, 0, false},
        {"GET /\r\n\r\n", false, 0, false},
        {"GET / HTTP/2.0\r\n\r\n", false, 0, false},
    };
    for (const Case& c : cases) {
        std::string head = c.head;
        // The added text shows that end() gives the position just after the blank line, not the
        // end of what was read. The malformed heads pass this as well: end() only finds the
        // boundary, and parse() judges.
        ASSERT_EQ(RequestHead::end(head + "body"), head.size()) << c.head;
        auto parsed = RequestHead::parse(head);
        ASSERT_EQ(parsed.has_value(), c.valid) << c.head;
        if (!parsed) continue;
        EXPECT_EQ(parsed->contentLength, c.length) << c.head;
        EXPECT_EQ(parsed->keepAlive, c.keepAlive) << c.head;
    }
    // Without the blank line there is no end yet, and npos says so.
    EXPECT_EQ(RequestHead::end("GET / HTTP/1.1\r\nHost: t\r\n"), std::string::npos);
    // The plus is a space and %C3%98 is Ø in UTF-8, so name comes back decoded, while path stops
    // before the question mark.
    auto upload =
        RequestHead::parse("POST /scripts/data.php?action=imagesave&name=Ida+%C3%98&imgNum=2 HTTP/1.1\r\n"
                           "Expect: 100-continue\r\nTransfer-Encoding: gzip, chunked\r\n\r\n");
    ASSERT_TRUE(upload);
    EXPECT_EQ(upload->path, "/scripts/data.php");
    EXPECT_EQ(upload->queryValue("name"), "Ida Ø");
    EXPECT_TRUE(upload->expectsContinue);
    EXPECT_TRUE(upload->chunked);
    // The header is matched without regard to case and its whole line goes, leaving the others in
    // their order.
    EXPECT_EQ(
        RequestHead::without("POST / HTTP/1.1\r\nA: 1\r\nexpect: 100-continue\r\nB: 2\r\n\r\n", "Expect"),
        "POST / HTTP/1.1\r\nA: 1\r\nB: 2\r\n\r\n");
}

TEST(FrontRules, EachRequestMaySendTheBodyItsActionNeeds) {
    ServerConfig config;
    config.maxFrameBytes = 1000;
    config.maxWavBytes = 5000;
    using Kind = BodyPlan::Kind;
    struct Case {
        const char* target;
        std::size_t length;
        Kind kind;
        std::size_t limit;
        int status;
    };
    // The limits are inclusive: a frame of 1000 bytes is taken and one of 1001 refused. Both image
    // actions follow maxFrameBytes and both sound actions maxWavBytes. An upload that is too large
    // is refused with status 200, a form with 413.
    const Case cases[] = {
        {"/scripts/data.php?action=apptmp_imagesave&folder=f&imgNum=1", 1000, Kind::Upload, 1000, 200},
        {"/scripts/data.php?action=imagesave", 1001, Kind::Refused, 1000, 200},
        {"/scripts/data.php?action=apptmp_sound", 5000, Kind::Upload, 5000, 200},
        {"/scripts/data.php?action=soundsave", 5001, Kind::Refused, 5000, 200},
        {"/scripts/data.php", BodyRules::kMaxFormBytes, Kind::Form, BodyRules::kMaxFormBytes, 200},
        {"/scripts/data.php", BodyRules::kMaxFormBytes + 1, Kind::Refused, BodyRules::kMaxFormBytes, 413},
        {"/scripts/data.php?action=filmbrowser", 20000, Kind::Form, BodyRules::kMaxFormBytes, 200},
        {"/swf_log/register.php", BodyRules::kMaxSmallFormBytes + 1, Kind::Refused,
         BodyRules::kMaxSmallFormBytes, 413},
        {"/download.php", 500, Kind::Form, BodyRules::kMaxSmallFormBytes, 200},
    };
    for (const Case& c : cases) {
        // Only a head is made. The plan rests on the length it announces, so a body can be refused
        // before any of it is read.
        auto head = RequestHead::parse(std::string("POST ") + c.target + " HTTP/1.1\r\nContent-Length: " +
                                       std::to_string(c.length) + "\r\n\r\n");
        ASSERT_TRUE(head) << c.target;
        BodyPlan plan = BodyRules::plan(*head, config);
        EXPECT_EQ(plan.kind, c.kind) << c.target << " " << c.length;
        EXPECT_EQ(plan.limit, c.limit) << c.target;
        // For an accepted body the status column is not compared.
        if (plan.kind == Kind::Refused) {
            EXPECT_EQ(plan.status, c.status) << c.target;
            EXPECT_NE(plan.error.find("too large"), std::string::npos) << c.target;
        }
    }
}

TEST(FrontRules, SlowClientsRunOutOfTimeAndSteadyOnesDoNot) {
    FrontLimits limits;
    limits.idleTime = 5s;
    // Crowding shortens the idle wait alone: the Head rows give 8 s with and without it.
    limits.crowdedIdleTime = 500ms;
    limits.headTime = 8s;
    limits.bodyGrace = 8s;
    // Each 16 KiB received buys one second on top of the grace: 100 times that gives 8 + 100 = 108
    // s, while 3 bytes buy less than a millisecond and leave 8 s.
    limits.bodyMinRate = 16 * 1024;
    limits.lingerTime = 3s;
    // Ten seconds' worth at the rate above. A lingering connection thus gets 3 + 5 = 8 s after
    // five such portions, but after a thousand no more than 3 + 10 = 13 s.
    limits.maxDrainBytes = 16 * 1024 * 10;
    using Phase = FrontLimits::Phase;
    // Any fixed point will do, as deadline() is given the start and the test compares only the
    // distance from it, with no waiting.
    const FrontLimits::Clock::time_point start{};
    struct Case {
        Phase phase;
        std::size_t bodyBytes;
        bool crowded;
        std::chrono::milliseconds after;
    };
    const Case cases[] = {
        {Phase::Idle, 0, false, 5s},
        {Phase::Idle, 0, true, 500ms},
        {Phase::Head, 0, false, 8s},
        {Phase::Head, 0, true, 8s},
        {Phase::Body, 0, false, 8s},
        {Phase::Body, 3, false, 8s},                 // a byte now and then buys nothing
        {Phase::Body, 16 * 1024 * 100, false, 108s}, // a steady 16 KiB/s goes on
        {Phase::Lingering, 0, false, 3s},
        {Phase::Lingering, 16 * 1024 * 5, false, 8s},     // a refused body still coming is read away
        {Phase::Lingering, 16 * 1024 * 1000, false, 13s}, // up to a bound
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(
                      limits.deadline(c.phase, start, c.bodyBytes, c.crowded) - start),
                  c.after)
            << static_cast<int>(c.phase) << " " << c.bodyBytes;

    limits.connectionsPerAddress = 3;
    limits.maxConnections = 10;
    // The arguments are the connections already open, from the address and in all, before the new
    // one. With 2 of 3 and 9 of 10 there is room for one more, and reaching either bound refuses
    // it.
    EXPECT_FALSE(limits.refuses(2, 9));
    EXPECT_TRUE(limits.refuses(3, 5));
    EXPECT_TRUE(limits.refuses(0, 10));
    // Zero lifts the bound per address, so even 1000 from one address are let in while the total
    // is below its own bound.
    limits.connectionsPerAddress = 0;
    EXPECT_FALSE(limits.refuses(1000, 9));
}
