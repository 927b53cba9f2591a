#pragma once

#include "StorageError.h"

#include <cstdint>
#include <string>
#include <vector>

struct LogRecord {
    std::int64_t time = 0;
    std::string address;
    std::string message;
};

// The entries the studios post to the log endpoint.
class LogStore {
public:
    virtual ~LogStore() = default;

    virtual void addLogEntry(const LogRecord& entry, std::size_t keepNewest) = 0;
    virtual std::vector<LogRecord> newestLogEntries(std::size_t count) = 0;
};
