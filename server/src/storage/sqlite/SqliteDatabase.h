#pragma once

#include "SqlDatabase.h"

#include <mutex>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

// One SQLite file in WAL mode on one connection, serialised by a mutex: the server's statements
// are short, and the slow work (hashing, media files, ffmpeg) runs outside it. Each statement is
// prepared once and kept while the connection lives; values are only ever bound.
class SqliteDatabase : public SqlDatabase, private SqlConnection {
public:
    // Opens (or makes) the file and brings its schema up to date.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase() override;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const SqlDialect& dialect() const override;
    void with(const Work& work) override;
    void transaction(const Work& work) override;

private:
    std::int64_t run(const SqlStatement& statement, SqlValues values, const RowReader& row) override;
    void script(const char* sql) override;
    void migrate();
    void inTransaction(const Work& work); // the caller holds the mutex
    sqlite3_stmt* prepared(const SqlStatement& statement);
    [[noreturn]] void fail(const char* what, int code);
    void finalizeAll();

    sqlite3* db_ = nullptr;
    std::unordered_map<const SqlStatement*, sqlite3_stmt*> prepared_;
    std::mutex mutex_;
};
