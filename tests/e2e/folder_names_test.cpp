// Whole runs natively for the names of the folders the program works in: its own joins are "/"
// whatever LOCALAPPDATA or the home folder holds, a "\" in them is a character of a folder's
// name (never a separator that would lead to another folder's log), and an empty LOCALAPPDATA
// counts as not set, as on Windows: the per-user data folder stands in for it.
#include "program_target.h"
#include "pty_session.h"
#include "whole_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string Log = WithCrLf(EveningLog);
const std::string CopyForK1ABC = WithCrLf(EveningLinesForK1ABC);

// Every file below the folder, by its path relative to it.
std::set<std::string> FilesBelow(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

class NativeFolderNames : public WholeRun {
  protected:
    // The run with LOCALAPPDATA (when given) and HOME as given, started in the scratch folder.
    ProgramRun RunWith(const std::optional<std::string>& localAppData, const std::string& home) {
        ProgramRun run = RunOn(Target::Native, scratch_).Run;
        run.Environment = RunEnvironment(localAppData);
        std::erase_if(run.Environment,
                      [](const std::string& variable) { return variable.rfind("HOME=", 0) == 0; });
        run.Environment.push_back("HOME=" + home);
        run.WorkingFolder = scratch_.string();
        return run;
    }
};

// Each row: the environment, the log the run must trim (below the scratch folder), the folder
// as the ending shows it, and the other folder's log that a "\" taken for a separator would
// have trimmed. N shows the copy's row; Y replaces the log; the other log stays as it was.
TEST_P(NativeFolderNames, TheRunsJoinsAreSlashesAndABackslashIsACharacterOfAName) {
    const std::string scratch = scratch_.string();
    const struct {
        const char* what;
        std::optional<std::string> localAppData;
        std::string home;
        std::string log;   // below the scratch folder
        std::string shown; // the folder as the ending shows it
        std::string other; // below the scratch folder: a log that must stay as it was
    } cases[] = {
        {"LOCALAPPDATA=.", ".", scratch + "/home", "WSJT-X/ALL.TXT", "./WSJT-X/",
         "home/.local/share/WSJT-X/ALL.TXT"},
        {"a backslash in LOCALAPPDATA", scratch + "/x/a\\b", scratch + "/home",
         "x/a\\b/WSJT-X/ALL.TXT", scratch + "/x/a\\b/WSJT-X/", "x/a/b/WSJT-X/ALL.TXT"},
        {"an empty LOCALAPPDATA is not set", "", scratch + "/home",
         "home/.local/share/WSJT-X/ALL.TXT", scratch + "/home/.local/share/WSJT-X/",
         "WSJT-X/ALL.TXT"},
        {"a backslash in the home folder", std::nullopt, scratch + "/h\\o",
         "h\\o/.local/share/WSJT-X/ALL.TXT", scratch + "/h\\o/.local/share/WSJT-X/",
         "h/o/.local/share/WSJT-X/ALL.TXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* answer : {"n", "y"}) {
            SCOPED_TRACE(answer);
            fs::remove_all(scratch_ / "x");
            fs::remove_all(scratch_ / "home");
            fs::remove_all(scratch_ / "h\\o");
            fs::remove_all(scratch_ / "h");
            fs::remove_all(scratch_ / "WSJT-X");
            WriteFileAt(scratch_ / c.log, Log);
            WriteFileAt(scratch_ / c.other, Log);
            const fs::path folder = (scratch_ / c.log).parent_path();

            PtySession session;
            ASSERT_TRUE(session.Start(RunWith(c.localAppData, c.home))) << session.Error();
            ASSERT_NO_FATAL_FAILURE(TypeCallSign(session, "k1abc", "k1abc"));
            session.Type(answer);
            if (answer[0] == 'n') {
                ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
                const int row = 2 + static_cast<int>(EveningLinesForK1ABC.size()) + 1;
                EXPECT_EQ(session.Row(row), CopyMessage + c.shown + "ALL.TMP") << session.Dump();
                session.Type("x");
            }
            EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();

            EXPECT_EQ(FileBytesAt(folder / "ALL.TXT"), answer[0] == 'n' ? Log : CopyForK1ABC);
            EXPECT_EQ(FileBytesAt(folder / "ALL.TMP"),
                      answer[0] == 'n' ? CopyForK1ABC : "(no file)");
            EXPECT_EQ(FileBytesAt(scratch_ / c.other), Log);
            const std::string copy = (fs::path(c.log).parent_path() / "ALL.TMP").string();
            std::set<std::string> expected = {c.log, c.other};
            if (answer[0] == 'n') expected.insert(copy);
            EXPECT_EQ(FilesBelow(scratch_), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Program, NativeFolderNames, testing::Values(Target::Native), TestNameOf);

} // namespace
