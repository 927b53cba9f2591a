#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

class WebPages;

// The replies every page of the web version shares: its security headers, JSON, redirects and
// files, and the Danish forms of dates and seconds.
namespace WebReplies {

// The Content-Security-Policy and the other headers that go with every reply under /vidora.
void securityHeaders(httplib::Response& response);
// A JSON reply that can always be built (text that is no UTF-8 is replaced, never thrown on).
void replyJson(httplib::Response& response, const nlohmann::json& reply, int status = 200);
// A page of the web version, never cached.
void html(httplib::Response& response, const std::string& page, int status = 200);
// The page of an address that is not there (or not the session's), with a way on (404).
void missing(httplib::Response& response, const WebPages& pages, bool loggedIn, const std::string& csrf);
// "See other" to the address, never cached.
void redirect(httplib::Response& response, const std::string& to);
// The whole file; false when it cannot be read.
bool readFile(const std::string& path, std::string& body);
// The file with its type and caching, or 404 when it cannot be read.
void sendFile(httplib::Response& response, const std::string& path, const std::string& type,
              const char* caching = "private, max-age=3600");
// An object of the media store with its type and caching, or 404 when it is missing.
void sendStored(httplib::Response& response, const std::optional<std::string>& body, const std::string& type,
                const char* caching = "private, max-age=3600");
// 25.12.2026 (UTC).
std::string dateText(std::int64_t seconds);
// 1,5: one decimal, the Danish decimal comma.
std::string secondsText(double seconds);

} // namespace WebReplies
