#pragma once

#include "TrustedProxies.h"

#include <chrono>
#include <cstddef>

// How long the connection front waits for a client, and how many connections it keeps. A
// request must be read whole before it takes a worker, within these deadlines.
struct FrontLimits {
    using Clock = std::chrono::steady_clock;
    enum class Phase { Idle, Head, Body, Lingering };

    std::chrono::milliseconds idleTime{5000};       // a kept-alive connection waiting for its next request
    std::chrono::milliseconds crowdedIdleTime{500}; // the same while the front or the workers run short
    std::chrono::milliseconds headTime{8000};       // first byte of a request to the end of its headers
    std::chrono::milliseconds bodyGrace{8000};      // a body's start, before its minimum rate counts
    std::size_t bodyMinRate = 16 * 1024;            // bytes per second a body keeps up after that
    std::chrono::milliseconds lingerTime{3000};     // reading away a refused body before closing
    // A refused body is read away while it keeps the minimum rate, up to this much, so that a
    // client still sending it reads the refusal instead of a reset connection.
    std::size_t maxDrainBytes = 64u * 1024 * 1024;
    std::size_t connectionsPerAddress = 128; // 0: no bound
    // Their connections carry many clients each: not bounded per address, and their requests
    // count as the client's they name (see TrustedProxies).
    TrustedProxies proxies;
    std::size_t maxConnections = 4096;
    std::size_t maxHeadBytes = 64 * 1024;

    // When a connection in `phase`, which entered it at `since` and has received `bodyBytes`
    // of its body (lingering: of the refused body read away since), is closed unless it moves on.
    Clock::time_point deadline(Phase phase, Clock::time_point since, std::size_t bodyBytes,
                               bool crowded) const;
    // Whether one more connection from an address that holds `fromAddress`, with `total` open,
    // is refused.
    bool refuses(std::size_t fromAddress, std::size_t total) const;

private:
    Clock::duration earned(std::size_t bytes) const;
};
