#pragma once

#include "SqlStorage.h"

#include <string>

// The server's storage in a PostgreSQL database that several server processes share (see
// PostgresDatabase).
class PostgresStorage : public SqlStorage {
public:
    // Connects once and brings the schema up to date; throws StorageError when it cannot.
    PostgresStorage(const std::string& conninfo, int poolSize);
};
