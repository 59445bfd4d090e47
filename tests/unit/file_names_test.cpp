#include "files/log/file_names.h"

#include "support/temp_folder.h"
#include "base/error_numbers.h"

#include <gtest/gtest.h>

#include <filesystem>

using FileNames = TempFolderTest;

// The two ways the copy takes the log's name: onto a free name only, or over the log in one step.
TEST_F(FileNames, TheCopyTakesAFreeNameOrReplacesTheLogInOneStep) {
    const struct {
        const char* situation;
        bool logThere;
        RenameMode mode;
        uint8_t recorded;
        const char* logAfter;
        bool copyLeft;
    } cases[] = {
        {"free name, keep existing", false, RenameMode::KeepExisting, 0, "copy", false},
        {"free name, replace existing", false, RenameMode::ReplaceExisting, 0, "copy", false},
        // ERROR_ALREADY_EXISTS maps to 75, recorded as 58
        {"taken name, keep existing", true, RenameMode::KeepExisting, FileAlreadyExistsError, "log",
         true},
        {"taken name, replace existing", true, RenameMode::ReplaceExisting, 0, "copy", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Errors = {};
        std::filesystem::remove(Folder / "ALL.TXT");
        if (c.logThere) WriteFileBytes(Name("ALL.TXT"), "log");
        WriteFileBytes(Name("ALL.TMP"), "copy");

        RenameFileDurably(Name("ALL.TMP"), Name("ALL.TXT"), c.mode);

        EXPECT_EQ(Errors.ErrorNumber, c.recorded);
        EXPECT_EQ(FileBytes(Name("ALL.TXT")), c.logAfter);
        EXPECT_EQ(Exists(Name("ALL.TMP")), c.copyLeft);
    }
}

TEST_F(FileNames, EnvironmentTextIsTheValueOrEmpty) {
    ASSERT_TRUE(SetEnvironmentVariableW(Wide("CALLTRIM_TEST_VALUE").c_str(),
                                        Wide("C:\\Users\\op\\AppData\\Local").c_str()));
    EXPECT_EQ(GetEnvironmentText("CALLTRIM_TEST_VALUE"), "C:\\Users\\op\\AppData\\Local");
    SetEnvironmentVariableW(Wide("CALLTRIM_TEST_VALUE").c_str(), nullptr);
    EXPECT_EQ(GetEnvironmentText("CALLTRIM_TEST_VALUE"), "");
    EXPECT_EQ(Errors.FailureCount, 0u);
}
