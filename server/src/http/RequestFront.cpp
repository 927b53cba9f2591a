/*
 * Reads HTTP requests from many sockets on one epoll thread and has a worker pool serve the
 * complete ones. A socket enters through adopt(), is read by readable() and moved by advance()
 * through the phases Idle, Head and Body; an upload with a body first needs a worker's admission,
 * then goes to a spool file. Workers get copies and report through finish(), so the connections
 * belong to the loop thread and only the lists guarded by inbox_ cross threads. While a connection
 * is marked working, the loop neither reads nor closes it. A refused one lingers before it closes.
 */
#include "RequestFront.h"

#include "ActionReply.h"
#include "BufferedStream.h"
#include "OperatorLog.h"
#include "SecurityHeaders.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

using nlohmann::json;

namespace {
const char* reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// Built by hand, since a refusal goes out before the HTTP library has seen the request. It
// announces the close that refuse() then begins.
std::string replyBytes(int status, const json& reply) {
    std::string body = reply.dump();
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) +
                       "\r\nContent-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n";
    // As on every reply of the web version: the front answers before it knows whose path it was.
    text += std::string("Content-Security-Policy: ") + SecurityHeaders::kContentSecurityPolicy +
            "\r\nX-Content-Type-Options: nosniff\r\n";
    if (status == 503) text += "Retry-After: 2\r\n";
    text += "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return text;
}

