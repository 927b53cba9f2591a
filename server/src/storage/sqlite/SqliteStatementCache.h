#pragma once

#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// The statements of one connection that run on nearly every request (the session's look-ups,
// the list of films), prepared once and kept while the connection lives. The caller serialises
// use, as it does for the connection.
class SqliteStatementCache {
public:
    explicit SqliteStatementCache(sqlite3* db) : db_(db) {}
    ~SqliteStatementCache();
    SqliteStatementCache(const SqliteStatementCache&) = delete;
    SqliteStatementCache& operator=(const SqliteStatementCache&) = delete;

    sqlite3* db() const { return db_; }
    // The prepared statement of this SQL text, prepared now if it was not yet.
    sqlite3_stmt* statement(const char* sql);
    // Finalizes every kept statement (the connection can close only without any).
    void clear();

private:
    sqlite3* db_;
    std::unordered_map<std::string, sqlite3_stmt*> kept_;
};
