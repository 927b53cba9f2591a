// The claim that lets one render of a folder run at a time, when the database's disk fills up
// while a render runs: the render's end gives the claim up whatever happens, and a full disk is
// answered as a full disk.
#include "ActionReply.h"
#include "ExpirySweep.h"
#include "OperatorLog.h"
#include "RenderActions.h"
#include "RenderFolders.h"
#include "RenderQueue.h"
#include "ServerConfig.h"
#include "SqliteDatabase.h"
#include "SqliteStorage.h"
#include "SystemClock.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

using nlohmann::json;

namespace {
// The real SQLite storage, whose disk can be made full for the claims of renders.
class FillingStorage : public SqliteStorage {
public:
    using SqliteStorage::SqliteStorage;
    bool claimsFull = false;
    bool releasesFull = false;
    bool claimRender(const std::string& folder, std::int64_t now, std::int64_t staleBefore) override {
        if (claimsFull) throw StorageFullError("sqlite step: database or disk is full");
        return SqliteStorage::claimRender(folder, now, staleBefore);
    }
    void releaseRender(const std::string& folder) override {
        if (releasesFull) throw StorageFullError("sqlite step: database or disk is full");
        SqliteStorage::releaseRender(folder);
    }
};

std::string scratch() {
    auto dir = std::filesystem::temp_directory_path() / ("vidora-claim-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

struct RenderRig {
    std::string dir = scratch();
    ServerConfig config = [] {
        ServerConfig c;
        c.encoderIdleSeconds = 0; // full renders only
        return c;
    }();
    std::ostringstream logText;
    OperatorLog log{logText};
    SystemClock clock;
    FillingStorage storage{dir + "/vidora.sqlite"};
    RenderFolders folders{dir + "/render", 3600};
    RenderQueue queue{1, 2};
    ExpirySweep sweep{folders, storage, log, 600, 3600};
    RenderActions actions{folders, queue, clock, log, config, storage, sweep};
    ~RenderRig() { std::filesystem::remove_all(dir); }

    static httplib::Request request(const std::map<std::string, std::string>& params, std::string body = {}) {
        httplib::Request request;
        request.remote_addr = "127.0.0.1";
        for (const auto& [name, value] : params)
            request.params.emplace(name, value);
        request.body = std::move(body);
        return request;
    }
    json render(const std::string& folder) {
        return actions.render(request({{"folder", folder}, {"fps", "6"}}));
    }
};
} // namespace

TEST(RenderClaim, ARenderThatEndedOnAFullDiskCanBeTriedAgainOnceThereIsRoom) {
    RenderRig rig;
    std::string folder = rig.actions.project(RenderRig::request({})).value("folder", "");
    ASSERT_FALSE(folder.empty());
    const auto jpegs = TestMedia::jpegs(3);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(ActionReply::isSuccess(rig.actions.image(
            RenderRig::request({{"folder", folder}, {"imgNum", std::to_string(i)}}, jpegs[i - 1]))));

    // The disk fills up during the render: ffmpeg cannot write the film, the claim cannot be dropped.
    rig.config.ffmpeg = "false";
    rig.storage.releasesFull = true;
    json failed = rig.render(folder);
    EXPECT_FALSE(ActionReply::isSuccess(failed)) << failed.dump();
    EXPECT_NE(rig.logText.str().find("claim not released"), std::string::npos) << rig.logText.str();

    // Room again: the child's next try renders the film.
    rig.config.ffmpeg = "ffmpeg";
    rig.storage.releasesFull = false;
    json film = rig.render(folder);
    EXPECT_TRUE(ActionReply::isSuccess(film)) << film.dump() << rig.logText.str();
    EXPECT_TRUE(std::filesystem::exists(rig.folders.filmPath(folder)));
    EXPECT_TRUE(rig.storage.claimRender(folder, rig.clock.nowSeconds(), 0)) << "no claim left behind";
}

TEST(RenderClaim, AFullDatabaseDiskIsToldApartFromADatabaseThatIsGone) {
    RenderRig rig;
    std::string folder = rig.actions.project(RenderRig::request({})).value("folder", "");
    ASSERT_TRUE(ActionReply::isSuccess(rig.actions.image(
        RenderRig::request({{"folder", folder}, {"imgNum", "1"}}, TestMedia::jpegs(1)[0]))));
    rig.storage.claimsFull = true;
    EXPECT_THROW(rig.render(folder), StorageFullError);

    // SQLite's own answer on a database that has no room left, to a statement and to a script.
    static const SqlStatement kFill{"fill", "INSERT INTO log_entries(\"time\", address, message) "
                                            "VALUES(0, '', zeroblob(?))"};
    SqliteDatabase database(rig.dir + "/small.sqlite");
    database.with([](SqlConnection& db) {
        db.script("PRAGMA max_page_count = 1"); // no more pages than it has
        EXPECT_THROW(db.run(kFill, {100000}), StorageFullError);
        EXPECT_THROW(db.script("CREATE TABLE t(x BLOB); INSERT INTO t VALUES(zeroblob(100000))"),
                     StorageFullError);
    });

    EXPECT_NE(ActionReply::storageFailure(true).value("error", "").find("disk is full"), std::string::npos);
    EXPECT_NE(ActionReply::storageFailure(false).value("error", "").find("cannot be reached"),
              std::string::npos);
}
