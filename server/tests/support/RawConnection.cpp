/*
 * Talks to the server over one blocking socket and leaves it to the test which bytes go out and
 * when. The constructor connects or leaves fd_ at -1, and the other methods check fd_ before they
 * use the socket. reply() gathers received bytes in pending_ and cuts whole replies off its front,
 * while closedWithin() reads past that buffer and drops what it gets, so replies have to be taken
 * before it is called.
 */
#include "RawConnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using Clock = std::chrono::steady_clock;

RawConnection::RawConnection(int port, const std::string& source) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    // The local port stays 0, so the system picks a free one and the test fixes only the source
    // address.
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(const std::string& bytes) {
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < bytes.size()) {
        // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to
        // a closed connection into an error instead of a SIGPIPE that would end the test program.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return fd_ >= 0;
}

std::optional<std::string> RawConnection::reply(std::chrono::milliseconds bound) {
    auto end = Clock::now() + bound;
    for (;;) {
        std::size_t head = pending_.find("\r\n\r\n");
        if (head != std::string::npos) {
            std::size_t length = 0;
            std::size_t at = pending_.find("Content-Length: ");
            if (at != std::string::npos && at < head) length = std::stoul(pending_.substr(at + 16));
            // With the blank line at 80 and a Content-Length of 5 the reply is whole at 80 + 4 + 5
            // = 89 bytes; later bytes stay in pending_ for the next call.
            if (pending_.size() >= head + 4 + length) {
                std::string one = pending_.substr(0, head + 4 + length);
                pending_.erase(0, one.size());
                return one;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (fd_ < 0 || left <= 0) return std::nullopt;
        pollfd wait{fd_, POLLIN, 0};
        if (::poll(&wait, 1, static_cast<int>(left)) <= 0) continue;
        char data[65536];
        ssize_t n = ::recv(fd_, data, sizeof data, 0);
        if (n <= 0) return std::nullopt;
        pending_.append(data, static_cast<std::size_t>(n));
    }
}

bool RawConnection::closedWithin(std::chrono::milliseconds bound, char trickle) {
    auto end = Clock::now() + bound;
    auto nextByte = Clock::now() + std::chrono::seconds(1);
    while (fd_ >= 0 && Clock::now() < end) {
        pollfd wait{fd_, POLLIN, 0};
        // Waits in slices of 100 ms, so that the loop comes back in time for the next trickle
        // byte.
        if (::poll(&wait, 1, 100) > 0) {
            char data[4096];
            ssize_t n = ::recv(fd_, data, sizeof data, 0);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return true;
        }
        if (trickle != '\0' && Clock::now() >= nextByte) {
            nextByte += std::chrono::seconds(1);
            if (::send(fd_, &trickle, 1, MSG_NOSIGNAL) < 0) return true;
        }
    }
    return false;
}
