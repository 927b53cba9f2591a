#pragma once

#include <cstdint>

class OperatorLog;
class RenderFolders;
class Storage;

// Deletes expired render folders. Every process may ask; the database lets one of them do it
// per interval, so a shared data folder is swept once and not by N processes at the same time.
class ExpirySweep {
public:
    ExpirySweep(RenderFolders& folders, Storage& storage, OperatorLog& log, int intervalSeconds,
                int maxAgeSeconds)
        : folders_(folders), storage_(storage), log_(log), interval_(intervalSeconds),
          maxAge_(maxAgeSeconds) {}

    // Sweeps when no process did within the interval; gives the folders removed, or -1 when
    // it was not this process's turn.
    int runIfDue(std::int64_t now);

    static constexpr int kAbandonedSeconds = 3600;

private:
    RenderFolders& folders_;
    Storage& storage_;
    OperatorLog& log_;
    int interval_;
    int maxAge_;
};
