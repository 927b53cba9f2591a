#include "FrontLimits.h"

#include <algorithm>

// Each byte buys 1/bodyMinRate seconds more: a body trickled a byte at a time runs out at the end
// of its grace, a slow but steady upload never does.
FrontLimits::Clock::duration FrontLimits::earned(std::size_t bytes) const {
    auto time = std::chrono::microseconds(bodyMinRate == 0 ? 0 : bytes * 1000000 / bodyMinRate);
    return std::chrono::duration_cast<Clock::duration>(time);
}

FrontLimits::Clock::time_point FrontLimits::deadline(Phase phase, Clock::time_point since,
                                                     std::size_t bodyBytes, bool crowded) const {
    switch (phase) {
    case Phase::Idle:
        return since + (crowded ? crowdedIdleTime : idleTime);
    case Phase::Head:
        return since + headTime;
    case Phase::Body:
        return since + bodyGrace + earned(bodyBytes);
    case Phase::Lingering:
        return since + lingerTime + earned(std::min(bodyBytes, maxDrainBytes));
    }
    return since;
}

bool FrontLimits::refuses(std::size_t fromAddress, std::size_t total) const {
    return total >= maxConnections || (connectionsPerAddress != 0 && fromAddress >= connectionsPerAddress);
}