// Leaves an empty address and port 0 when the peer cannot be read or is of another address family.
void peer(int fd, std::string& address, int& port) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    address.clear();
    port = 0;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (storage.ss_family == AF_INET) {
        auto& in = reinterpret_cast<sockaddr_in&>(storage);
        ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (storage.ss_family == AF_INET6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        ::inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    address = text;
}

// MSG_PEEK leaves the byte in the socket for the next recv. A closed connection gives 0 and an
// empty one an error, so both count as nothing waiting.
bool bytesWaiting(int fd) {
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// A large body leaves pages the allocator keeps for itself; give them back to the system.
constexpr std::size_t kTrimAfterBytes = 256 * 1024;
// How long a worker waits for the next request of the connection it just answered.
constexpr int kFollowMs = 2;
} // namespace

// Used by the loop thread, and by stop() once that thread has ended. Jobs take copies of what they
// need, so no lock guards it.
struct RequestFront::Connection {
    int fd = -1;
    std::string address; // the peer's
    int port = 0;
    bool proxy = false; // a trusted proxy: its requests name their clients
    std::string client; // of the request being read: the peer's address or the one its proxy names
    FrontLimits::Phase phase = FrontLimits::Phase::Idle;
    bool working = false; // a worker has it: its admission or its request
    // Whether the socket is registered with epoll_; watch() keeps the two in step.
    bool watched = false;
    // When the current phase began; expire() works out the deadline from it.
    Clock::time_point since = Clock::now();
    std::string buffer; // received and not handed over: a head, a form body, what follows them
    // Set once the headers are parsed, kept through the worker's job and cleared on the return to
    // Idle.
    std::optional<RequestHead> head;
    // Where the body starts in buffer; 0 again once the request is handed to a worker.
    std::size_t headBytes = 0;
    BodyPlan plan;
    bool answeredContinue = false;
    // Owned from beginBody() until dispatchRequest() passes it to the worker, or refuse() or
    // close() closes it; -1 otherwise.
    int spoolFd = -1;
    std::size_t spooled = 0;
    std::size_t drained = 0; // of a refused body, read away
    // Requests answered on this connection, counted against keepAliveMax_.
    std::size_t served = 0;
};

RequestFront::RequestFront(FrontLimits limits, std::size_t workers, std::size_t keepAliveMax,
                           std::string spoolDir, OperatorLog& log, Handlers handlers)
    : limits_(limits), workerCount_(workers), keepAliveMax_(keepAliveMax), spoolDir_(std::move(spoolDir)),
      log_(log), handlers_(std::move(handlers)) {
    // A failure is not reported here; without the directory openSpool() returns -1 and the upload
    // is answered with 503.
    std::error_code ec;
    std::filesystem::create_directories(spoolDir_, ec);
}

RequestFront::~RequestFront() {
    stop();
}

void RequestFront::start() {
    if (started_) return;
    started_ = true;
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    // The pool must exist before the loop thread, which may enqueue a job in its first round.
    workers_ = std::make_unique<httplib::ThreadPool>(workerCount_);
    thread_ = std::thread([this] { loop(); });
}

void RequestFront::stop() {
    std::lock_guard once(stopMutex_); // a second caller returns once the front is down
    if (!started_ || stopping_.exchange(true)) return;
    std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(wake_, &one, sizeof one);
    // The loop is joined before the pool shuts down because it is the one that enqueues jobs.
    // Workers still finishing write to wake_, so the descriptors are closed only after them.
    thread_.join();
    workers_->shutdown(); // the requests under way are answered
    for (auto& [fd, connection] : connections_) {
        if (connection->spoolFd >= 0) ::close(connection->spoolFd);
        ::close(fd);
    }
    connections_.clear();
    // Catches sockets queued after the loop's last round. adopt() tests stopping_ under this same
    // lock, so a later one is closed there and none stays open.
    std::lock_guard lock(inbox_);
    for (int fd : adopted_)
        ::close(fd);
    adopted_.clear();
    ::close(epoll_);
    ::close(wake_);
}

// Takes ownership of the socket: it is queued for the loop thread, or closed here when the front
// is not running.
void RequestFront::adopt(int socket) {
    {
        std::lock_guard lock(inbox_);
        if (stopping_ || !started_) {
            ::close(socket);
            return;
        }
        adopted_.push_back(socket);
    }
    // Ends the loop's epoll_wait at once instead of at its 100 ms timeout.
    std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(wake_, &one, sizeof one);
}

// Runs on a worker. Each dispatched job must end here, or its connection stays marked as working
// and is neither read nor expired again.
void RequestFront::finish(Finished finished) {
    {
        std::lock_guard lock(inbox_);
        finished_.push_back(std::move(finished));
    }
    std::uint64_t one = 1;
    [[maybe_unused]] auto ignored = ::write(wake_, &one, sizeof one);
}

bool RequestFront::crowded() const {
    // With the default limit of 4096 this means 2049 connections or more, or as many jobs as
    // workers; idle connections then get 500 ms instead of 5 s.
    return connections_.size() > limits_.maxConnections / 2 || jobs_.load() >= workerCount_;
}

void RequestFront::loop() {
    epoll_event events[256];
    while (!stopping_) {
        // The timeout lets expire() run about ten times a second on a quiet front. When the wait
        // is interrupted, count is -1 and no event is handled.
        int count = ::epoll_wait(epoll_, events, 256, 100);
        for (int i = 0; i < count; ++i) {
            int fd = events[i].data.fd;
            if (fd == wake_) {
                std::uint64_t value;
                // Reading resets the counter; epoll would otherwise report wake_ again in every
                // round. The descriptor does not block, so a read with nothing left ends this
                // loop.
                while (::read(wake_, &value, sizeof value) > 0) {
                }
                continue;
            }
            auto found = connections_.find(fd);
            if (found != connections_.end() && !found->second->working) readable(*found->second);
        }
        // New sockets join only after the whole batch: the system may reuse the number of a
        // descriptor closed above, and an old event must not reach its new owner.
        takeAdopted();
        takeFinished();
        expire();
    }
}

void RequestFront::takeAdopted() {
    std::vector<int> sockets;
    {
        std::lock_guard lock(inbox_);
        // Swapped out under the lock, so a thread calling adopt() does not wait for the work
        // below.
        sockets.swap(adopted_);
    }
    for (int fd : sockets) {
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        peer(fd, connection->address, connection->port);
        connection->client = connection->address;
        connection->proxy = limits_.proxies.trusts(connection->address);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        bool refused = false;
        if (connection->proxy) {
            // A proxy counts against the total only; close() leaves it out of perAddress_ in the
            // same way.
            refused = limits_.refuses(0, connections_.size());
        } else {
            std::size_t& fromAddress = perAddress_[connection->address];
            refused = limits_.refuses(fromAddress, connections_.size());
            // Counted even when refused, because close() takes one off for each connection that is
            // not a proxy's. With the default of 128, the 129th finds 128 held and is refused.
            ++fromAddress;
        }
        // The object is on the heap, so this reference outlives the move of its pointer into the
        // map.
        Connection& added = *connection;
        connections_.emplace(fd, std::move(connection));
        watch(added, true);
        if (refused) {
            if (handlers_.refused) handlers_.refused(nullptr, added.address, 503, "too many connections");
            refuse(added, 503, ActionReply::busy());
        }
    }
}

// Brings the workers' results back to the loop thread: an admitted upload goes on to its body, an
// answered connection returns to Idle or is closed.
void RequestFront::takeFinished() {
    std::vector<Finished> done;
    {
        std::lock_guard lock(inbox_);
        done.swap(finished_);
    }
    for (Finished& finished : done) {
        auto found = connections_.find(finished.fd);
        if (found == connections_.end()) continue;
        Connection& connection = *found->second;
        connection.working = false;
        if (finished.admission) {
            if (finished.refusal) {
                // Only a busy refusal is an HTTP failure; the others travel as 200 with the error
                // in the JSON.
                int status = ActionReply::isBusy(*finished.refusal) ? 503 : 200;
                if (handlers_.refused)
                    handlers_.refused(&*connection.head, connection.client, status,
                                      finished.refusal->value("error", std::string()));
                refuse(connection, status, *finished.refusal);
                continue;
            }
            // During admission the socket was unwatched, so further body bytes waited in it; those
            // that came with the headers are still in buffer.
            watch(connection, true);
            if (beginBody(connection)) advance(connection);
            continue;
        }
        connection.served += finished.served;
        if (!finished.keep || stopping_) {
            close(finished.fd);
            continue;
        }
        connection.phase = FrontLimits::Phase::Idle;
        connection.since = Clock::now();
        connection.head.reset();
        // There are bytes in `received` only when serveFollowing() ran, which needs an empty
        // buffer, so appending keeps the client's order.
        connection.buffer += finished.received;
        watch(connection, true);
        advance(connection); // a request sent right behind the last one is waiting already
    }
}

void RequestFront::expire() {
    auto now = Clock::now();
    bool busy = crowded();
    // Gathered first and closed after the walk, since close() erases from connections_.
    std::vector<int> late;
    for (auto& [fd, connection] : connections_) {
        if (connection->working) continue;
        // How much of the body has come, wherever the phase keeps it; the min stops the
        // subtraction from wrapping below zero. With the default limits, 163840 bytes buy 10 s on
        // top of the 8 s of grace.
        std::size_t bytes =
            connection->phase == FrontLimits::Phase::Lingering ? connection->drained
            : connection->plan.kind == BodyPlan::Kind::Upload
                ? connection->spooled
                : connection->buffer.size() - std::min(connection->buffer.size(), connection->headBytes);
        if (now < limits_.deadline(connection->phase, connection->since, bytes, busy)) continue;
        // Bytes waiting unread mean the front was late, not the client (a flood of connections
        // keeps it busy): they are read next round. Closing now would lose the request and reset
        // the connection, which the client sees as a failure without a reply.
        if (connection->phase != FrontLimits::Phase::Lingering && bytesWaiting(fd)) continue;
        late.push_back(fd);
        if (connection->phase == FrontLimits::Phase::Head)
            log_.info(connection->address + ": closed, the request's headers did not come in time");
        else if (connection->phase == FrontLimits::Phase::Body)
            log_.info(connection->client + ": closed, the request's body came too slowly");
    }
    for (int fd : late)
        close(fd);
}

// One recv for each event: epoll is level-triggered and reports again what is left, so a fast
// sender cannot hold up the others.
void RequestFront::readable(Connection& connection) {
    char data[64 * 1024];
    ssize_t n = ::recv(connection.fd, data, sizeof data, 0);
    // 0 is the client's orderly close; the errors excepted here mean only that nothing could be
    // read just now.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        // Destroys the connection, so the reference must not be used after this.
        close(connection.fd);
        return;
    }
    if (n < 0) return;
    std::size_t length = static_cast<std::size_t>(n);
    if (connection.phase == FrontLimits::Phase::Lingering) { // a refused body, read away
        connection.drained += length;
        return;
    }
    // The first byte starts the clock for the headers; later ones do not restart it, so sending
    // slowly gains no time.
    if (connection.phase == FrontLimits::Phase::Idle) {
        connection.phase = FrontLimits::Phase::Head;
        connection.since = Clock::now();
    }
    std::size_t taken = 0;
    if (connection.phase == FrontLimits::Phase::Body && connection.spoolFd >= 0) {
        // Only the body goes to the spool. With 100000 bytes declared and 60000 spooled, a read of
        // 65536 gives 40000 to the file and leaves 25536 in buffer as the start of the next
        // request.
        taken = std::min(length, connection.head->contentLength - connection.spooled);
        if (!spool(connection, data, taken)) return;
    }
    connection.buffer.append(data + taken, length - taken);
    advance(connection);
}

