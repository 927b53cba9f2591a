// The main of the test programs: the tests, then the application and the test folders are
// destroyed and the program ends the way the studio does.
#include "core/TestApp.h"

#include "platform/ProcessEnd.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    delete QCoreApplication::instance();
    vidora::test::removeFreshDirs();
    endProcess(result);
}
