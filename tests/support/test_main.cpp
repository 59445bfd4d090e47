// GoogleTest's main for the suites that use the platform: the platform is made ready first, as
// the program's entry makes it ready, and every test must leave the process as it found it.
#include "process_state_check.h"
#include "test_platform.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ReadyTestPlatform();
    testing::InitGoogleTest(&argc, argv);
    CheckProcessStateAroundEachTest();
    return RUN_ALL_TESTS();
}
