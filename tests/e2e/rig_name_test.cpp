// Whole runs for a second WSJT-X instance, started as "wsjtx --rig-name NAME": with the same
// option calltrim works on that instance's log, in "WSJT-X - NAME" beside the WSJT-X folder,
// which it leaves as it was; a NAME that is no plain folder name is refused before anything is
// touched (one line on standard error, exit code 2, the terminal never switched).
#include "program_target.h"
#include "pty_session.h"
#include "terminal_run.h"
#include "whole_run.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

const std::string Log = WithCrLf(EveningLog);
const std::string CopyForK1ABC = WithCrLf(EveningLinesForK1ABC);

class RigNameRun : public TerminalRun {
  protected:
    void TearDown() override {
        std::error_code ignored;
        for (const char* instance : {"IC7300", "Second Radio"})
            fs::remove_all(InstanceFolder(instance), ignored);
        TerminalRun::TearDown();
    }

    fs::path InstanceFolder(const std::string& name) const {
        return target_.LocalAppData / ("WSJT-X - " + name);
    }

    // The instance's folder as the program shows it, with the system's separators.
    std::string InstanceFolderShown(const std::string& name) const {
        const std::string separator = OnWine() ? "\\" : "/";
        return target_.LocalAppDataShown + separator + "WSJT-X - " + name + separator;
    }

    ProgramRun RunWith(const std::vector<std::string>& arguments) const {
        ProgramRun run = Run();
        run.Arguments.insert(run.Arguments.end(), arguments.begin(), arguments.end());
        return run;
    }

    // Every WSJT-X folder of the data folder, and each of its files with its bytes.
    std::map<std::string, std::string> WsjtxFolders() const {
        std::map<std::string, std::string> seen;
        for (const auto& folder : fs::directory_iterator(target_.LocalAppData)) {
            const std::string name = folder.path().filename().string();
            if (name.rfind("WSJT-X", 0) != 0) continue;
            seen[name] = "(folder)";
            for (const auto& file : fs::recursive_directory_iterator(folder.path()))
                seen[name + "/" + fs::relative(file.path(), folder.path()).string()] =
                    FileBytesAt(file.path());
        }
        return seen;
    }
};

// Each spelling, answered N and Y: the instance's log is the one read, copied and replaced; the
// WSJT-X folder of the instance without a name keeps its log and gets no copy.
TEST_P(RigNameRun, EachSpellingTrimsTheInstancesLogAndLeavesTheOtherFolderAlone) {
    const struct {
        std::vector<std::string> arguments;
        std::string instance;
    } cases[] = {
        {{"--rig-name", "IC7300"}, "IC7300"},
        {{"--rig-name=IC7300"}, "IC7300"},
        {{"-r", "IC7300"}, "IC7300"},
        {{"-rIC7300"}, "IC7300"},
        {{"--rig-name", "Second Radio"}, "Second Radio"},
    };
    WriteFile("ALL.TXT", Log);
    const fs::file_time_type written = fs::last_write_time(PathOf("ALL.TXT"));
    for (const auto& c : cases) {
        for (const char* answer : {"n", "y"}) {
            SCOPED_TRACE(c.arguments.back() + " " + answer);
            const fs::path folder = InstanceFolder(c.instance);
            fs::remove(folder / "ALL.TMP");
            WriteFileAt(folder / "ALL.TXT", Log);
            PtySession session;
            ASSERT_TRUE(session.Start(RunWith(c.arguments))) << session.Error();
            ASSERT_NO_FATAL_FAILURE(TypeCallSign(session, "k1abc", "k1abc"));
            session.Type(answer);
            const bool replacing = answer[0] == 'y';
            if (!replacing) {
                ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
                std::vector<std::string> rows = {CallSignPrompt + "k1abc", ReplaceQuestion};
                rows.insert(rows.end(), EveningLinesForK1ABC.begin(), EveningLinesForK1ABC.end());
                rows.insert(rows.end(),
                            {Asterisks, CopyMessage + InstanceFolderShown(c.instance) + "ALL.TMP",
                             "Press Any Key"});
                ExpectRows(session.Rows(), rows);
                session.Type("x");
            }
            EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();
            EXPECT_EQ(FileBytesAt(folder / "ALL.TXT"), replacing ? CopyForK1ABC : Log);
            EXPECT_EQ(FileBytesAt(folder / "ALL.TMP"), replacing ? "(no file)" : CopyForK1ABC);
            EXPECT_EQ(ReadFile("ALL.TXT"), Log);
            EXPECT_EQ(fs::last_write_time(PathOf("ALL.TXT")), written);
            EXPECT_EQ(ReadFile("ALL.TMP"), "(no file)");
            ExpectTerminalGivenBack(session);
        }
    }
}

