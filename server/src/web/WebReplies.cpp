/*
 * Fills HTTP replies for the web version and formats a few values for its pages. Each function
 * that completes a reply calls securityHeaders() first, so failures carry those headers too.
 * Pages, JSON and redirects are marked no-store, while files and stored media take their caching
 * from the caller.
 */
#include "WebReplies.h"

#include "SecurityHeaders.h"
#include "WebPages.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>

namespace WebReplies {

void securityHeaders(httplib::Response& response) {
    // Once each: the server adds them again to every reply under /vidora after its handler.
    if (response.has_header("Content-Security-Policy")) return;
    // set_header() adds a header rather than replacing it. This one serves as the mark that all
    // four are there, so setting it alone elsewhere would leave out the other three.
    response.set_header("Content-Security-Policy", SecurityHeaders::kContentSecurityPolicy);
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Frame-Options", "DENY");
}

void replyJson(httplib::Response& response, const nlohmann::json& reply, int status) {
    securityHeaders(response);
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    // Invalid UTF-8 in a value is replaced; by default dump() would throw.
    response.set_content(reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

void html(httplib::Response& response, const std::string& page, int status) {
    securityHeaders(response);
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(page, "text/html; charset=utf-8");
}

void missing(httplib::Response& response, const WebPages& pages, bool loggedIn, const std::string& csrf) {
    html(response, pages.missingPage(loggedIn, csrf), 404);
}

void redirect(httplib::Response& response, const std::string& to) {
    securityHeaders(response);
    // 303 makes the browser fetch the new address with GET, also after a form was posted, so a
    // reload does not send the form again.
    response.status = 303;
    response.set_header("Location", to);
    response.set_header("Cache-Control", "no-store");
}

// False when the file cannot be opened, and `body` is then left as it was.
bool readFile(const std::string& path, std::string& body) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    body = text.str();
    return true;
}

void sendFile(httplib::Response& response, const std::string& path, const std::string& type,
              const char* caching) {
    std::string body;
    securityHeaders(response);
    if (!readFile(path, body)) {
        // The 404 leaves before the caching header is set, so a missing file is not given the
        // lifetime meant for a real one.
        response.status = 404;
        return;
    }
    response.set_header("Cache-Control", caching);
    response.set_content(std::move(body), type);
}

// Like sendFile(), for content already in memory; no value means 404, while an empty string is
// sent as an empty body.
void sendStored(httplib::Response& response, const std::optional<std::string>& body, const std::string& type,
                const char* caching) {
    securityHeaders(response);
    if (!body) {
        response.status = 404;
        return;
    }
    response.set_header("Cache-Control", caching);
    response.set_content(*body, type);
}

std::string dateText(std::int64_t seconds) {
    std::time_t time = static_cast<std::time_t>(seconds);
    // The date is in UTC, not the reader's time zone: 0 gives "01.01.1970".
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%d.%m.%Y", &parts);
    return text;
}

// Rounds to one decimal: 12.34 gives "12,3".
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    std::string out = text;
    std::replace(out.begin(), out.end(), '.', ','); // Danish decimal comma
    return out;
}

} // namespace WebReplies
