// What each text-file operation records when it fails, and what it leaves behind: the opens,
// reads and writes, and the operations on the held files (the copy made anew, moved, removed).
#include "files/text/held_files.h"
#include "files/text/text_files.h"

#include "support/temp_folder.h"
#include "base/error_numbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Step = std::function<void(const Text& dir)>;

struct FailureCase {
    const char* Situation;
    Step SetUp;
    Step Operation;
    ErrorNumberValue Number; // 0: nothing recorded
    uint32_t Failures;
    Step Check; // the files afterwards
};

} // namespace

using FileFailures = TempFolderTest;

TEST_F(FileFailures, EachFailureRecordsItsNumberAndLeavesTheFilesAlone) {
    auto log = [](const Text& dir) { return dir + "ALL.TXT"; };
    auto copy = [](const Text& dir) { return dir + "ALL.TMP"; };
    auto withLog = [&](const Text& dir) { WriteFileBytes(log(dir), "ab\r\ncd\r\n"); };
    auto withBoth = [&](const Text& dir) {
        withLog(dir);
        WriteFileBytes(copy(dir), "selected\r\n");
    };
    auto nothing = [](const Text&) {};
    auto logUnchanged = [&](const Text& dir) { EXPECT_EQ(FileBytes(log(dir)), "ab\r\ncd\r\n"); };
    auto bothUnchanged = [&](const Text& dir) {
        logUnchanged(dir);
        EXPECT_EQ(FileBytes(copy(dir)), "selected\r\n");
    };
    auto noCopy = [&](const Text& dir) { EXPECT_FALSE(Exists(copy(dir))); };

    FailureCase cases[] = {
        {"input: a pattern in the name", withLog,
         [&](const Text& dir) { OpenTextInput(1, dir + "ALL.T?T"); }, BadFileNameError, 1,
         logUnchanged},
        {"output: the empty name", nothing, [](const Text&) { OpenTextOutput(2, ""); },
         BadFileNameError, 1, noCopy},
        {"input: a negative number", withLog, [&](const Text& dir) { OpenTextInput(-1, log(dir)); },
         BadFileNumberError, 1, logUnchanged},
        {"output: the number is already open", withLog,
         [&](const Text& dir) {
             OpenTextInput(1, log(dir));
             OpenTextOutput(1, copy(dir));
         },
         FileAlreadyOpenError, 1,
         [&](const Text& dir) {
             noCopy(dir);
             Text line;
             ReadTextLine(1, line); // the log is still open as it was
             EXPECT_EQ(line, "ab");
             CloseFile(1);
         }},
        {"input: the log is missing", nothing, [&](const Text& dir) { OpenTextInput(1, log(dir)); },
         FileNotFoundError, 1, [&](const Text& dir) { EXPECT_FALSE(Exists(log(dir))); }},
        {"output: the folder is missing", nothing,
         [&](const Text& dir) { OpenTextOutput(2, dir + "GONE" + PathSeparator + "ALL.TMP"); },
         PathNotFoundError, 1, [&](const Text& dir) { EXPECT_FALSE(Exists(dir + "GONE")); }},
        {"input: another program holds the log",
         [&](const Text& dir) {
             withLog(dir);
             Hold(log(dir));
         },
         [&](const Text& dir) { OpenTextInput(1, log(dir)); }, PermissionDeniedError, 1,
         [&](const Text& dir) {
             LetGo();
             logUnchanged(dir);
         }},
        {"output: another program holds the copy",
         [&](const Text& dir) {
             WriteFileBytes(copy(dir), "older copy");
             Hold(copy(dir));
         },
         [&](const Text& dir) { OpenTextOutput(2, copy(dir)); }, PermissionDeniedError, 1,
         [&](const Text& dir) {
             LetGo();
             EXPECT_EQ(FileBytes(copy(dir)), "older copy");
         }},
        {"end test: the number is not open", nothing,
         [](const Text&) { EXPECT_TRUE(AtEndOfFile(1)); }, FileNotFoundError, 1, nothing},
        {"read: the number is not open", nothing,
         [](const Text&) {
             Text line = "x";
             ReadTextLine(1, line);
             EXPECT_EQ(line, "");
         },
         BadFileNumberError, 1, nothing},
        {"read: the copy is open for output", nothing,
         [&](const Text& dir) {
             OpenTextOutput(2, copy(dir));
             Text line;
             ReadTextLine(2, line);
             CloseFile(2);
         },
         BadFileModeError, 1, [&](const Text& dir) { EXPECT_EQ(FileBytes(copy(dir)), ""); }},
        {"read: nothing left", [&](const Text& dir) { WriteFileBytes(log(dir), "ab"); },
         [&](const Text& dir) {
             OpenTextInput(1, log(dir));
             Text line;
             ReadTextLine(1, line);
             ReadTextLine(1, line);
             EXPECT_EQ(line, "");
             CloseFile(1);
         },
         InputPastEndError, 1, nothing},
        {"write: the number is not open (text and line end)", nothing,
         [](const Text&) { WriteTextLine(2, "K1ABC"); }, BadFileNumberError, 2, noCopy},
        {"write: the log is open for input (text and line end)", withLog,
         [&](const Text& dir) {
             OpenTextInput(1, log(dir));
             WriteTextLine(1, "K1ABC");
             CloseFile(1);
         },
         BadFileModeError, 2, logUnchanged},
        {"move: onto a log in another program's hands",
         [&](const Text& dir) {
             withLog(dir);
             Hold(log(dir));
         },
         [&](const Text& dir) {
             CreateTextOutput(2, copy(dir));
             MoveOpenOutput(2, log(dir), MoveKind::AfterLogClosed);
             CloseFile(2);
         },
         PermissionDeniedError, 1,
         [&](const Text& dir) {
             LetGo();
             logUnchanged(dir);
             EXPECT_EQ(FileBytes(copy(dir)), "");
         }},
        {"move: a pattern in the new name", withLog,
         [&](const Text& dir) {
             CreateTextOutput(2, copy(dir));
             MoveOpenOutput(2, dir + "ALL.*", MoveKind::AfterLogClosed);
             CloseFile(2);
         },
         BadFileNameError, 1, [&](const Text& dir) { EXPECT_TRUE(Exists(copy(dir))); }},
        {"move: a file not made anew", withLog,
         [&](const Text& dir) {
             OpenTextOutput(2, copy(dir));
             MoveOpenOutput(2, log(dir), MoveKind::AfterLogClosed);
             CloseFile(2);
         },
         BadFileModeError, 1, logUnchanged},
        {"move: the new name's folder is missing", withLog,
         [&](const Text& dir) {
             CreateTextOutput(2, copy(dir));
             MoveOpenOutput(2, dir + "GONE" + PathSeparator + "ALL.TXT", MoveKind::AfterLogClosed);
             CloseFile(2);
         },
         PathNotFoundError, 1, [&](const Text& dir) { EXPECT_TRUE(Exists(copy(dir))); }},
        {"make anew: the name is taken", withBoth,
         [&](const Text& dir) { CreateTextOutput(2, copy(dir)); }, PathFileAccessError, 1,
         bothUnchanged},
        {"remove: the copy is in another program's hands",
         [&](const Text& dir) {
             withBoth(dir);
             Hold(copy(dir));
         },
         [&](const Text& dir) { DeleteNamedFile(copy(dir)); }, PermissionDeniedError, 1,
         [&](const Text& dir) {
             LetGo();
             bothUnchanged(dir);
         }},
        {"remove: a pattern in the name", withBoth,
         [&](const Text& dir) { DeleteNamedFile(dir + "ALL.*"); }, BadFileNameError, 1,
         bothUnchanged},
        {"remove: nothing by that name", withLog,
         [&](const Text& dir) { DeleteNamedFile(copy(dir)); }, FileNotFoundError, 1, logUnchanged},
    };

    int serial = 0;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.Situation);
        std::string leaf = "case" + std::to_string(serial++);
        std::filesystem::create_directories(Folder / leaf);
        Text dir = Name(leaf + "/");
        c.SetUp(dir);
        Errors = {};
        c.Operation(dir);
        EXPECT_EQ(Errors.ErrorNumber, c.Number);
        EXPECT_EQ(Errors.FailureCount, c.Failures);
        c.Check(dir);
    }
}
