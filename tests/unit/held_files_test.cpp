// The copy made anew and moved by its handle onto the log's name, whatever held it before.
#include "files/text/held_files.h"
#include "files/text/text_files.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

using HeldFiles = TempFolderTest;

// The move after the log's close: onto a free name or over the log in one step; the copy stays
// open under its new name, and its close keeps what it holds.
TEST_F(HeldFiles, TheCopyTakesTheLogsNameByItsHandle) {
    for (bool logThere : {false, true}) {
        SCOPED_TRACE(logThere ? "over the log" : "onto a free name");
        Errors = {};
        std::filesystem::remove(Folder / "ALL.TXT");
        std::filesystem::remove(Folder / "ALL.TMP");
        if (logThere) WriteFileBytes(Name("ALL.TXT"), "log\r\n");
        ASSERT_FALSE(Failed(CreateTextOutput(2, Name("ALL.TMP"))));
        WriteTextLine(2, "copy");
        ASSERT_FALSE(Failed(SealOutput(2)));

        FileError moved = MoveOpenOutput(2, Name("ALL.TXT"), MoveKind::AfterLogClosed);
        WriteTextLine(2, "after");
        CloseFile(2);

        EXPECT_FALSE(Failed(moved)) << moved.Code;
        EXPECT_EQ(Errors.FailureCount, 0u);
        EXPECT_EQ(FileBytes(Name("ALL.TXT")), "copy\r\nafter\r\n");
        EXPECT_FALSE(Exists(Name("ALL.TMP")));
    }
}

// The move while the log is still held: the system does it (the held log keeps the old bytes,
// which the run can still read), or refuses it for the way it was asked and changes nothing
// (Windows before 10 version 1607, and Wine), so that the run moves the copy after the log's close.
TEST_F(HeldFiles, TheMoveWhileTheLogIsHeldGoesThroughOrChangesNothing) {
    WriteFileBytes(Name("ALL.TXT"), "log\r\n");
    ASSERT_FALSE(Failed(OpenTextInput(1, Name("ALL.TXT"))));
    ASSERT_FALSE(Failed(CreateTextOutput(2, Name("ALL.TMP"))));
    WriteTextLine(2, "copy");
    SealOutput(2);

    FileError moved = MoveOpenOutput(2, Name("ALL.TXT"), MoveKind::WhileLogHeld);
    Text line;
    ReadTextLine(1, line);
    CloseFile(1);
    CloseFile(2);

    EXPECT_EQ(line, "log");
    if (Failed(moved)) {
        EXPECT_EQ(moved.Code, ERROR_INVALID_PARAMETER);
        EXPECT_EQ(FileBytes(Name("ALL.TXT")), "log\r\n");
        EXPECT_EQ(FileBytes(Name("ALL.TMP")), "copy\r\n");
    } else {
        EXPECT_EQ(FileBytes(Name("ALL.TXT")), "copy\r\n");
        EXPECT_FALSE(Exists(Name("ALL.TMP")));
    }
}

// A made-anew copy never opens an existing name: it is left as it was.
TEST_F(HeldFiles, ACopyIsNeverMadeOverAnExistingFile) {
    WriteFileBytes(Name("ALL.TMP"), "an older copy\r\n");
    FileError made = CreateTextOutput(2, Name("ALL.TMP"));
    EXPECT_TRUE(Failed(made));
    EXPECT_EQ(made.Code, ERROR_FILE_EXISTS);
    EXPECT_EQ(FileBytes(Name("ALL.TMP")), "an older copy\r\n");
    ASSERT_FALSE(Failed(DeleteNamedFile(Name("ALL.TMP"))));
    EXPECT_FALSE(Failed(CreateTextOutput(2, Name("ALL.TMP"))));
    CloseFile(2);
    EXPECT_EQ(FileBytes(Name("ALL.TMP")), "");
}
