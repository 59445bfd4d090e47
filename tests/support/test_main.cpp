// GoogleTest's main for the suites that use the platform: the platform is made ready first, as
// the program's entry makes it ready.
#include "test_platform.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ReadyTestPlatform();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
