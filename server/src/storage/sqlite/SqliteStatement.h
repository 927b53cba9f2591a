#pragma once

#include <cstdint>
#include <string>

class SqliteStatementCache;
struct sqlite3;
struct sqlite3_stmt;

// One prepared statement; values are only ever bound, never spliced into the SQL text.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    // A statement kept by the cache: borrowed, and reset with its values cleared when done.
    SqliteStatement(SqliteStatementCache& cache, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, const std::string& value);
    SqliteStatement& bind(int index, double value);
    bool step(); // true while a row is there; throws on error
    void run();  // steps to the end
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    double real(int column) const;
    bool isNull(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool borrowed_ = false;
};
