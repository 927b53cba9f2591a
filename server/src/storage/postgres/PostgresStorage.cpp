/*
 * Runs SqlStorage on a PostgresDatabase made here and handed over.
 */
#include "PostgresStorage.h"

#include "PostgresDatabase.h"

PostgresStorage::PostgresStorage(const std::string& conninfo, int poolSize)
    : SqlStorage(std::make_unique<PostgresDatabase>(conninfo, poolSize)) {}
