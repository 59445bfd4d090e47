// Stamps of files as the replace decision takes them, through the real file API (natively and
// under Wine): which file a name holds, the same through its name and its open handle whatever
// program holds it; another file of the same bytes is another file; a folder is no plain file;
// and the copy is never the open log.
#include "files/system/file_stamps.h"
#include "files/text/text_files.h"
#include "base/error_numbers.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

using FileStamps = TempFolderTest;

TEST_F(FileStamps, ANameAndItsOpenHandleGiveTheSameFile) {
    Text log = Name("ALL.TXT");
    WriteFileBytes(log, "K1ABC W1XYZ\r\n");
    OpenTextInput(1, log); // no sharing: the name is asked about all the same
    FileStamp open, named;
    ASSERT_TRUE(StampOfOpenFile(1, &open));
    ASSERT_TRUE(StampOfNamedFile(log, &named));
    CloseFile(1);
    EXPECT_TRUE(IsPlainFile(open));
    EXPECT_TRUE(IsPlainFile(named));
    EXPECT_TRUE(SameStamp(open, named));
    EXPECT_EQ(named.Size, 13u);
    EXPECT_NE(named.LastWriteTime, 0u);
    EXPECT_EQ(Errors.FailureCount, 0u);
}

TEST_F(FileStamps, AnotherFileWithTheSameBytesIsAnotherFileEvenUnderTheSameName) {
    Text log = Name("ALL.TXT");
    Text twin = Name("twin.txt");
    WriteFileBytes(log, "K1ABC\r\n");
    WriteFileBytes(twin, "K1ABC\r\n");
    FileStamp logStamp, twinStamp, afterMove;
    ASSERT_TRUE(StampOfNamedFile(log, &logStamp));
    ASSERT_TRUE(StampOfNamedFile(twin, &twinStamp));
    EXPECT_FALSE(SameFile(logStamp, twinStamp));
    ASSERT_TRUE(MoveFileExW(Wide(twin).c_str(), Wide(log).c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(StampOfNamedFile(log, &afterMove));
    EXPECT_TRUE(SameFile(afterMove, twinStamp));
    EXPECT_FALSE(SameStamp(afterMove, logStamp));
}

TEST_F(FileStamps, NothingByTheNameIsAStampOfNoFileAndAFolderIsNoPlainFile) {
    FileStamp missing{true, true, 0, 1, 1, 1, 1};
    ASSERT_TRUE(StampOfNamedFile(Name("ALL.TXT"), &missing));
    EXPECT_FALSE(missing.Exists);
    EXPECT_TRUE(SameStamp(missing, FileStamp{}));
    EXPECT_EQ(Errors.FailureCount, 0u);

    std::filesystem::create_directories(Folder / "ALL.TMP");
    FileStamp folder;
    EXPECT_FALSE(StampOfNamedFile(Name("ALL.TMP"), &folder) && IsPlainFile(folder));
}

TEST_F(FileStamps, TheOpenLogIsNeverEmptiedAsTheCopy) {
    Text log = Name("ALL.TXT");
    WriteFileBytes(log, "K1ABC\r\n");
    OpenTextInput(1, log);
    OpenTextOutput(2, log);
    EXPECT_EQ(Errors.ErrorNumber, PermissionDeniedError);
    WriteTextLine(2, "never written");
    CloseFile(2);
    CloseFile(1);
    EXPECT_EQ(FileBytes(log), "K1ABC\r\n");
}
