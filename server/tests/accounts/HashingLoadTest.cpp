// Password hashing that requests without a login can start stays bounded: the hashing gate alone,
// and the real server under a thousand login attempts at once.
#include "ConnectionFlood.h"
#include "HashingGate.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
// Waits until the gate shows this many requests waiting; the other thread is on its way there.
void awaitWaiting(const HashingGate& gate, std::size_t count) {
    // Returns only on the exact count, so a caller must have just that many threads on their way
    // into the queue.
    while (gate.waiting() != count)
        std::this_thread::yield();
}

// A connection that sends one request and reads the whole reply (the server closes after it).
class RawRequest {
public:
    // Connects and sends at once but reads nothing, so a thread can have several requests open
    // before it takes the first reply. A failure is kept in problem_ for reply() to report, since
    // a constructor has no result to give.
    RawRequest(int port, const std::string& body) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            problem_ = std::string("connect: ") + strerror(errno);
            return;
        }
        // "Connection: close" is what lets reply() read until the end of the stream instead of
        // working out the length of the body.
        std::string request = "POST /scripts/data.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body;
        // Without MSG_NOSIGNAL a send to a connection the server has already closed would raise
        // SIGPIPE and end the whole test program. A send that takes only part of the request
        // counts as failed.
        sent_ = send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    }
    ~RawRequest() {
        if (fd_ >= 0) close(fd_);
    }
    // The status line and the body; empty when the connection failed.
    std::pair<std::string, std::string> reply() {
        // If the request was not sent the loop is skipped and got stays 0, so the problem noted in
        // the constructor is not overwritten. Otherwise recv gives 0 when the server closes and a
        // negative number on an error.
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        while (sent_ && (got = recv(fd_, buffer, sizeof buffer, 0)) > 0)
            text.append(buffer, std::size_t(got));
        if (got < 0) problem_ = std::string("recv: ") + strerror(errno);
        std::size_t lineEnd = text.find("\r\n");
        std::size_t bodyStart = text.find("\r\n\r\n");
        // Without a whole head the problem takes the place of the status line, so it matches none
        // of the expected statuses and shows up among the odd replies.
        if (lineEnd == std::string::npos || bodyStart == std::string::npos)
            return {problem_.empty() ? "no reply" : problem_, text};
        return {text.substr(0, lineEnd), text.substr(bodyStart + 4)};
    }

private:
    int fd_ = -1;
    bool sent_ = false;
    std::string problem_;
};

// Reads the highest resident memory the process has had so far, which Linux keeps in the VmHWM
// line. From "VmHWM:   20480 kB" the first six characters are cut, and stoll skips the blanks and
// stops before the unit, giving 20480. The result is -1 when the file or the line is not there.
long long peakResidentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
    return -1;
}
} // namespace

TEST(HashingGate, RunsItsSlotsQueuesUpToItsLimitAndRefusesBeyond) {
    // One slot and one place in the queue: the first pass runs, the second waits and a third is
    // refused.
    HashingGate gate(1, 1);
    HashingGate::Pass first = gate.enter();
    ASSERT_TRUE(first);
    std::atomic<bool> secondIn = false;
    std::thread second([&] {
        HashingGate::Pass pass = gate.enter();
        secondIn = bool(pass);
    });
    // The second thread must be in the queue before the next enter(). Otherwise that call could
    // take the waiting place itself and block for good, as this same thread holds the slot.
    awaitWaiting(gate, 1);
    EXPECT_FALSE(gate.enter()) << "the queue is full: refused at once";
    EXPECT_FALSE(secondIn);
    // Assigning an empty pass gives the held slot back, which is what wakes the waiting thread.
    first = HashingGate::Pass();
    // After the join secondIn has its final value, and the thread's own pass has gone with its
    // lambda, so no slot is in use.
    second.join();
    EXPECT_TRUE(secondIn) << "the waiting request got the freed slot";
    EXPECT_EQ(gate.running(), 0u);
    EXPECT_TRUE(gate.enter());
}

TEST(HashingGate, WorkOnIdleCapacityGetsOnlyAFreeSlotAndNeverQueues) {
    HashingGate gate(1, 2);
    HashingGate::Pass idle = gate.tryEnter();
    ASSERT_TRUE(idle) << "a free slot";
    // Comes back empty at once although the queue has two free places: tryEnter does not use them.
    EXPECT_FALSE(gate.tryEnter()) << "every slot busy";
    std::atomic<bool> batchIn = false;
    std::thread batch([&] {
        HashingGate::Pass pass = gate.enter();
        batchIn = bool(pass);
    });
    // The batch has to be queued before the slot is freed, or it would simply find a free slot and
    // show nothing about waiting.
    awaitWaiting(gate, 1);
    idle = HashingGate::Pass();
    batch.join();
    EXPECT_TRUE(batchIn) << "the waiting batch goes first";
    EXPECT_EQ(gate.running(), 0u);
    EXPECT_TRUE(gate.tryEnter());
}

