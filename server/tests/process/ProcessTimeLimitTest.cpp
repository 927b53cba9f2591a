// Every program the server runs stops at its deadline, with a process file descriptor and in the
// polling way used where the kernel has none.
#include "ChildWaiter.h"
#include "PipedProcess.h"
#include "ProcessRunner.h"

#include <gtest/gtest.h>

#include <csignal>

class ProcessTimeLimit : public testing::TestWithParam<bool> {
protected:
    void SetUp() override { ChildWaiter::forcePolling(GetParam()); }
    void TearDown() override { ChildWaiter::forcePolling(false); }
};

INSTANTIATE_TEST_SUITE_P(Waiting, ProcessTimeLimit, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& polling) {
                             return polling.param ? std::string("withoutPidfd") : std::string("withPidfd");
                         });

TEST_P(ProcessTimeLimit, APipedProgramThatHangsIsStoppedAtItsDeadline) {
    PipedProcess process;
    std::string error;
    ASSERT_TRUE(process.start({"sleep", "60"}, "/dev/null", error)) << error;
    ProcessResult result = process.wait(1);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_EQ(result.error, "stopped after 1 s");
    process.kill(); // after the wait: signals nobody
}

TEST_P(ProcessTimeLimit, ARunProgramThatHangsIsStoppedAtItsDeadline) {
    ProcessResult result = ProcessRunner::run({"sleep", "60"}, {}, {}, 1);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.exitCode, -1);
}

TEST_P(ProcessTimeLimit, ProgramsThatFinishReportTheirExitCode) {
    EXPECT_EQ(ProcessRunner::run({"sh", "-c", "exit 3"}, {}, {}, 30).exitCode, 3);
    ProcessResult fine = ProcessRunner::run({"cat"}, "text on stdin", {}, 30);
    EXPECT_FALSE(fine.timedOut);
    EXPECT_EQ(fine.exitCode, 0);
    PipedProcess process;
    std::string error;
    ASSERT_TRUE(process.start({"sh", "-c", "cat > /dev/null; exit 4"}, "/dev/null", error)) << error;
    EXPECT_TRUE(process.write("frames"));
    process.closeInput();
    ProcessResult piped = process.wait(30);
    EXPECT_FALSE(piped.timedOut);
    EXPECT_EQ(piped.exitCode, 4);
}

// An encoder stopped by another thread while its job was about to start it (a newer sound came,
// the folder was spoiled): the kill is not lost, and the program never runs.
TEST_P(ProcessTimeLimit, AProgramKilledBeforeItStartsNeverRuns) {
    PipedProcess process;
    process.kill();
    std::string error;
    EXPECT_FALSE(process.start({"sleep", "60"}, "/dev/null", error));
    EXPECT_EQ(error, "stopped before it started");
    EXPECT_FALSE(process.wait(1).started);
}
