/*
 * Turns a database URL into an open backend: the SQLite form is tried first, then PostgreSQL, and
 * anything else throws with the URL redacted.
 */
#include "StorageFactory.h"

#include "DatabaseUrl.h"
#include "PostgresStorage.h"
#include "SqliteStorage.h"

#include <filesystem>

std::unique_ptr<Storage> StorageFactory::open(const std::string& url, int poolSize) {
    if (auto path = DatabaseUrl::sqlitePath(url)) {
        // A bare file name has an empty parent path and needs no directory; for data/app.db the
        // directory data is created first.
        std::filesystem::path parent = std::filesystem::path(*path).parent_path();
        std::error_code ec;
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        return std::make_unique<SqliteStorage>(*path);
    }
    if (DatabaseUrl::isPostgres(url)) {
        try {
            return std::make_unique<PostgresStorage>(url, poolSize);
        } catch (const StorageError& error) {
            throw StorageError(std::string(error.what()) + " (database " + DatabaseUrl::redacted(url) + ")");
        }
    }
    throw StorageError("unknown database " + DatabaseUrl::redacted(url) +
                       ": give sqlite:PATH or a postgresql:// connection string");
}
