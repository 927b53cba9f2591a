#pragma once

#include <cstdint>
#include <string>

class OperatorLog;
class MediaStore;
class Storage;
struct RemovedAccount;

// Deletes every account nobody has logged into for six months, with everything it owns: the
// login page promises it ("login_account_expire"). Six months are 183 days, counted from the
// last login, or from the creation of an account that never logged in. Runs when a process
// starts and then once a day over all processes (the database gives one of them the turn).
// Each account goes in one transaction; its media files are removed after the rows.
class AccountSweep {
public:
    static constexpr std::int64_t kIdleSeconds = 183LL * 24 * 3600;
    static constexpr std::int64_t kIntervalSeconds = 24LL * 3600;

    AccountSweep(Storage& storage, OperatorLog& log, MediaStore& media)
        : storage_(storage), log_(log), media_(media) {}

    // At start-up: sweeps whether or not it is this process's turn, and takes the turn if due.
    int runAtStart(std::int64_t now);
    // Sweeps when no process did within a day; gives the accounts removed, or -1 when it was
    // not this process's turn or the database could not answer.
    int runIfDue(std::int64_t now);

private:
    // Takes the day's turn if due; sweeps when it did, or in any case with evenIfNotDue.
    int run(std::int64_t now, bool evenIfNotDue);
    int sweep(std::int64_t now);
    void removeFiles(const RemovedAccount& account);
    Storage& storage_;
    OperatorLog& log_;
    MediaStore& media_;
};
