// The records the server processes on one database share: render claims and bytes, periodic
// tasks, and the log.
#include "SqlStorage.h"

namespace {
// A new folder is inserted; a known one is taken over only if its claim is old enough. With a
// claim started at 100, staleBefore 99 changes no row and the claim is refused, while 100 renews
// it. Being one statement, it lets only one of several processes win.
const SqlStatement kClaimRender{
    "claim_render", "INSERT INTO render_claims(folder, started) VALUES(?, ?) ON CONFLICT (folder) "
                    "DO UPDATE SET started = excluded.started WHERE render_claims.started <= ?"};
const SqlStatement kReleaseRender{"release_render", "DELETE FROM render_claims WHERE folder = ?"};
// Adds to the folder's total unless that would pass the limit, and never stores less than 0. With
// 80 stored and a limit of 100, adding 20 returns 100, adding 30 returns no row, and adding -90
// stores 0. first_seen keeps its first value, so later additions do not put off the forgetting.
const SqlStatement kAddRenderBytes{
    "add_render_bytes",
    "INSERT INTO render_bytes(folder, bytes, first_seen) VALUES(?1, {greatest}(CAST(?2 AS BIGINT), 0), ?4) "
    "ON CONFLICT (folder) DO UPDATE SET bytes = {greatest}(render_bytes.bytes + CAST(?2 AS BIGINT), 0) "
    "WHERE render_bytes.bytes + CAST(?2 AS BIGINT) <= CAST(?3 AS BIGINT) RETURNING bytes"};
const SqlStatement kForgetRenderBytes{"forget_render_bytes",
                                      "DELETE FROM render_bytes WHERE first_seen <= ?"};
const SqlStatement kForgetRenderClaims{"forget_render_claims",
                                       "DELETE FROM render_claims WHERE started <= ?"};
const SqlStatement kClaimTask{
    "claim_task", "INSERT INTO periodic_tasks(task, last_run) VALUES(?, ?) ON CONFLICT (task) "
                  "DO UPDATE SET last_run = excluded.last_run WHERE periodic_tasks.last_run <= ?"};
const SqlStatement kAddLog{
    "add_log", "INSERT INTO log_entries(\"time\", address, message) VALUES(?, ?, ?) RETURNING id"};
const SqlStatement kTrimLog{"trim_log", "DELETE FROM log_entries WHERE id <= ?"};
const SqlStatement kNewestLog{"newest_log",
                              "SELECT \"time\", address, message FROM log_entries ORDER BY id DESC LIMIT ?"};

std::int64_t integerOf(const SqlRow& row) {
    return row.integer(0);
}
} // namespace

bool SqlStorage::claimRender(const std::string& folder, std::int64_t now, std::int64_t staleBefore) {
    return with([&](SqlConnection& db) { return db.run(kClaimRender, {folder, now, staleBefore}) == 1; });
}

void SqlStorage::releaseRender(const std::string& folder) {
    with([&](SqlConnection& db) { db.run(kReleaseRender, {folder}); });
}

std::optional<std::int64_t> SqlStorage::addRenderBytes(const std::string& folder, std::int64_t delta,
                                                       std::int64_t limit, std::int64_t now) {
    // The limit in the statement guards only the update of a known folder. A first insert would
    // get past it, so a delta too large on its own is refused here.
    if (delta > limit) return std::nullopt;
    return with([&](SqlConnection& db) {
        return firstRow(db, kAddRenderBytes, {folder, delta, limit, now}, integerOf);
    });
}

void SqlStorage::forgetRenderFolders(std::int64_t before) {
    transaction([&](SqlConnection& db) {
        db.run(kForgetRenderBytes, {before});
        db.run(kForgetRenderClaims, {before});
    });
}

// The run is recorded when it is claimed, before the task's work. With a last run at 1000 and an
// interval of 60, a call at 1059 is refused and one at 1060 succeeds.
bool SqlStorage::claimTask(const std::string& task, std::int64_t now, std::int64_t interval) {
    return with([&](SqlConnection& db) { return db.run(kClaimTask, {task, now, now - interval}) == 1; });
}

void SqlStorage::addLogEntry(const LogRecord& entry, std::size_t keepNewest) {
    transaction([&](SqlConnection& db) {
        const std::int64_t newest =
            firstRow(db, kAddLog, {entry.time, entry.address, entry.message}, integerOf).value_or(0);
        // Goes by id, not by a count of rows: at id 1200 with 1000 to keep, ids up to 200 are
        // deleted. While fewer ids than keepNewest exist the bound is 0 or negative and nothing
        // goes.
        if (newest % 100 == 0) // trimming now and then keeps the insert cheap
            db.run(kTrimLog, {newest - static_cast<std::int64_t>(keepNewest)});
    });
}

std::vector<LogRecord> SqlStorage::newestLogEntries(std::size_t count) {
    return with([&](SqlConnection& db) {
        return allRows(db, kNewestLog, {static_cast<std::int64_t>(count)}, [](const SqlRow& row) {
            return LogRecord{row.integer(0), row.text(1), row.text(2)};
        });
    });
}
