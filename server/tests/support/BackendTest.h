#pragma once

#include "ServerProcess.h"
#include "Storage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// Runs a test once on each storage backend: the SQLite file in the data folder, and a fresh
// database on the PostgreSQL test cluster (skipped with a message when there is none).
class BackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;

    bool onPostgres() const { return GetParam() == "postgres"; }
    // Server arguments that put it on this test's database; the same for every process of a test.
    std::vector<std::string> databaseArgs(std::vector<std::string> extra = {});
    // The database a server of this test uses, opened as the server opens it.
    std::unique_ptr<Storage> openStorage(const ServerProcess& server) {
        return openStorage(server.dataDir());
    }
    std::unique_ptr<Storage> openStorage(const std::string& dataDir);

private:
    std::string database_;
};

#define VIDORA_ON_EACH_BACKEND(Suite)                                                                        \
    INSTANTIATE_TEST_SUITE_P(                                                                                \
        Backends, Suite, ::testing::Values("sqlite", "postgres"),                                            \
        [](const ::testing::TestParamInfo<std::string>& backend) { return backend.param; })
