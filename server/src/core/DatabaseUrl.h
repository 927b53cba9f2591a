#pragma once

#include <optional>
#include <string>

// The --database value: "sqlite:PATH" for a SQLite file, or a PostgreSQL connection string
// (postgresql://USER:PASSWORD@HOST:PORT/DB?..., or "host=... dbname=..." key words).
class DatabaseUrl {
public:
    static bool isPostgres(const std::string& url);
    // The file of a "sqlite:" value; empty for anything else.
    static std::optional<std::string> sqlitePath(const std::string& url);
    static bool isValid(const std::string& url) { return isPostgres(url) || sqlitePath(url).has_value(); }
    // The value with any password replaced by "***", for the log and error messages.
    static std::string redacted(const std::string& url);
};
