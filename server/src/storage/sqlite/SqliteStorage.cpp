/*
 * Sets up the shared SqlStorage on a SqliteDatabase made from the path.
 */
#include "SqliteStorage.h"

#include "SqliteDatabase.h"

SqliteStorage::SqliteStorage(const std::string& path) : SqlStorage(std::make_unique<SqliteDatabase>(path)) {}
