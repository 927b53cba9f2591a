#pragma once

#include "SqlStorage.h"

#include <string>

// The server's storage in one SQLite file (see SqliteDatabase).
class SqliteStorage : public SqlStorage {
public:
    explicit SqliteStorage(const std::string& path);
};