TEST(HashingGate, SlotsBesideTheReservedOnesFollowTheFreeCoresWithinTheMemoryBound) {
    const std::size_t mb = 1024 * 1024;
    struct Case {
        // Zero stands for a machine whose number of cores is not known.
        unsigned cores;
        std::size_t reserved, memory, perHash, slots;
    } cases[] = {
        {15, 4, 512 * mb, 64 * mb, 8},                                // this machine: the memory bound
        {64, 4, 512 * mb, 64 * mb, 8}, {10, 4, 512 * mb, 64 * mb, 6}, // the free cores
        {4, 4, 512 * mb, 64 * mb, 1},  {0, 4, 512 * mb, 64 * mb, 1},  // unknown cores: one
        {15, 4, 100 * mb, 64 * mb, 1}, {15, 4, 512 * mb, 0, 1},
    };
    // The smaller of two bounds wins, and the result is at least one. With 10 cores and 4
    // reserved, 6 are free and the memory holds 512 / 64 = 8 hashes, so 6 slots. With 64 cores 60
    // are free, so the memory's 8 decides. 100 MB holds one hash, and a hash size of 0 gives one
    // slot as well.
    for (const Case& c : cases)
        EXPECT_EQ(HashingGate::slotsFor(c.cores, c.reserved, c.memory, c.perHash), c.slots)
            << c.cores << " cores, " << c.reserved << " reserved, " << c.memory / mb << " MB";
}

TEST(HashingLoad, AThousandLoginsAtOnceGetAnAnswerOrABusyRefusalAndStayUnder512MB) {
    ServerProcess server;
    constexpr int kThreads = 250;
    constexpr int kPerThread = 4; // every connection open before any reply is read
    std::atomic<int> answered = 0, busy = 0, limited = 0;
    std::mutex oddMutex;
    std::vector<std::string> odd;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            // Held by pointer because a request owns its socket: a copy made as the vector grows
            // would close the same descriptor twice.
            std::vector<std::unique_ptr<RawRequest>> requests;
            for (int i = 0; i < kPerThread; ++i)
                requests.push_back(std::make_unique<RawRequest>(
                    server.port(), "action=login&name=ukendt" + std::to_string(t * kPerThread + i) +
                                       "&password=forkert&email="));
            for (auto& request : requests) {
                auto [status, body] = request->reply();
                // The last argument turns exceptions off: a body that is not JSON gives a
                // discarded value, which is no object, so the reply ends up among the odd ones.
                nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
                // A reply without a "success" field is read as true here, so it does not pass for
                // a refusal.
                bool refused = reply.is_object() && reply.value("success", true) == false;
                std::string msg = refused ? reply.value("msg", std::string()) : std::string();
                if (refused && status == "HTTP/1.1 503 Service Unavailable")
                    ++busy;
                else if (refused && status == "HTTP/1.1 200 OK" && msg == "alert_login_usernotfound")
                    ++answered;
                else if (refused && status == "HTTP/1.1 200 OK" && msg == "alert_login_toomany")
                    ++limited;
                else {
                    // The counters are atomic, but the vector is shared by the threads and needs
                    // the lock.
                    std::lock_guard lock(oddMutex);
                    odd.push_back(status + " " + body);
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Read while the server is still running, since its entry under /proc goes away with the
    // process.
    long long peak = peakResidentKilobytes(server.pid());
    std::cout << "1000 logins: " << answered << " answered, " << busy << " busy (503), " << limited
              << " over the address limit; server peak " << peak / 1024 << " MB\n";
    // The message is only put together when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(odd.empty()) << odd.size() << " odd replies, first: " << odd.front();
    EXPECT_EQ(answered + busy + limited, kThreads * kPerThread);
    EXPECT_GT(answered, 0) << "some were hashed and answered";
    // A peak of -1, meaning it could not be read, would pass the upper bound below, so it is ruled
    // out first.
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak, 512 * 1024) << "kB";
    // The server is still there for the next request.
    EXPECT_EQ(server.action({{"action", "login"}, {"name", "x"}, {"password", "y"}})["success"], false);
}

TEST(HashingLoad, AThousandLoginsFromAThousandAddressesAreEachAnsweredNeverReset) {
    ServerProcess server;
    constexpr int kClients = 1000;
    FloodOutcome outcome = ConnectionFlood::run(
        server.port(), kClients,
        [](int i) { return ConnectionFlood::loginRequest("ukendt" + std::to_string(i), "forkert"); },
        std::chrono::seconds(60));
    // The busy replies are printed but not limited: being told to come back is an answer too,
    // while a reset or a silent close is not.
    std::cout << "1000 logins from 1000 addresses: " << outcome.replies << " replies (" << outcome.busy
              << " busy), " << outcome.resets << " reset, " << outcome.closedEarly << " closed early, "
              << outcome.timedOut << " timed out\n";
    EXPECT_EQ(outcome.resets, 0);
    EXPECT_EQ(outcome.closedEarly, 0);
    EXPECT_EQ(outcome.timedOut, 0);
    EXPECT_EQ(outcome.replies, kClients);
    EXPECT_EQ(outcome.jsonReplies, kClients) << outcome.firstOdd;
}