// Moves a connection as far as its buffered bytes allow. It starts at most one job, since
// dispatching marks the connection as working; takeFinished() calls it again for what is left.
void RequestFront::advance(Connection& connection) {
    using Phase = FrontLimits::Phase;
    if (connection.working || connection.phase == Phase::Lingering) return;
    if (connection.phase == Phase::Idle || connection.phase == Phase::Head) {
        if (connection.buffer.empty()) return;
        if (connection.phase == Phase::Idle) {
            connection.phase = Phase::Head;
            connection.since = Clock::now();
        }
        // The limit is on the headers alone: once their end is known, body bytes behind them do
        // not count. With the default and no end in sight, 65536 buffered bytes still wait for
        // more and 65537 are refused.
        std::size_t end = RequestHead::end(connection.buffer);
        if (end == std::string::npos ? connection.buffer.size() > limits_.maxHeadBytes
                                     : end > limits_.maxHeadBytes) {
            if (handlers_.refused)
                handlers_.refused(nullptr, connection.address, 431, "request headers too large");
            refuse(connection, 431, ActionReply::failure("request headers too large"));
            return;
        }
        if (end == std::string::npos) return;
        connection.head = RequestHead::parse(std::string_view(connection.buffer).substr(0, end));
        if (!connection.head) {
            if (handlers_.refused) handlers_.refused(nullptr, connection.address, 400, "malformed request");
            refuse(connection, 400, ActionReply::failure("malformed request"));
            return;
        }
        // Only parsed headers can name a proxy's client, so the refusals above give the peer's
        // address.
        connection.client = clientOf(connection.address, *connection.head);
        connection.headBytes = end;
        connection.answeredContinue = false;
        connection.spooled = 0;
        // The end of a body is found by its declared length alone, which a chunked body lacks.
        if (connection.head->chunked) {
            if (handlers_.refused)
                handlers_.refused(&*connection.head, connection.client, 411, "a body needs a Content-Length");
            refuse(connection, 411, ActionReply::failure("a body needs a Content-Length"));
            return;
        }
        connection.plan = handlers_.plan(*connection.head);
        if (connection.plan.kind == BodyPlan::Kind::Refused) {
            if (handlers_.refused)
                handlers_.refused(&*connection.head, connection.client, connection.plan.status,
                                  connection.plan.error);
            refuse(connection, connection.plan.status, ActionReply::failure(connection.plan.error));
            return;
        }
        // The phase stays Head during admission, but no deadline runs while a worker has the
        // connection. An upload without a body needs neither admission nor a spool file.
        if (connection.plan.kind == BodyPlan::Kind::Upload && connection.head->contentLength > 0) {
            dispatchAdmission(connection);
            return;
        }
        if (!beginBody(connection)) return;
    }
    // With 400 bytes of headers and a form of 100, 500 buffered bytes are enough; more belong to
    // the next request.
    bool complete = connection.spoolFd >= 0
                        ? connection.spooled == connection.head->contentLength
                        : connection.buffer.size() >= connection.headBytes + connection.head->contentLength;
    if (complete) dispatchRequest(connection);
}

