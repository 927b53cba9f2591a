/*
 * Keeps browsers logged in by a random token in a cookie: start hands it out and stores its
 * digest, and current hashes what a request sends and looks that digest up, so the stored value
 * cannot serve as a cookie. forRequest is the gate in front of pages and actions: it calls
 * current, then checks the CSRF token when the request changes something, and writes the refusal
 * itself. The login form comes before any session, so loginCsrf compares a cookie with a form
 * field instead.
 */
#include "WebSessions.h"

#include "ActionReply.h"
#include "Clock.h"
#include "RequestParams.h"
#include "Secrets.h"
#include "WebReplies.h"

#include <sodium.h>

namespace {
// Including the "=" in the comparison keeps "vidora_session2=x" from matching "vidora_session". An
// absent cookie and an empty one both give an empty string.
std::string cookieValue(const httplib::Request& request, const std::string& name) {
    std::string header = request.get_header_value("Cookie");
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(';', at);
        if (end == std::string::npos) end = header.size();
        std::string pair = header.substr(at, end - at);
        std::size_t start = pair.find_first_not_of(' ');
        if (start != std::string::npos) pair = pair.substr(start);
        if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

bool isHexToken(const std::string& text, std::size_t length) {
    return text.size() == length && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// sodium_memcmp takes the same time wherever the texts differ, and needs equal lengths first. Two
// empty texts never match, or a missing token would equal a missing one.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && !a.empty() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}
} // namespace

WebSessions::WebSessions(SessionStore& storage, Clock& clock, bool secureCookies)
    : storage_(storage), clock_(clock), secure_(secureCookies) {}

// Starts with "; " because it is appended to name=value. Clearing must repeat the same Path, or
// the browser keeps the old cookie.
std::string WebSessions::cookieAttributes() const {
    return std::string("; Path=/vidora; HttpOnly; SameSite=Lax") + (secure_ ? "; Secure" : "");
}

std::string WebSessions::start(std::int64_t userId) {
    std::string token = Secrets::randomHex(32);
    std::int64_t now = clock_.nowSeconds();
    storage_.createSession(Secrets::digest(token),
                           SessionRecord{userId, Secrets::randomHex(16), now + kSessionSeconds}, now,
                           kKeptSessions);
    return std::string(kCookie) + "=" + token + cookieAttributes() +
           "; Max-Age=" + std::to_string(kSessionSeconds);
}

std::optional<WebSessions::Session> WebSessions::current(const httplib::Request& request) {
    std::string token = cookieValue(request, kCookie);
    // 32 random bytes are 64 hex digits; any other shape is turned away before hashing and the
    // database look-up.
    if (!isHexToken(token, 64)) return std::nullopt;
    std::string digest = Secrets::digest(token);
    // The session, its account and its list version in one look-up, every request: a logout or
    // an expiry counts at once, on every process of the database.
    auto live = storage_.findSession(digest, clock_.nowSeconds());
    if (!live) return std::nullopt;
    return Session{std::move(live->user), std::move(live->session.csrfToken), std::move(digest),
                   live->listVersion};
}

void WebSessions::end(const Session& session) {
    storage_.deleteSession(session.tokenDigest);
}

std::string WebSessions::clearedCookie() const {
    return std::string(kCookie) + "=" + cookieAttributes() + "; Max-Age=0";
}

std::optional<WebSessions::Session> WebSessions::forRequest(const httplib::Request& request,
                                                            httplib::Response& response, bool changes,
                                                            bool page) {
    auto session = current(request);
    if (!session && page) {
        WebReplies::redirect(response, "/vidora/login");
        return std::nullopt;
    }
    if (!session) {
        WebReplies::replyJson(response, ActionReply::failure("not logged in", "error_session"), 401);
        return std::nullopt;
    }
    // Comes after the session check, since the expected token is the session's own.
    if (changes && !carriesCsrf(request, session->csrfToken)) {
        WebReplies::replyJson(response, ActionReply::failure("missing CSRF token", "error_session"), 403);
        return std::nullopt;
    }
    return session;
}

bool WebSessions::carriesCsrf(const httplib::Request& request, const std::string& expected) {
    std::string sent = request.get_header_value("X-CSRF-Token");
    // The form field counts only without a header: a wrong header is refused even beside a right
    // field.
    if (sent.empty()) sent = requestParam(request, "csrf");
    return sameText(sent, expected);
}

std::string WebSessions::loginCsrfCookie(const std::string& token) const {
    return std::string(kLoginCookie) + "=" + token + cookieAttributes() + "; Max-Age=3600";
}

std::string WebSessions::loginCsrf(const httplib::Request& request) {
    std::string cookie = cookieValue(request, kLoginCookie);
    // Both copies must be present, equal and 32 lowercase hex digits; empty means refused.
    if (!isHexToken(cookie, 32) || !sameText(cookie, requestParam(request, "csrf"))) return {};
    return cookie;
}
