/*
 * Removes long-idle accounts and long-binned films, first the database rows and then the media
 * files they named. Both entry points lead to one run, which claims the daily turn, sweeps
 * accounts and then empties the recycle bins. Each sweep works in batches and catches its own
 * storage errors, so a failure among the accounts does not keep the bins from being emptied.
 */
#include "AccountSweep.h"

#include "MediaStore.h"
#include "OperatorLog.h"
#include "StorageError.h"

namespace {
const char* kTask = "account-sweep";
const std::size_t kBatch = 200;
const int kMaxBatches = 1000; // 200 000 accounts a sweep; the rest go the next day

// Media file names are made by the server; anything else in a record is not followed.
bool isPlainFileName(const std::string& name) {
    // The name is appended to a media path, so a slash or a leading dot, as in "../x", would lead
    // out of the folder.
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}
} // namespace

int AccountSweep::runAtStart(std::int64_t now) {
    return run(now, true);
}

int AccountSweep::runIfDue(std::int64_t now) {
    return run(now, false);
}

int AccountSweep::run(std::int64_t now, bool evenIfNotDue) {
    try {
        // The claim stands first in the condition so that a start-up sweep also takes a turn that
        // is due; the other way round it would be skipped.
        if (!stores_.tasks.claimTask(kTask, now, kIntervalSeconds) && !evenIfNotDue) return -1;
    } catch (const StorageError& error) {
        log_.warn(std::string("accounts: sweep skipped: ") + error.what());
        return -1;
    }
    int removed = sweep(now);
    emptyBins(now);
    return removed;
}

int AccountSweep::sweep(std::int64_t now) {
    // With now = 20000000 this gives 20000000 - 15811200 - 1 = 4188799.
    const std::int64_t idleSince = now - kIdleSeconds - 1; // more than 183 days ago
    int removed = 0;
    try {
        for (int batch = 0; batch < kMaxBatches; ++batch) {
            auto ids = stores_.accounts.idleUsers(idleSince, kBatch);
            for (std::int64_t id : ids) {
                // The same limit is passed again, so an account that was used after the listing is
                // kept.
                auto account = stores_.accounts.deleteIdleUser(id, idleSince);
                if (!account) continue; // logged in a moment ago
                removeFiles(*account);
                ++removed;
                log_.info("accounts: deleted user " + std::to_string(id) +
                          ", not logged in for 183 days, with " + std::to_string(account->imageFiles.size()) +
                          " images and " + std::to_string(account->soundFiles.size()) + " sounds");
            }
            // A batch that is not full was the last one; a full one may have more behind it.
            if (ids.size() < kBatch) break;
        }
    } catch (const StorageError& error) {
        // Accounts deleted before the error stay deleted and are still counted in the result.
        log_.warn(std::string("accounts: sweep stopped: ") + error.what());
    }
    log_.info("accounts: sweep removed " + std::to_string(removed) + " idle accounts");
    return removed;
}

void AccountSweep::emptyBins(std::int64_t now) {
    int removed = 0;
    try {
        for (int batch = 0; batch < kMaxBatches; ++batch) {
            auto films = stores_.bin.binnedBefore(now - RecycleBinStore::kKeptSeconds, kBatch);
            for (const ProjectRecord& film : films) {
                // Not if it was brought back a moment ago.
                auto files = stores_.bin.deleteBinned(film.id, now - RecycleBinStore::kKeptSeconds);
                if (!files) continue;
                removeFiles(RemovedAccount{film.ownerId, *files, {}});
                ++removed;
            }
            if (films.size() < kBatch) break;
        }
    } catch (const StorageError& error) {
        log_.warn(std::string("films: recycle bin sweep stopped: ") + error.what());
    }
    log_.info("films: recycle bin sweep deleted " + std::to_string(removed) + " films kept for 30 days");
}

void AccountSweep::removeFiles(const RemovedAccount& account) {
    auto remove = [this](const char* kind, const std::vector<std::string>& files) {
        for (const std::string& file : files)
            if (isPlainFileName(file)) media_.remove(std::string("media/") + kind + "/" + file);
    };
    remove("images", account.imageFiles);
    remove("thumbs", account.imageFiles); // the thumbnails made of them
    remove("sounds", account.soundFiles);
}
