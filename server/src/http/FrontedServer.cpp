/*
 * Turns the HTTP library's server into a router for requests that are already read. The library
 * still accepts sockets, but process_and_close_socket() passes each one to the adopter; serve()
 * later runs the library's own parsing and routing on a stream in memory. Handlers are wrapped on
 * registration, so CompressedReplies::finish() sees the reply after they return.
 */
#include "FrontedServer.h"

#include "BufferedStream.h"
#include "CompressedReplies.h"

#include <unistd.h>

namespace {
// Runs what the accepting thread hands over right there: handing a socket to the front
// takes a moment and must never wait behind requests.
class OnTheSpot : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};
} // namespace

FrontedServer::FrontedServer() {
    // The library calls this factory when it starts listening and owns the queue it returns.
    new_task_queue = [] { return new OnTheSpot(); };
}

bool FrontedServer::serve(BufferedStream& stream, bool closeAfter) {
    bool closed = false;
    bool ok = process_request(stream, closeAfter, closed, nullptr);
    // Flushed even when processing failed, so that an error reply still gets out.
    bool sent = stream.flush();
    return ok && sent && !closed;
}

// The adopter becomes the socket's owner; without one it is closed here, or it would leak.
bool FrontedServer::process_and_close_socket(socket_t sock) {
    if (adopt_)
        adopt_(sock);
    else
        ::close(sock);
    return true;
}

namespace {
httplib::Server::Handler compressing(httplib::Server::Handler handler) {
    return [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
        handler(request, response);
        CompressedReplies::finish(request, response);
    };
}
} // namespace

// Hides the library's method of the same name: a route added through a reference to
// httplib::Server is not wrapped.
FrontedServer& FrontedServer::Get(const std::string& pattern, Handler handler) {
    httplib::Server::Get(pattern, compressing(std::move(handler)));
    return *this;
}

FrontedServer& FrontedServer::Post(const std::string& pattern, Handler handler) {
    httplib::Server::Post(pattern, compressing(std::move(handler)));
    return *this;
}

FrontedServer& FrontedServer::Post(const std::string& pattern, HandlerWithContentReader handler) {
    httplib::Server::Post(pattern, [handler = std::move(handler)](const httplib::Request& request,
                                                                  httplib::Response& response,
                                                                  const httplib::ContentReader& reader) {
        handler(request, response, reader);
        CompressedReplies::finish(request, response);
    });
    return *this;
}
