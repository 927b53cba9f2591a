#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

// The rows of one statement's result.
class PostgresRows {
public:
    explicit PostgresRows(pg_result* result);
    int size() const;
    std::int64_t integer(int row, int column) const;
    std::string text(int row, int column) const;
    bool isNull(int row, int column) const;
    std::int64_t affected() const; // rows an INSERT, UPDATE or DELETE touched

private:
    std::shared_ptr<pg_result> result_;
};

// One libpq connection. Statements are prepared once per connection under their name and run
// with parameters only; nothing is ever spliced into SQL text. A connection that broke is
// reopened before its next use; failures throw StorageError.
class PostgresConnection {
public:
    explicit PostgresConnection(std::string conninfo);
    ~PostgresConnection();
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // Connects or reconnects when needed; throws StorageError when the server cannot be reached.
    void ensureOpen();
    PostgresRows run(const char* name, const char* sql, const std::vector<std::string>& values);
    // A statement without parameters: BEGIN, COMMIT, schema steps.
    void exec(const char* sql);
    void begin() { exec("BEGIN"); }
    void commit() { exec("COMMIT"); }
    void rollback(); // never throws

private:
    [[noreturn]] void fail(const std::string& what, pg_result* result);
    std::string conninfo_;
    pg_conn* conn_ = nullptr;
    std::set<std::string> prepared_;
};
