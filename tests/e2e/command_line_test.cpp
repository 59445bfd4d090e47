// Whole runs with arguments: a sole --help or --version is answered on standard output and
// nothing else happens (no file touched, the terminal as it was); any other command line
// starts the run as ever.
#include "program_target.h"
#include "pty_session.h"
#include "terminal_run.h"
#include "whole_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string UsageFirstLine = "Usage: calltrim [-r NAME | --rig-name NAME | --rig-name=NAME]";
const std::string UsageVersionLine = "  -V, --version        show the version and end";
const std::string VersionLine = "calltrim " CALLTRIM_VERSION;

// The usage's last line, and the log as it names it: each system's own.
std::string UsageLastLine(bool onWine) {
    return onWine ? "More: README.txt beside calltrim.exe." : "More: man calltrim";
}
std::string UsageLogLine(bool onWine) {
    return onWine
               ? "The log: %LOCALAPPDATA%\\WSJT-X\\ALL.TXT. With --rig-name NAME the log of the"
               : "The log: ~/.local/share/WSJT-X/ALL.TXT on Linux ($XDG_DATA_HOME/WSJT-X/ALL.TXT";
}

const std::string ShellTitle = "w2xyz@shack: ~";

class CommandLineRun : public TerminalRun {
  protected:
    // The run with the arguments after the program's name, started from a shell whose line and
    // title the terminal still shows.
    ProgramRun RunWith(const std::vector<std::string>& arguments) const {
        ProgramRun run = Run();
        run.Arguments.insert(run.Arguments.end(), arguments.begin(), arguments.end());
        run.ShownBefore = "\x1b]0;" + ShellTitle + "\x07" + "w2xyz@shack:~$ calltrim\r\n";
        return run;
    }

    // The lines of the answer as they must stand on standard output: the system's line ends.
    std::vector<std::string> LinesOf(const std::string& text) const {
        std::vector<std::string> lines;
        const std::string end = OnWine() ? "\r\n" : "\n";
        size_t start = 0;
        for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
            lines.push_back(text.substr(start, at - start));
            start = at + end.size();
        }
        EXPECT_EQ(start, text.size()) << "the text ends with a line end: " << text;
        return lines;
    }
};

// The answer's lines stand below the shell's line, which stays: nothing cleared the screen.
// The usage is the system's own: its log folder, its last line.
void ExpectAnswerOnScreen(const std::vector<std::string>& rows, bool usage, bool onWine) {
    EXPECT_EQ(rows[0], "w2xyz@shack:~$ calltrim") << Joined(rows);
    if (!usage) {
        ExpectRows(rows, {"w2xyz@shack:~$ calltrim", VersionLine});
        return;
    }
    EXPECT_EQ(rows[1], UsageFirstLine) << Joined(rows);
    EXPECT_NE(std::find(rows.begin(), rows.end(), UsageVersionLine), rows.end()) << Joined(rows);
    EXPECT_NE(std::find(rows.begin(), rows.end(), UsageLogLine(onWine)), rows.end())
        << Joined(rows);
    EXPECT_EQ(std::find(rows.begin(), rows.end(), UsageLogLine(!onWine)), rows.end())
        << Joined(rows);
    auto last = std::find(rows.begin(), rows.end(), UsageLastLine(onWine));
    ASSERT_NE(last, rows.end()) << Joined(rows);
    for (auto row = last + 1; row != rows.end(); ++row)
        EXPECT_EQ(*row, "") << Joined(rows);
}

TEST_P(CommandLineRun, EachOptionAloneIsAnsweredAndNothingElseHappens) {
    const struct {
        const char* option;
        bool usage;
        bool redirected; // standard output to a file
        bool windowsOnly;
    } cases[] = {
        {"--help", true, false, false},     {"-h", true, false, false},
        {"--version", false, false, false}, {"-V", false, false, false},
        {"/?", true, false, true},          {"--help", true, true, false},
        {"--version", false, true, false},
    };
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    const fs::file_time_type written = fs::last_write_time(PathOf("ALL.TXT"));
    for (const auto& c : cases) {
        if (c.windowsOnly && !OnWine()) continue;
        SCOPED_TRACE(std::string(c.option) + (c.redirected ? " > file" : ""));
        ProgramRun run = RunWith({c.option});
        const fs::path output = scratch_ / "output.txt";
        if (c.redirected) run.StandardOutputFile = output.string();
        PtySession session;
        ASSERT_TRUE(session.Start(run)) << session.Error();
        EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();

        if (c.redirected) {
            std::ifstream in(output, std::ios::binary);
            const std::vector<std::string> lines =
                LinesOf(std::string(std::istreambuf_iterator<char>(in), {}));
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.front(), c.usage ? UsageFirstLine : VersionLine);
            EXPECT_EQ(lines.back(), c.usage ? UsageLastLine(OnWine()) : VersionLine);
            ExpectRows(session.Rows(), {"w2xyz@shack:~$ calltrim"});
        } else {
            ExpectAnswerOnScreen(session.Rows(), c.usage, OnWine());
        }
        // No file touched: the log as it was, no copy, nothing else in the folder.
        EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLog));
        EXPECT_EQ(fs::last_write_time(PathOf("ALL.TXT")), written);
        EXPECT_EQ(ReadFile("ALL.TMP"), "(no file)");
        EXPECT_EQ(std::distance(fs::directory_iterator(LogFolder()), fs::directory_iterator()), 1);
        // The terminal as it was: its settings, the cursor, the shell's title.
        ExpectTerminalGivenBack(session);
        EXPECT_EQ(session.Title(), ShellTitle);
        EXPECT_EQ(session.TitlesSet().size(), 1u) << "a title was set";
        EXPECT_EQ(session.TitlePushes(), 0);
        // Natively the text is all that reaches the terminal: no sequence of any kind.
        if (!OnWine()) {
            EXPECT_EQ(session.Output().find('\x1b'), std::string::npos) << session.Output();
        }
    }
}

TEST_P(CommandLineRun, AnOptionBesideAnotherArgumentOrAnyOtherArgumentStartsTheRun) {
    const struct {
        std::vector<std::string> arguments;
        bool nativeOnly;
    } cases[] = {
        {{"--help", "K1ABC"}, false},
        {{"K1ABC", "--version"}, false},
        {{"--verbose"}, false},
        {{"/?"}, true}, // a path natively, not a request for help
    };
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    for (const auto& c : cases) {
        if (c.nativeOnly && OnWine()) continue;
        SCOPED_TRACE(c.arguments.front());
        PtySession session;
        ASSERT_TRUE(session.Start(RunWith(c.arguments))) << session.Error();
        ASSERT_NO_FATAL_FAILURE(AnswerNForK1ABC(session));
        EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLog));
        EXPECT_EQ(ReadFile("ALL.TMP"), WithCrLf(EveningLinesForK1ABC));
        ExpectTerminalGivenBack(session);
    }
}

// Standard output that takes nothing (a full disk): the answer was not given, and the exit code
// says so.
TEST_P(CommandLineRun, AnAnswerThatStandardOutputCannotTakeEndsWith255) {
    ProgramRun run = RunWith({"--version"});
    run.StandardOutputFile = "/dev/full";
    PtySession session;
    ASSERT_TRUE(session.Start(run)) << session.Error();
    EXPECT_EQ(session.WaitForExit(), 255) << session.Dump();
    ExpectTerminalGivenBack(session);
}

INSTANTIATE_TEST_SUITE_P(Program, CommandLineRun, testing::ValuesIn(BuiltTargets()), TestNameOf);

} // namespace
