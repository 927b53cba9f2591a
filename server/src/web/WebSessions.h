#pragma once

#include "SessionStore.h"

#include <httplib.h>

#include <optional>
#include <string>

class Clock;

// Who a browser of the web version is: a random token in an HttpOnly cookie, kept on the server
// only as its digest, with an expiry and a token against cross-site requests (CSRF) that every
// state-changing request must carry.
class WebSessions {
public:
    struct Session {
        UserRecord user;
        std::string csrfToken;
        std::string tokenDigest;
        // Moves with every change to the account's projects (see SessionStore's LiveSession).
        std::int64_t listVersion = 0;
    };

    WebSessions(SessionStore& storage, Clock& clock, bool secureCookies);

    // Starts a session for the user; gives the Set-Cookie header's value.
    std::string start(std::int64_t userId);
    // The request's live session, or nothing (no cookie, a made-up or expired token, a gone user).
    std::optional<Session> current(const httplib::Request& request);
    // Logging out: the token is useless from now on.
    void end(const Session& session);
    std::string clearedCookie() const;

    // The request carries the session's CSRF token (header X-CSRF-Token or form field "csrf").
    static bool carriesCsrf(const httplib::Request& request, const std::string& expected);
    // The session of a request that needs one, and its CSRF token too when it changes something;
    // else nothing, and the refusal is the reply: a page without a session leads to the login,
    // any other request gets the JSON the pages read (401 without a session, 403 without the token).
    std::optional<Session> forRequest(const httplib::Request& request, httplib::Response& response,
                                      bool changes, bool page = false);

    // The login form has no session yet: its token sits in a short-lived cookie of its own and in
    // the form (double submit).
    std::string loginCsrfCookie(const std::string& token) const;
    static std::string loginCsrf(const httplib::Request& request);

    static constexpr int kSessionSeconds = 8 * 3600; // a school day
    // Browsers an account stays logged in on: a child at school, at home and on a phone is three,
    // a teacher on a few more; a new login beyond that ends the oldest, so a flood of logins
    // leaves no more than this.
    static constexpr std::size_t kKeptSessions = 5;
    static constexpr const char* kCookie = "vidora_session";
    static constexpr const char* kLoginCookie = "vidora_login";

private:
    std::string cookieAttributes() const;
    SessionStore& storage_;
    Clock& clock_;
    bool secure_;
};
