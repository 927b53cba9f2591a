/*
 * Presents a request that was already received as one readable sequence, and gathers the reply
 * into larger sends on the socket. Reading moves offset_ through the head first and then the body,
 * which lies in body_ or, when spoolFd_ is not negative, in that descriptor. Small writes collect
 * in pending_ until one no longer fits or flush is called; both then go through sendWithPending,
 * which sends the held bytes ahead of the new ones.
 */
#include "BufferedStream.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

BufferedStream::BufferedStream(int socket, std::string head, std::string body, int spoolFd,
                               std::size_t spoolBytes, std::string address, int port, int writeTimeoutMs)
    : socket_(socket), head_(std::move(head)), body_(std::move(body)), spoolFd_(spoolFd),
      spoolBytes_(spoolBytes), address_(std::move(address)), port_(port), writeTimeoutMs_(writeTimeoutMs) {}

bool BufferedStream::is_readable() const {
    return offset_ < head_.size() + bodyBytes();
}

bool BufferedStream::is_writable() const {
    pollfd wait{socket_, POLLOUT, 0};
    // poll reports errors and hang-ups even when not asked for, so a positive result alone does
    // not mean there is room. A timeout gives 0 and counts as not writable.
    return ::poll(&wait, 1, writeTimeoutMs_) > 0 && !(wait.revents & (POLLERR | POLLHUP | POLLNVAL));
}

ssize_t BufferedStream::read(char* ptr, size_t size) {
    // One call does not cross from head to body: with a head of 100 bytes, a read of 4096 returns
    // 100 and the next call starts the body at 0. Callers must accept short reads.
    if (offset_ < head_.size()) {
        std::size_t n = std::min(size, head_.size() - offset_);
        std::memcpy(ptr, head_.data() + offset_, n);
        offset_ += n;
        return static_cast<ssize_t>(n);
    }
    std::size_t at = offset_ - head_.size();
    if (at >= bodyBytes()) return 0;
    std::size_t n = std::min(size, bodyBytes() - at);
    if (spoolFd_ >= 0) {
        // pread takes its position from the argument and leaves the descriptor's own offset alone.
        ssize_t got = ::pread(spoolFd_, ptr, n, static_cast<off_t>(at));
        // The body still has bytes to give at this point, so an early end of the spool is reported
        // as an error, not as the end of the request.
        if (got <= 0) return -1;
        n = static_cast<std::size_t>(got);
    } else {
        std::memcpy(ptr, body_.data() + at, n);
    }
    offset_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t BufferedStream::write(const char* ptr, size_t size) {
    if (pending_.size() + size <= kGatherBytes) {
        pending_.append(ptr, size);
        // Reports success for bytes that are only held; a failure to send them shows at a later
        // write or flush.
        return static_cast<ssize_t>(size);
    }
    return sendWithPending(ptr, size) ? static_cast<ssize_t>(size) : -1;
}

bool BufferedStream::flush() {
    return sendWithPending(nullptr, 0);
}

bool BufferedStream::sendWithPending(const char* data, std::size_t size) {
    const std::size_t held = pending_.size();
    const std::size_t total = held + size;
    // Counts across both pieces as if they were one. With 100 bytes held, 500 new and 250 sent,
    // the held piece is done and the new one goes on at 150 with 350 left.
    std::size_t sent = 0;
    while (sent < total) {
        iovec pieces[2];
        int count = 0;
        if (sent < held) pieces[count++] = {pending_.data() + sent, held - sent};
        std::size_t at = sent > held ? sent - held : 0;
        if (at < size) pieces[count++] = {const_cast<char*>(data + at), size - at};
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = static_cast<std::size_t>(count);
        // MSG_NOSIGNAL turns a write to a closed connection into an error return, where SIGPIPE
        // would end the process by default.
        ssize_t n = ::sendmsg(socket_, &message, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The socket is non-blocking: wait for room, as long as the write timeout allows.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && is_writable()) continue;
        // The held bytes are dropped on failure too, since part of them may already be out and
        // sending them again would repeat data.
        pending_.clear();
        return false;
    }
    pending_.clear();
    return true;
}

void BufferedStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    ip = address_;
    port = port_;
}

void BufferedStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ip.clear();
    port = 0;
    // On failure the caller gets an empty address and port 0, as it does for a socket that is
    // neither IPv4 nor IPv6.
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        auto& in = reinterpret_cast<sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    ip = text;
}
