#pragma once

#include "Clock.h"

#include <string>

// The system clock, optionally shifted by a number of seconds read from a file on every call
// (the tests' way to let 24 hours pass in the running server).
class SystemClock : public Clock {
public:
    explicit SystemClock(std::string offsetFile = {}) : offsetFile_(std::move(offsetFile)) {}
    std::int64_t nowSeconds() const override;

private:
    std::string offsetFile_;
};
