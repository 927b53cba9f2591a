#pragma once

#include "RenderStore.h"
#include "TaskStore.h"

#include <cstdint>
#include <type_traits>

class OperatorLog;
class RenderFolders;

// Deletes expired render folders. Every process may ask; the database lets one of them do it
// per interval, so a shared data folder is swept once and not by N processes at the same time.
class ExpirySweep {
public:
    // The parts of the database it uses; one database that has them all gives each.
    struct Stores {
        RenderStore& renders;
        TaskStore& tasks;
        template <typename Database>
        requires(!std::is_same_v<Database, Stores>) Stores(Database& all) : renders(all), tasks(all) {}
    };

    ExpirySweep(RenderFolders& folders, Stores stores, OperatorLog& log, int intervalSeconds,
                int maxAgeSeconds)
        : folders_(folders), stores_(stores), log_(log), interval_(intervalSeconds), maxAge_(maxAgeSeconds) {}

    // Sweeps when no process did within the interval; gives the folders removed, or -1 when
    // it was not this process's turn.
    int runIfDue(std::int64_t now);

    static constexpr int kAbandonedSeconds = 3600;

private:
    RenderFolders& folders_;
    Stores stores_;
    OperatorLog& log_;
    int interval_;
    int maxAge_;
};
