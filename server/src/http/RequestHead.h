#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The request line and headers of one HTTP/1.1 request, as the connection front reads them
// before any body: enough to know where the request ends and whether its body is wanted.
struct RequestHead {
    std::string method;
    std::string path;         // without the query string
    httplib::Params query;    // decoded query variables
    httplib::Headers headers; // names compare without regard to case
    std::size_t contentLength = 0;
    bool chunked = false;
    bool expectsContinue = false;
    bool keepAlive = true; // HTTP/1.1 unless "Connection: close"; HTTP/1.0 only with Keep-Alive

    std::string header(const char* name) const;
    std::string queryValue(const char* name) const;

    // Offset just past the blank line that ends the head, or npos while it is incomplete.
    static std::size_t end(std::string_view bytes);
    // Parses the bytes up to end(); empty when the head is malformed or could be framed otherwise
    // by a proxy in front: a bad request line, a CR, LF or NUL out of place, a folded line, a field
    // name that is no token ("Content-Length : 3"), a Content-Length that is no number or given
    // twice differently, a Transfer-Encoding beside a Content-Length or not ending in "chunked".
    static std::optional<RequestHead> parse(std::string_view head);
    // The same head without the named header lines (the front answers "Expect" itself).
    static std::string without(std::string_view head, std::string_view name);
};