// Starts the body's clock and, for an upload, its spool file. False means the connection was
// refused already and the caller must leave it alone.
bool RequestFront::beginBody(Connection& connection) {
    connection.phase = FrontLimits::Phase::Body;
    connection.since = Clock::now();
    const RequestHead& head = *connection.head;
    if (connection.plan.kind == BodyPlan::Kind::Upload && head.contentLength > 0) {
        connection.spoolFd = openSpool();
        if (connection.spoolFd < 0) {
            log_.error(connection.client + ": no spool file for an upload: " + std::strerror(errno));
            refuse(connection, 503, ActionReply::busy());
            return false;
        }
        // What came with the head goes to the spool; what is beyond the body stays.
        std::size_t ready = std::min(connection.buffer.size() - connection.headBytes, head.contentLength);
        // Must come before the erase, as it reads from the buffer itself. After a failure refuse()
        // has emptied the buffer, and erasing at headBytes would throw.
        if (!spool(connection, connection.buffer.data() + connection.headBytes, ready)) return false;
        connection.buffer.erase(connection.headBytes, ready);
    }
    bool bodyMissing = connection.plan.kind == BodyPlan::Kind::Upload
                           ? connection.spooled < head.contentLength
                           : connection.buffer.size() < connection.headBytes + head.contentLength;
    // The client may hold its body back until it gets this line; once the whole body is here,
    // there is nothing to ask for.
    if (head.expectsContinue && bodyMissing) {
        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
        ::send(connection.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
        connection.answeredContinue = true;
    }
    return true;
}

bool RequestFront::spool(Connection& connection, const char* data, std::size_t size) {
    // None of the body came with the headers.
    if (size == 0) return true;
    ssize_t written = ::write(connection.spoolFd, data, size);
    if (written == static_cast<ssize_t>(size)) {
        connection.spooled += size;
        return true;
    }
    // A short write is a full disk too. The rest of the body is read away after the refusal, so
    // that the client, still sending, reads it instead of a reset connection.
    bool full = written >= 0 || errno == ENOSPC || errno == EDQUOT;
    log_.error(connection.client + ": an upload could not be spooled: " +
               (written >= 0 ? "the disk is full" : std::strerror(errno)));
    int status = full ? 200 : 503;
    json reply = full ? ActionReply::storageFailure(true) : ActionReply::busy();
    if (handlers_.refused)
        handlers_.refused(&*connection.head, connection.client, status, reply.value("error", std::string()));
    refuse(connection, status, reply);
    return false;
}

// The check runs on a worker because the loop thread would stand still for all connections
// meanwhile.
void RequestFront::dispatchAdmission(Connection& connection) {
    connection.working = true;
    watch(connection, false);
    int fd = connection.fd;
    RequestHead head = *connection.head;
    std::string address = connection.client;
    ++jobs_;
    workers_->enqueue([this, fd, head = std::move(head), address = std::move(address)] {
        Finished finished;
        finished.fd = fd;
        finished.admission = true;
        // An exception becomes a refusal, so that a result is posted in either case.
        try {
            finished.refusal = handlers_.admit(head, address);
        } catch (const std::exception& error) {
            log_.error(std::string("internal error before an upload: ") + error.what());
            finished.refusal = ActionReply::failure("internal server error");
        }
        // Lowered before the result is posted, so the loop does not count this job as running when
        // it takes the result.
        --jobs_;
        finish(std::move(finished));
    });
}

// Hands one whole request to a worker and leaves only the bytes of later requests in buffer.
void RequestFront::dispatchRequest(Connection& connection) {
    connection.working = true;
    // Level-triggered epoll would otherwise wake the loop again and again for bytes it leaves to
    // the worker.
    watch(connection, false);
    std::string_view received(connection.buffer);
    std::string head(received.substr(0, connection.headBytes));
    // The 100 reply is sent already; with the header left in, the library would answer it again.
    if (connection.answeredContinue) head = RequestHead::without(head, "Expect");
    std::string body;
    std::size_t consumed = connection.headBytes;
    if (connection.spoolFd < 0) {
        body = std::string(received.substr(connection.headBytes, connection.head->contentLength));
        consumed += connection.head->contentLength;
    }
    connection.buffer.erase(0, consumed);
    // Swapping with a new string frees the memory, which erase() would keep for an idle
    // connection.
    if (connection.buffer.empty()) std::string().swap(connection.buffer);
    int spool = connection.spoolFd;
    std::size_t spooled = connection.spooled;
    // The worker closes the file from here on; a number kept here would be closed a second time.
    connection.spoolFd = -1;
    connection.spooled = 0;
    connection.headBytes = 0;
    // With a maximum of 100, the request that finds 99 served is the last.
    bool closeAfter = connection.served + 1 >= keepAliveMax_ || stopping_;
    auto stream = std::make_shared<BufferedStream>(connection.fd, std::move(head), std::move(body), spool,
                                                   spooled, connection.client, connection.port, 30000);
    int fd = connection.fd;
    // Bytes of a next request already here come before anything on the socket: the front reads on.
    bool follow = connection.buffer.empty();
    std::size_t served = connection.served;
    ++jobs_;
    // A std::function must be copyable; through the shared pointer, copying the job does not copy
    // the body.
    workers_->enqueue([this, fd, stream, spool, closeAfter, follow, served, address = connection.address,
                       port = connection.port]() mutable {
        Finished finished;
        finished.fd = fd;
        finished.keep = handlers_.serve(*stream, closeAfter) && !closeAfter;
        bool large = stream->bodyBytes() >= kTrimAfterBytes;
        if (spool >= 0) ::close(spool);
        // The body's memory must be freed first, or the trim could not give it back.
        stream.reset();
        if (large) ::malloc_trim(0);
        if (follow)
            while (finished.keep && serveFollowing(fd, address, port, served + finished.served, finished)) {
            }
        --jobs_;
        finish(std::move(finished));
    });
}

// A kept-alive client often sends its next request as soon as it has read the reply. While the
// workers are not running short, that request is waited for a moment and served here, without
// the trips through the front and back (a wake-up each). Anything else (a body, a part of a
// request, several requests, a malformed one) goes back to the front and its rules and deadlines
// with the bytes read, so a slow client still holds no worker beyond that moment.
bool RequestFront::serveFollowing(int fd, const std::string& address, int port, std::size_t servedBefore,
                                  Finished& finished) {
    // `address` is the peer's: each request of a proxy's connection may come from another client.
    if (stopping_ || jobs_.load() * 2 > workerCount_ || servedBefore >= keepAliveMax_) return false;
    pollfd wait{fd, POLLIN, 0};
    if (::poll(&wait, 1, kFollowMs) <= 0) return false;
    char data[16 * 1024];
    ssize_t n = ::recv(fd, data, sizeof data, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return false;
    if (n <= 0) {
        finished.keep = false; // closed or failed: the front closes it
        return false;
    }
    std::string_view bytes(data, static_cast<std::size_t>(n));
    std::size_t end = RequestHead::end(bytes);
    std::optional<RequestHead> head;
    // The read must end exactly where the headers do, so a part of a request, or anything behind
    // one, leaves `head` empty.
    if (end == bytes.size() && end <= limits_.maxHeadBytes) head = RequestHead::parse(bytes);
    if (!head || head->chunked || head->contentLength != 0 || head->expectsContinue ||
        handlers_.plan(*head).kind != BodyPlan::Kind::Form) {
        // These bytes are off the socket already and would be lost if they did not travel back.
        finished.received.assign(bytes);
        return false;
    }
    bool closeAfter = servedBefore + 1 >= keepAliveMax_ || stopping_;
    BufferedStream stream(fd, std::string(bytes), std::string(), -1, 0, clientOf(address, *head), port,
                          30000);
    finished.keep = handlers_.serve(stream, closeAfter) && !closeAfter;
    ++finished.served;
    return finished.keep;
}

// The connection stays in the map until the client closes or the deadline passes, so callers stop
// working on the request and close nothing themselves.
void RequestFront::refuse(Connection& connection, int status, const json& reply) {
    std::string bytes = replyBytes(status, reply);
    // A fresh reply on a socket that is not busy writing fits its send buffer.
    ::send(connection.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::shutdown(connection.fd, SHUT_WR);
    // The body still on its way is read and dropped for a moment, so that the client, still
    // sending, sees the reply rather than a reset connection.
    connection.phase = FrontLimits::Phase::Lingering;
    connection.since = Clock::now();
    connection.drained = 0;
    std::string().swap(connection.buffer);
    if (connection.spoolFd >= 0) ::close(connection.spoolFd);
    connection.spoolFd = -1;
    connection.working = false;
    // After an admission the socket is still unwatched; without this the client's close would go
    // unseen.
    watch(connection, true);
}

void RequestFront::close(int fd) {
    auto found = connections_.find(fd);
    if (found == connections_.end()) return;
    Connection& connection = *found->second;
    watch(connection, false);
    if (connection.spoolFd >= 0) ::close(connection.spoolFd);
    auto count = connection.proxy ? perAddress_.end() : perAddress_.find(connection.address);
    // An address goes with its last connection, so the map holds only those that have one.
    if (count != perAddress_.end() && --count->second == 0) perAddress_.erase(count);
    ::close(fd);
    connections_.erase(found);
}

std::string RequestFront::clientOf(const std::string& peer, const RequestHead& head) const {
    // Any client can write these headers, so they count only where proxies are configured.
    if (limits_.proxies.empty()) return peer;
    // Repeated header lines form one list: "a" and "b, c" join to "a,b, c".
    std::string forwardedFor;
    auto [first, last] = head.headers.equal_range("X-Forwarded-For");
    for (auto line = first; line != last; ++line)
        forwardedFor += (forwardedFor.empty() ? "" : ",") + line->second;
    return limits_.proxies.clientOf(peer, forwardedFor, head.header("X-Real-IP"));
}

void RequestFront::watch(Connection& connection, bool on) {
    // Callers may ask for the state already held; a second add or delete would fail.
    if (connection.watched == on) return;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = connection.fd;
    ::epoll_ctl(epoll_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, connection.fd, &event);
    connection.watched = on;
}

int RequestFront::openSpool() const {
    // The file has no name and is gone once its descriptor is closed, even after a crash.
    int fd = ::open(spoolDir_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // Without O_TMPFILE: a named file, removed at once, so nothing is left behind.
    std::string pattern = spoolDir_ + "/upload-XXXXXX";
    // mkstemp writes the chosen name into the string for unlink to use; the open descriptor keeps
    // the data.
    fd = ::mkstemp(pattern.data());
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}