// Each refused name: the one line on standard error, exit code 2, nothing on the screen and
// the terminal as it was, the WSJT-X folders as they were (no folder made, no file touched).
TEST_P(RigNameRun, ANameThatIsNoPlainFolderNameIsRefusedBeforeAnythingIsTouched) {
    const std::string holdsNoWindowsName = ", which no Windows file name can hold";
    const struct {
        std::vector<std::string> arguments;
        std::string line;
    } cases[] = {
        {{"--rig-name"}, "calltrim: --rig-name needs the name of the WSJT-X instance after it"},
        {{"K1ABC", "-r"}, "calltrim: -r needs the name of the WSJT-X instance after it"},
        {{"--rig-name="}, "calltrim: --rig-name: the name is empty"},
        {{"-r", ""}, "calltrim: -r: the name is empty"},
        {{"-r", "../IC7300"}, "calltrim: -r: the name holds \"/\", which separates folders"},
        {{"--rig-name=..\\IC7300"},
         "calltrim: --rig-name: the name holds \"\\\", which separates folders on Windows"},
        {{"-r", "."},
         "calltrim: -r: the name is \".\" or \"..\", which names a folder by its place, not an "
         "instance"},
        {{"-r", ".."},
         "calltrim: -r: the name is \".\" or \"..\", which names a folder by its place, not an "
         "instance"},
        {{"-r", "IC:7300"}, "calltrim: -r: the name holds \":\"" + holdsNoWindowsName},
        {{"-r", "IC*"}, "calltrim: -r: the name holds \"*\"" + holdsNoWindowsName},
        {{"-r", "IC?"}, "calltrim: -r: the name holds \"?\"" + holdsNoWindowsName},
        {{"-r", "IC<7300>"}, "calltrim: -r: the name holds \"<\"" + holdsNoWindowsName},
        {{"-r", "IC|7300"}, "calltrim: -r: the name holds \"|\"" + holdsNoWindowsName},
        {{"-r", "IC\t7300"},
         "calltrim: -r: the name holds a control character" + holdsNoWindowsName},
        {{"-r", "IC7300 "},
         "calltrim: -r: the name ends in a blank, which Windows takes off a file name"},
        {{"-r", "IC7300."},
         "calltrim: -r: the name ends in a dot, which Windows takes off a file name"},
        {{"-r", "IC7300", "--rig-name", "IC7300"},
         "calltrim: --rig-name is given twice: name one instance"},
    };
    WriteFile("ALL.TXT", Log);
    WriteFileAt(InstanceFolder("IC7300") / "ALL.TXT", Log);
    const std::map<std::string, std::string> before = WsjtxFolders();
    const fs::path errors = scratch_ / "standard-error.txt";
    const std::string lineEnd = OnWine() ? "\r\n" : "\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        ProgramRun run = RunWith(c.arguments);
        run.StandardErrorFile = errors.string();
        PtySession session;
        ASSERT_TRUE(session.Start(run)) << session.Error();
        EXPECT_EQ(session.WaitForExit(), 2) << session.Dump();
        EXPECT_EQ(FileBytesAt(errors), c.line + lineEnd);
        ExpectRows(session.Rows(), {});
        ExpectTerminalGivenBack(session);
        EXPECT_EQ(session.TitlesSet().size(), 0u) << "a title was set";
        EXPECT_EQ(WsjtxFolders(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Program, RigNameRun, testing::ValuesIn(BuiltTargets()), TestNameOf);

} // namespace
