#pragma once

#include "Storage.h"

#include <memory>
#include <string>

// Opens the backend a --database value names; throws StorageError when it cannot.
class StorageFactory {
public:
    static std::unique_ptr<Storage> open(const std::string& url, int poolSize);
};
