#include "DatabaseUrl.h"

#include <regex>

bool DatabaseUrl::isPostgres(const std::string& url) {
    return url.rfind("postgresql://", 0) == 0 || url.rfind("postgres://", 0) == 0 ||
           (url.find('=') != std::string::npos && url.rfind("sqlite:", 0) != 0);
}

std::optional<std::string> DatabaseUrl::sqlitePath(const std::string& url) {
    if (url.rfind("sqlite:", 0) != 0 || url.size() == 7) return std::nullopt;
    return url.substr(7);
}

std::string DatabaseUrl::redacted(const std::string& url) {
    if (sqlitePath(url)) return url;
    std::string text = url;
    // scheme://user:password@host
    static const std::regex userinfo(R"(^(postgres(?:ql)?://[^:/@?]*):[^@/?]*@)");
    text = std::regex_replace(text, userinfo, "$1:***@");
    // ?password=... in a URI, password=... or password='...' among key words
    static const std::regex password(R"((password\s*=\s*)('(?:[^'\\]|\\.)*'|[^&\s]*))", std::regex::icase);
    return std::regex_replace(text, password, "$1***");
}
