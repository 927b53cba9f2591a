#pragma once

#include <httplib.h>

#include <functional>

class BufferedStream;

// The HTTP library's server with its connections taken over: each accepted socket goes to
// `adopt` (the connection front) at once, on the accepting thread, instead of a worker that
// would read it; the front hands whole requests back to serve(). Routes are added through this
// class, so that every text reply goes out compressed by the server's own choice.
class FrontedServer : public httplib::Server {
public:
    FrontedServer();
    void setAdopter(std::function<void(int)> adopt) { adopt_ = std::move(adopt); }
    // Parses, routes and answers one request read whole; false when the connection must close.
    bool serve(BufferedStream& stream, bool closeAfter);

    // The library's routes, each reply's text compressed as CompressedReplies decides.
    FrontedServer& Get(const std::string& pattern, Handler handler);
    FrontedServer& Post(const std::string& pattern, Handler handler);
    FrontedServer& Post(const std::string& pattern, HandlerWithContentReader handler);

private:
    bool process_and_close_socket(socket_t sock) override;
    std::function<void(int)> adopt_;
};
