#pragma once

#include <cstdint>

// Wall-clock seconds since 1970, behind an interface so tests can move time forward.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowSeconds() const = 0;
};
