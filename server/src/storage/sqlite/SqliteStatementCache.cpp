/*
 * Prepares each distinct SQL text once on its connection and hands the same statement out again
 * until clear() or the destructor finalizes them all.
 */
#include "SqliteStatementCache.h"

#include "Storage.h"

#include <sqlite3.h>

SqliteStatementCache::~SqliteStatementCache() {
    clear();
}

sqlite3_stmt* SqliteStatementCache::statement(const char* sql) {
    auto found = kept_.find(sql);
    if (found != kept_.end()) return found->second;
    sqlite3_stmt* stmt = nullptr;
    // A failed prepare throws before anything is kept, so a later call tries again.
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        throw StorageError(std::string("sqlite prepare: ") + sqlite3_errmsg(db_));
    kept_.emplace(sql, stmt);
    return stmt;
}

void SqliteStatementCache::clear() {
    for (auto& [sql, stmt] : kept_)
        sqlite3_finalize(stmt);
    kept_.clear();
}
