/*
 * Removes expired render folders, their records and abandoned media files, at most once per
 * interval across processes. The claim comes first, so a sweep that then fails on storage waits
 * for the next interval.
 */
#include "ExpirySweep.h"

#include "MediaStore.h"
#include "OperatorLog.h"
#include "RenderFolders.h"
#include "StorageError.h"

int ExpirySweep::runIfDue(std::int64_t now) {
    try {
        if (!stores_.tasks.claimTask("render-sweep", now, interval_)) return -1;
        int removed = folders_.sweep(now);
        // Uses the same clock value as the folder sweep; records older than maxAge_ go.
        stores_.renders.forgetRenderFolders(now - maxAge_);
        if (removed > 0) log_.info("render: removed " + std::to_string(removed) + " expired render folders");
        // What writes of processes that died left in the media folders, once they are surely over.
        int abandoned = 0;
        for (const char* kind : {"media/images/", "media/sounds/", "media/thumbs/"})
            abandoned += folders_.media().removeAbandoned(kind, kAbandonedSeconds);
        if (abandoned > 0)
            log_.info("media: removed " + std::to_string(abandoned) + " files of writes that never ended");
        return removed;
    } catch (const StorageError& error) {
        log_.warn(std::string("render: sweep skipped: ") + error.what());
        return -1;
    }
}
