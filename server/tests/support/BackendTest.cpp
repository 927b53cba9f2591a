/*
 * Gives a test its database on demand: on PostgreSQL the first call of databaseArgs or openStorage
 * creates one and keeps its name, later calls reuse it, and TearDown drops it.
 */
#include "BackendTest.h"

#include "PostgresRig.h"
#include "StorageFactory.h"

void BackendTest::SetUp() {
    if (onPostgres() && !PostgresRig::adminUrl()) GTEST_SKIP() << PostgresRig::kMissing;
}

void BackendTest::TearDown() {
    // The name stays empty on SQLite and in tests that asked for no database.
    if (!database_.empty()) PostgresRig::dropDatabase(database_);
}

std::vector<std::string> BackendTest::databaseArgs(std::vector<std::string> extra) {
    if (onPostgres()) {
        if (database_.empty()) database_ = PostgresRig::createDatabase();
        extra.push_back("--database");
        extra.push_back(PostgresRig::databaseUrl(database_));
    }
    return extra;
}

std::unique_ptr<Storage> BackendTest::openStorage(const std::string& dataDir) {
    if (onPostgres()) {
        if (database_.empty()) database_ = PostgresRig::createDatabase();
        return StorageFactory::open(PostgresRig::databaseUrl(database_), 2);
    }
    return StorageFactory::open("sqlite:" + dataDir + "/vidora.sqlite", 1);
}
