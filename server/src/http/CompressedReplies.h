#pragma once

#include <httplib.h>

#include <memory>
#include <string>

// Text replies as they go out: every compressible reply is compressed by the server's own
// choice, never anew by the HTTP library (which would Brotli-compress every text at its highest
// level, tens of milliseconds a page). Bytes kept compressed are sent as they are.
class CompressedReplies {
public:
    // Sends `bytes` as they are, in `encoding` ("gzip", "br" or empty for none).
    static void send(httplib::Response& response, std::shared_ptr<const std::string> bytes,
                     const std::string& type, const std::string& encoding);
    // After a handler: a compressible body it left is compressed now (fast gzip) when the client
    // takes gzip and the body is large enough to pay, otherwise it goes as it is.
    static void finish(const httplib::Request& request, httplib::Response& response);
    // The better of the encodings the client takes among those given (nullptr: not made).
    static void sendBest(const httplib::Request& request, httplib::Response& response,
                         const std::string& type, std::shared_ptr<const std::string> identity,
                         std::shared_ptr<const std::string> gzip, std::shared_ptr<const std::string> brotli);
};
