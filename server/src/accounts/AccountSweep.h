#pragma once

#include "AccountStore.h"
#include "RecycleBinStore.h"
#include "TaskStore.h"

#include <cstdint>
#include <string>
#include <type_traits>

class OperatorLog;
class MediaStore;
struct RemovedAccount;

// Deletes every account nobody has logged into for six months, with everything it owns: the
// login page promises it ("login_account_expire"). Six months are 183 days, counted from the
// last login, or from the creation of an account that never logged in. Runs when a process
// starts and then once a day over all processes (the database gives one of them the turn).
// Each account goes in one transaction; its media files are removed after the rows. The same
// sweep deletes for good the films that have been in a recycle bin for more than 30 days.
class AccountSweep {
public:
    // The parts of the database it uses; one database that has them all gives each.
    struct Stores {
        AccountStore& accounts;
        TaskStore& tasks;
        RecycleBinStore& bin;
        template <typename Database>
        requires(!std::is_same_v<Database, Stores>) Stores(Database& all)
            : accounts(all), tasks(all), bin(all) {}
    };

    static constexpr std::int64_t kIdleSeconds = 183LL * 24 * 3600;
    static constexpr std::int64_t kIntervalSeconds = 24LL * 3600;

    AccountSweep(Stores stores, OperatorLog& log, MediaStore& media)
        : stores_(stores), log_(log), media_(media) {}

    // At start-up: sweeps whether or not it is this process's turn, and takes the turn if due.
    int runAtStart(std::int64_t now);
    // Sweeps when no process did within a day; gives the accounts removed, or -1 when it was
    // not this process's turn or the database could not answer.
    int runIfDue(std::int64_t now);

private:
    // Takes the day's turn if due; sweeps when it did, or in any case with evenIfNotDue.
    int run(std::int64_t now, bool evenIfNotDue);
    int sweep(std::int64_t now);
    void emptyBins(std::int64_t now);
    void removeFiles(const RemovedAccount& account);
    Stores stores_;
    OperatorLog& log_;
    MediaStore& media_;
};
