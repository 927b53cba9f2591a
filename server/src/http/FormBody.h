#pragma once

#include <httplib.h>

#include <functional>
#include <string>
#include <string_view>

// POST bodies are read here rather than by the HTTP library, which refuses form bodies over
// 8 KB, far less than a timeline of 2 161 frames. The form variables join the query's.
class FormBody {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    using TooLarge = std::function<void(httplib::Response&)>;

    // A POST handler that reads at most maxBytes of body, then calls `handler` with the
    // request completed by body and variables, or `tooLarge` when the body is longer.
    static httplib::Server::HandlerWithContentReader reader(std::size_t maxBytes, Handler handler,
                                                            TooLarge tooLarge);
    // application/x-www-form-urlencoded: "&"-separated pairs, "+" and %XX decoded.
    static void parse(const std::string& body, httplib::Params& params);
    static std::string decode(std::string_view text);
};
