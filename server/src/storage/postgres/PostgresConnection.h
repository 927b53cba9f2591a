#pragma once

#include "SqlDatabase.h"

#include <string>
#include <unordered_map>

struct pg_conn;
struct pg_result;

// One libpq connection. Statements are prepared once per connection under their name and run
// with parameters only (sent as text, typed by where they stand); nothing is ever spliced into
// SQL text. A connection that broke is
// reopened before its next use; failures throw StorageError.
class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(std::string conninfo);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    // Connects or reconnects when needed; throws StorageError when the server cannot be reached.
    void ensureOpen();
    std::int64_t run(const SqlStatement& statement, SqlValues values, const RowReader& row = {}) override;
    // Statements without parameters: BEGIN, COMMIT, schema steps.
    void script(const char* sql) override;
    void rollback(); // never throws

private:
    [[noreturn]] void fail(const std::string& what, pg_result* result);
    std::string conninfo_;
    pg_conn* conn_ = nullptr;
    // The text each name was prepared with on this connection.
    std::unordered_map<std::string, const char*> prepared_;
};
