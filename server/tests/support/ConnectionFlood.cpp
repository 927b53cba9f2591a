/*
 * Opens the connections one after another from a single thread, sends one request on each, then
 * collects the replies with poll until the sockets are finished or the time is up. Each client
 * ends in exactly one of replies, resets, closedEarly and timedOut, so these add up to the number
 * of clients. The busy and jsonReplies counts are parts of replies.
 */
#include "ConnectionFlood.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

// Once done is set the client has been counted, and neither the poll loop nor the final pass
// counts it again.
struct Client {
    int fd = -1;
    std::string received;
    bool done = false;
};

// Whether `text` holds a whole reply: its head and a body of its Content-Length.
bool wholeReply(const std::string& text) {
    std::size_t head = text.find("\r\n\r\n");
    if (head == std::string::npos) return false;
    std::size_t at = text.find("Content-Length: ");
    // The 16 is the length of "Content-Length: ". A match beyond the head belongs to the body and
    // is ignored, which leaves length 0. With the head ending at 40 and a length of 10, 40 + 4 +
    // 10 = 54 bytes are needed.
    std::size_t length = at != std::string::npos && at < head ? std::stoul(text.substr(at + 16)) : 0;
    return text.size() >= head + 4 + length;
}

// Expects a reply that wholeReply accepted. In "HTTP/1.1 503" the status starts at index 9.
void count(const std::string& reply, FloodOutcome& outcome) {
    ++outcome.replies;
    if (reply.compare(9, 3, "503") == 0) ++outcome.busy;
    nlohmann::json body = nlohmann::json::parse(reply.substr(reply.find("\r\n\r\n") + 4), nullptr, false);
    if (body.is_object() && body.contains("success") && body["success"].is_boolean())
        ++outcome.jsonReplies;
    else if (outcome.firstOdd.empty())
        outcome.firstOdd = reply;
}

int openClient(int port, int i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, ConnectionFlood::sourceAddress(i).c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                    ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
} // namespace

std::string ConnectionFlood::sourceAddress(int i) {
    return "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
}

// Name and password go into the body as they are, so they must hold only characters that need no
// form encoding.
std::string ConnectionFlood::loginRequest(const std::string& name, const std::string& password) {
    std::string body = "action=login&name=" + name + "&password=" + password + "&email=";
    return "POST /scripts/data.php HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

FloodOutcome ConnectionFlood::run(int port, int clients, const std::function<std::string(int)>& request,
                                  std::chrono::milliseconds bound) {
    FloodOutcome outcome;
    std::vector<Client> all(static_cast<std::size_t>(clients));
    for (int i = 0; i < clients; ++i) {
        Client& client = all[static_cast<std::size_t>(i)];
        client.fd = openClient(port, i);
        std::string bytes = request(i);
        // A send that takes only part of the bytes is counted as a reset too; the rest is not
        // retried.
        if (client.fd < 0 || ::send(client.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
                                 static_cast<ssize_t>(bytes.size())) {
            ++outcome.resets;
            client.done = true;
        }
    }
    // The bound starts after the last request is sent, so the time spent connecting is not part of
    // it.
    auto end = Clock::now() + bound;
    for (;;) {
        std::vector<pollfd> waits;
        std::vector<Client*> waiting;
        for (Client& client : all)
            if (!client.done) {
                waits.push_back({client.fd, POLLIN, 0});
                waiting.push_back(&client);
            }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (waits.empty() || left <= 0) break;
        // A timeout or an interrupted wait goes back to the top, where the time left is checked
        // again.
        if (::poll(waits.data(), waits.size(), static_cast<int>(left)) <= 0) continue;
        for (std::size_t k = 0; k < waits.size(); ++k) {
            if (waits[k].revents == 0) continue;
            Client& client = *waiting[k];
            char data[16384];
            ssize_t n = ::recv(client.fd, data, sizeof data, 0);
            if (n > 0) {
                client.received.append(data, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            client.done = true;
            // The reply is judged before the kind of close, so a reset after a whole reply still
            // counts as a reply.
            if (wholeReply(client.received))
                count(client.received, outcome);
            else if (n < 0)
                ++outcome.resets;
            else
                ++outcome.closedEarly;
        }
    }
    // A whole reply on a connection that the server left open until the bound is still a reply.
    for (Client& client : all) {
        if (!client.done) {
            if (wholeReply(client.received))
                count(client.received, outcome);
            else
                ++outcome.timedOut;
        }
        if (client.fd >= 0) ::close(client.fd);
    }
    return outcome;
}
