#pragma once

#include <optional>
#include <string>
#include <vector>

// The private PostgreSQL cluster the test script starts (scripts/pg-rig.sh): a fresh database
// per test, made and dropped through libpq.
class PostgresRig {
public:
    // The connection string of the rig's maintenance database; empty without the rig.
    static std::optional<std::string> adminUrl();
    static std::string createDatabase(); // gives its name
    // A statement on the maintenance database as the cluster's superuser; throws when it fails.
    static void admin(const std::string& sql);
    static void dropDatabase(const std::string& name);
    static std::string databaseUrl(const std::string& name);
    // The first column of what a query on a test's database gives, as text; throws when it fails.
    static std::vector<std::string> column(const std::string& database, const std::string& sql);
    // Runs the rig script ("start DIR", "stop DIR"); false when it failed.
    static bool script(const std::string& command, const std::string& dir, std::string& output);
    // Starts a cluster of its own ("start DIR", DIR empty for a fresh one); gives its folder and
    // connection string, read by what they are, not by where they stand in the output.
    static bool start(const std::string& dir, std::string& startedDir, std::string& url, std::string& output);
    static constexpr const char* kMissing =
        "no PostgreSQL test cluster (VIDORA_TEST_POSTGRES unset; scripts/test.sh starts one)";
};
