// Accounts nobody logged into for six months (183 days) are deleted with everything they own,
// on the server's own clock moved forward by the test.
#include "BackendTest.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

using nlohmann::json;

class AccountSweeping : public BackendTest {};
VIDORA_ON_EACH_BACKEND(AccountSweeping);

namespace {
const long long kDay = 24 * 3600;

struct Account {
    std::string name;
    long long id = 0;
    long long project = 0, scene = 0, sound = 0;
    std::vector<long long> images;
};

json as(ServerProcess& server, const std::string& name, std::map<std::string, std::string> variables) {
    variables["name"] = name;
    variables["password"] = name + " kode";
    return server.action(variables);
}

json uploadAs(ServerProcess& server, const std::string& name, std::map<std::string, std::string> parameters,
              const std::string& body) {
    parameters["name"] = name;
    parameters["password"] = name + " kode";
    return server.upload(parameters, body);
}

Account create(ServerProcess& server, const std::string& name) {
    json reply = as(server, name, {{"action", "create"}, {"email", name + "@skole.dk"}});
    EXPECT_TRUE(reply["success"].get<bool>()) << reply.dump();
    Account account;
    account.name = name;
    account.id = reply.value("ID", 0LL);
    return account;
}

bool logsIn(ServerProcess& server, const std::string& name) {
    return as(server, name, {{"action", "login"}})["success"].get<bool>();
}

// A project with a scene, a recording and two frames, as the online export leaves it.
void exportWork(ServerProcess& server, Account& account) {
    account.project = as(server, account.name,
                         {{"action", "projectnew"}, {"title", "Film"}, {"format", "ipad"}})["project"]["ID"];
    account.scene = as(server, account.name,
                       {{"action", "scenenew"},
                        {"projectID", std::to_string(account.project)},
                        {"title", "S"}})["scene"]["ID"];
    account.sound = uploadAs(server, account.name, {{"action", "soundsave"}, {"catID", "4"}},
                             TestMedia::wav(0.2))["snd"]["ID"];
    for (const std::string& jpeg : TestMedia::jpegs(2))
        account.images.push_back(uploadAs(server, account.name,
                                          {{"action", "imagesave"},
                                           {"format", "ipad"},
                                           {"projectID", std::to_string(account.project)},
                                           {"sceneID", std::to_string(account.scene)}},
                                          jpeg)["img"]["ID"]);
}

int sweepsLogged(const ServerProcess& server) {
    std::string log = server.operatorLog();
    int count = 0;
    for (auto at = log.find("accounts: sweep removed"); at != std::string::npos;
         at = log.find("accounts: sweep removed", at + 1))
        ++count;
    return count;
}

// The server sweeps on its own thread: wait (bounded) for the next sweep after moving the clock.
bool advanceAndAwaitSweep(ServerProcess& server, long long seconds) {
    int before = sweepsLogged(server);
    server.advanceClock(seconds);
    for (int i = 0; i < 500; ++i) {
        if (sweepsLogged(server) > before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
} // namespace

TEST_P(AccountSweeping, SixMonthsWithoutALoginDeleteTheAccountWithAllItOwned) {
    ServerProcess server(databaseArgs({"--sweep-interval", "1"}));
    ASSERT_TRUE(advanceAndAwaitSweep(server, 0) || sweepsLogged(server) > 0) << "a sweep at start-up";
    Account idle = create(server, "Gammel");
    exportWork(server, idle);
    Account active = create(server, "Aktiv");
    ASSERT_EQ(idle.images.size(), 2u);

    auto storage = openStorage(server);
    std::vector<std::string> files = {server.dataDir() + "/media/sounds/" +
                                      storage->findSound(idle.sound)->file};
    for (long long image : idle.images)
        files.push_back(server.dataDir() + "/media/images/" + storage->findImage(image)->file);
    for (const std::string& file : files)
        ASSERT_TRUE(std::filesystem::exists(file)) << file;

    // Day 31: the active account logs in; a new one is made and never logs in.
    ASSERT_TRUE(advanceAndAwaitSweep(server, 31 * kDay));
    ASSERT_TRUE(logsIn(server, "Aktiv"));
    Account never = create(server, "Aldrig");

    // Two hours short of 183 days: nothing goes yet.
    ASSERT_TRUE(advanceAndAwaitSweep(server, 152 * kDay - 2 * 3600));
    EXPECT_TRUE(storage->findUserById(idle.id));

    // One day later (six months and a day since its creation) the idle account has gone with its
    // project, scene, sound, images and files; the one that logged in five months ago stays, as
    // does the one made five months ago that never logged in.
    ASSERT_TRUE(advanceAndAwaitSweep(server, kDay + 2 * 3600)) << "daily, without a restart";
    EXPECT_FALSE(storage->findUserById(idle.id));
    EXPECT_FALSE(storage->findProject(idle.project));
    EXPECT_FALSE(storage->findScene(idle.scene));
    EXPECT_FALSE(storage->findSound(idle.sound));
    for (long long image : idle.images)
        EXPECT_FALSE(storage->findImage(image));
    for (const std::string& file : files)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_FALSE(logsIn(server, "Gammel"));
    EXPECT_TRUE(storage->findUserById(never.id));
    ASSERT_TRUE(logsIn(server, "Aktiv")) << "a login five months ago kept it";

    // Six months and a day after its creation the account that never logged in goes too; the
    // one that logged in on day 184 stays.
    ASSERT_TRUE(advanceAndAwaitSweep(server, 31 * kDay));
    EXPECT_FALSE(storage->findUserById(never.id));
    EXPECT_TRUE(storage->findUserById(active.id));

    std::string log = server.operatorLog();
    EXPECT_NE(log.find("accounts: deleted user " + std::to_string(idle.id) + ","), std::string::npos) << log;
    EXPECT_NE(log.find("accounts: deleted user " + std::to_string(never.id) + ","), std::string::npos);
    for (const char* secret : {"Gammel@skole.dk", "Gammel kode", "Aldrig@skole.dk", "Aldrig kode"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_P(AccountSweeping, ARestartSweepsAtOnce) {
    ServerProcess server(databaseArgs({"--sweep-interval", "3600"}));
    Account idle = create(server, "Gammel");
    server.advanceClock(184 * kDay);
    int before = sweepsLogged(server);
    server.restart();
    for (int i = 0; i < 500 && sweepsLogged(server) == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(openStorage(server)->findUserById(idle.id)) << server.operatorLog();
}
