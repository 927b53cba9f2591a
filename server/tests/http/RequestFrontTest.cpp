// The connection front on its own, with sockets handed to it as the listener hands them over.
#include "RequestFront.h"
#include "BufferedStream.h"
#include "OperatorLog.h"
#include "RawConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {
// A listening loopback socket whose connections the test accepts and gives to the front itself.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 16);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    // The next connection, once `bytes` of it have arrived.
    int take(std::size_t bytes) const {
        int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        for (int tries = 0; tries < 100 && waiting(fd) < bytes; ++tries) {
            pollfd wait{fd, POLLIN, 0};
            ::poll(&wait, 1, 50);
        }
        return fd;
    }

private:
    static std::size_t waiting(int fd) {
        char data[4096];
        ssize_t n = ::recv(fd, data, sizeof data, MSG_PEEK | MSG_DONTWAIT);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    int fd_ = -1;
    int port_ = 0;
};

RequestFront::Handlers answeringOk() {
    RequestFront::Handlers handlers;
    handlers.plan = [](const RequestHead&) { return BodyPlan{}; };
    handlers.admit = [](const RequestHead&, const std::string&) { return std::optional<nlohmann::json>(); };
    handlers.serve = [](BufferedStream& stream, bool) {
        static const char kReply[] = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok";
        stream.write(kReply, sizeof kReply - 1);
        stream.flush();
        return false;
    };
    return handlers;
}
} // namespace

TEST(RequestFront, ARequestAlreadyWaitingIsServedHoweverLateTheFrontTakesItUp) {
    // No idle time at all: a connection the front takes up after its idle deadline, as under a
    // flood of connections, with its request already waiting unread.
    FrontLimits limits;
    limits.idleTime = 0ms;
    limits.crowdedIdleTime = 0ms;
    std::ostringstream logText;
    OperatorLog log(logText);
    std::string spool = (std::filesystem::temp_directory_path() / "vidora-front-spool").string();
    RequestFront front(limits, 2, 100, spool, log, answeringOk());
    front.start();
    Listener listener;

    RawConnection waiting(listener.port());
    const std::string request = "GET / HTTP/1.1\r\nHost: t\r\n\r\n";
    ASSERT_TRUE(waiting.send(request));
    front.adopt(listener.take(request.size()));
    std::optional<std::string> reply = waiting.reply(5s);
    ASSERT_TRUE(reply) << "closed or reset without a reply";
    EXPECT_EQ(reply->substr(0, 12), "HTTP/1.1 200");

    // A connection that sends nothing is still closed at its idle deadline.
    RawConnection silent(listener.port());
    front.adopt(listener.take(0));
    EXPECT_TRUE(silent.closedWithin(5s));
    front.stop();
    std::filesystem::remove_all(spool);
}
