#include "files/log/file_names.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

using FileNames = TempFolderTest;

TEST_F(FileNames, EnvironmentTextIsTheValueOrEmpty) {
    ASSERT_TRUE(SetEnvironmentVariableW(Wide("CALLTRIM_TEST_VALUE").c_str(),
                                        Wide("C:\\Users\\op\\AppData\\Local").c_str()));
    EXPECT_EQ(GetEnvironmentText("CALLTRIM_TEST_VALUE"), "C:\\Users\\op\\AppData\\Local");
    SetEnvironmentVariableW(Wide("CALLTRIM_TEST_VALUE").c_str(), nullptr);
    EXPECT_EQ(GetEnvironmentText("CALLTRIM_TEST_VALUE"), "");
    EXPECT_EQ(Errors.FailureCount, 0u);
}
