/*
 * Runs one SQLite statement from binding to reading and turns failures to prepare or step into
 * exceptions. Values are bound first, with indexes from 1; step then moves to a row, whose columns
 * are read with indexes from 0 before the next step. A statement is either prepared and owned here
 * or borrowed from a cache, which decides what the destructor does.
 */
#include "SqliteStatement.h"

#include "SqliteStatementCache.h"
#include "Storage.h"

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
        throw StorageError(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
}

SqliteStatement::SqliteStatement(SqliteStatementCache& cache, const char* sql)
    : db_(cache.db()), stmt_(cache.statement(sql)), borrowed_(true) {}

// A borrowed statement stays with the cache, so it is rewound and not finalized; left half
// stepped, it could hold a read lock open.
SqliteStatement::~SqliteStatement() {
    if (!borrowed_) {
        sqlite3_finalize(stmt_);
        return;
    }
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's string may go before the step.
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
    return *this;
}

bool SqliteStatement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    if (rc == SQLITE_FULL) throw StorageFullError(std::string("sqlite step: ") + sqlite3_errmsg(db_));
    throw StorageError(std::string("sqlite step: ") + sqlite3_errmsg(db_));
}

void SqliteStatement::run() {
    while (step()) {
    }
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string SqliteStatement::text(int column) const {
    const unsigned char* data = sqlite3_column_text(stmt_, column);
    // Asked after the text, so that the size is that of the UTF-8 form. NULL reads as an empty
    // string; isNull tells them apart.
    int size = sqlite3_column_bytes(stmt_, column);
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size))
                : std::string();
}

double SqliteStatement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

bool SqliteStatement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
