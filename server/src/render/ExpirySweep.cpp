#include "ExpirySweep.h"

#include "OperatorLog.h"
#include "RenderFolders.h"
#include "StorageError.h"

int ExpirySweep::runIfDue(std::int64_t now) {
    try {
        if (!stores_.tasks.claimTask("render-sweep", now, interval_)) return -1;
        int removed = folders_.sweep(now);
        stores_.renders.forgetRenderFolders(now - maxAge_);
        if (removed > 0) log_.info("render: removed " + std::to_string(removed) + " expired render folders");
        return removed;
    } catch (const StorageError& error) {
        log_.warn(std::string("render: sweep skipped: ") + error.what());
        return -1;
    }
}
