#include "core/TestApp.h"
#include "doubles/HeadlessDevices.h"

#include "platform/PlatformAssembly.h"
#include "platform/SystemInfo.h"
#include "platform/UrlFetch.h"

#include <gtest/gtest.h>

TEST(PlatformAssembly, TakesWhatTheProgramBringsAndMakesQtsOwnOnceForTheRest) {
    vidora::test::ensureApp();
    HeadlessDevices devices;
    Platform doubles = devices.makePlatform(QStringLiteral("/nowhere"), QStringLiteral("/assets"));
    PlatformAssembly assembly;
    assembly.given = doubles;
    // Two services the program does not bring: the system facts and the load queue are Qt's.
    assembly.given.system = nullptr;
    assembly.given.fetch = nullptr;
    const Platform first = assembly.platform();
    EXPECT_NE(dynamic_cast<QtSystemInfo*>(first.system), nullptr);
    EXPECT_NE(dynamic_cast<QtUrlFetch*>(first.fetch), nullptr);
    EXPECT_EQ(first.http, doubles.http);
    EXPECT_EQ(first.camera, doubles.camera);
    EXPECT_EQ(first.sound, doubles.sound);
    EXPECT_EQ(first.clock, doubles.clock);
    EXPECT_EQ(first.roots.appStorage, doubles.roots.appStorage);

    // Asked again (another storage folder, a service given now), the made ones are the same.
    assembly.given.roots = StorageRoots::resolve(QStringLiteral("/elsewhere"), QStringLiteral("/assets"));
    assembly.given.fetch = doubles.fetch;
    const Platform second = assembly.platform();
    EXPECT_EQ(second.system, first.system);
    EXPECT_EQ(second.fetch, doubles.fetch);
    EXPECT_NE(second.roots.appStorage, first.roots.appStorage);
}
