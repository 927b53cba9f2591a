#pragma once

#include "BodyRules.h"
#include "FrontLimits.h"
#include "RequestHead.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class BufferedStream;
class OperatorLog;

// The server's connection front. One thread reads every connection with poll-style events and
// hands a request to a worker only once it is complete, so a worker is never held by a client
// that is slow to send; keep-alive connections wait here between requests, costing a socket.
//
// Why not the HTTP library's own reading: it gives each connection a worker for its whole life
// and bounds each recv() with a timeout but not the request, so a few dozen clients sending a
// byte now and then hold every worker. The library still parses, routes and writes every
// request and reply (from the bytes read here), so the endpoints keep their exact behaviour.
//
// Before an upload's body is read, a worker checks its action's right to one (folder or
// account, from the query string); the body then goes to a spool file, not memory. A body
// declared larger than its request may send is refused at once.
class RequestFront {
public:
    struct Handlers {
        // From the head alone: on the front's thread, or on a worker for a request that follows
        // one it served.
        std::function<BodyPlan(const RequestHead&)> plan;
        // On a worker, before an upload's body is read: a refusal, or nothing when it may come.
        std::function<std::optional<nlohmann::json>(const RequestHead&, const std::string& address)> admit;
        // On a worker: serves one whole request; false when its connection must close.
        std::function<bool(BufferedStream&, bool closeAfter)> serve;
        // A request the front refused itself, for the request log.
        std::function<void(const RequestHead*, const std::string& address, int status,
                           const std::string& error)>
            refused;
    };

    RequestFront(FrontLimits limits, std::size_t workers, std::size_t keepAliveMax, std::string spoolDir,
                 OperatorLog& log, Handlers handlers);
    ~RequestFront();
    RequestFront(const RequestFront&) = delete;
    RequestFront& operator=(const RequestFront&) = delete;

    void start();
    void stop();
    // Takes an accepted socket; any thread.
    void adopt(int socket);

private:
    struct Connection;
    struct Finished {
        int fd = -1;
        bool admission = false;
        std::optional<nlohmann::json> refusal;
        bool keep = false;
        std::size_t served = 1; // requests the worker answered on the connection
        std::string received;   // read by the worker after them, for the front to go on with
    };
    using Clock = FrontLimits::Clock;

    void loop();
    void takeAdopted();
    void takeFinished();
    void expire();
    void readable(Connection& connection);
    void advance(Connection& connection);
    bool beginBody(Connection& connection);
    void dispatchAdmission(Connection& connection);
    void dispatchRequest(Connection& connection);
    // On a worker, after a reply on a kept-alive connection: the next request, when it comes
    // within a moment and is a whole request without a body, served right here; false when the
    // connection goes back to the front (with what was read in `finished.received`).
    bool serveFollowing(int fd, const std::string& address, int port, std::size_t servedBefore,
                        Finished& finished);
    // Writes body bytes to the connection's spool file; on failure refuses the request (false).
    bool spool(Connection& connection, const char* data, std::size_t size);
    // Sends a reply the front makes itself and reads away what the client still sends.
    void refuse(Connection& connection, int status, const nlohmann::json& reply);
    void close(int fd);
    void watch(Connection& connection, bool on);
    // The client a request from `peer` is counted and logged as.
    std::string clientOf(const std::string& peer, const RequestHead& head) const;
    void finish(Finished finished);
    bool crowded() const;
    int openSpool() const;

    FrontLimits limits_;
    std::size_t workerCount_;
    std::size_t keepAliveMax_;
    std::string spoolDir_;
    OperatorLog& log_;
    Handlers handlers_;
    std::unique_ptr<httplib::ThreadPool> workers_;
    std::atomic<std::size_t> jobs_{0};
    int epoll_ = -1;
    int wake_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::mutex stopMutex_;
    bool started_ = false;

    std::mutex inbox_;
    std::vector<int> adopted_;
    std::vector<Finished> finished_;

    // Owned by the front's thread.
    std::unordered_map<int, std::unique_ptr<Connection>> connections_;
    std::unordered_map<std::string, std::size_t> perAddress_;
};
