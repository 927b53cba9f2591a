// A sanitizer's report from a server the test ran fails that test: the server's threads (the
// media store, the proxy's forwarded addresses, renders) are where the races would be.
#include "ServerProcess.h"

#include <gtest/gtest.h>

namespace {
class ServerReportsFail : public ::testing::Environment {
public:
    void SetUp() override {
        ServerProcess::onSanitizerReport([](const std::string& report) {
            ADD_FAILURE() << "the server's sanitizer reported:\n" << report;
        });
    }
};
[[maybe_unused]] ::testing::Environment* const installed =
    ::testing::AddGlobalTestEnvironment(new ServerReportsFail);
} // namespace
