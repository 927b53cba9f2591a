#include "core/TestApp.h"

#include "platform/SystemInfo.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sys/statvfs.h>

TEST(QtSystemInfo, DescribesTheRuntime) {
    vidora::test::ensureApp();
    QtSystemInfo info;
    EXPECT_EQ(info.runtimeVersion(), QStringLiteral("Qt ") + qVersion());
    EXPECT_TRUE(QRegularExpression("^[a-z]{2,3}$").match(info.language()).hasMatch())
        << qPrintable(info.language());
    EXPECT_FALSE(info.osText().isEmpty());
    EXPECT_FALSE(info.runtimeKind().isEmpty());
#ifdef QT_NO_DEBUG
    EXPECT_FALSE(info.isDebugBuild());
#else
    EXPECT_TRUE(info.isDebugBuild());
#endif
}

TEST(QtSystemInfo, MemoryFiguresFollowAllocations) {
    QtSystemInfo info;
    const qint64 heapBefore = info.memoryInUse();
    const qint64 residentBefore = info.processMemory();
    EXPECT_GT(heapBefore, 0);
    EXPECT_GT(residentBefore, 0);
    EXPECT_GT(info.freeMemory(), 0);

    constexpr std::size_t size = 64 * 1024 * 1024;
    auto block = std::make_unique<char[]>(size);
    std::memset(block.get(), 1, size); // touch every page so that it becomes resident
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer brings its own allocator, which the heap statistics do not see.
    EXPECT_GE(info.memoryInUse() - heapBefore, qint64(size));
#endif
    EXPECT_GE(info.processMemory() - residentBefore, qint64(size) / 2);
}

TEST(QtSystemInfo, FreeDiskSpaceIsSixtyFourBit) {
    const QString dir = vidora::test::freshDir("disk");
    QtSystemInfo info;
    struct statvfs fs {};
    ASSERT_EQ(statvfs(dir.toLocal8Bit().constData(), &fs), 0);
    const qint64 expected = qint64(fs.f_bavail) * qint64(fs.f_frsize);

    const qint64 reported = info.freeDiskSpace(dir);
    EXPECT_GT(reported, 0);
    // Other programs write meanwhile; the figures agree to within a little.
    EXPECT_NEAR(double(reported), double(expected), 256.0 * 1024 * 1024);
    if (expected > 4'294'967'295LL) {
        EXPECT_GT(reported, 4'294'967'295LL);
    }

    // A root not created yet lies on the volume of its nearest existing folder.
    EXPECT_NEAR(double(info.freeDiskSpace(dir + "/not/yet/there")), double(reported), 256.0 * 1024 * 1024);
    EXPECT_EQ(info.freeDiskSpace(QString()), 0);
}
