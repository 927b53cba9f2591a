#pragma once

#include "StorageError.h"

#include <cstdint>
#include <string>

// Periodic tasks that every process would otherwise run at once.
class TaskStore {
public:
    virtual ~TaskStore() = default;

    // True for exactly one caller per `interval` seconds.
    virtual bool claimTask(const std::string& task, std::int64_t now, std::int64_t interval) = 0;
};
