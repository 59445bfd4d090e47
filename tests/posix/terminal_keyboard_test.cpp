// The keyboard in a real terminal: conin_tool (tests/programs) runs in a pseudo-terminal,
// opens "CONIN$" and reports keys and control events. However the program ends, the terminal's
// settings are the ones it had before; Ctrl+C is a control event while signal keys are on and
// the key with character 3 after SetConsoleMode(input, 0).
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// conin_tool with the test's own environment, leaving the way `exitBy` says.
bool StartTool(PtySession& tool, const std::string& exitBy) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; entry++)
        environment.emplace_back(*entry);
    return tool.Start(CommandRun({ProgramBesideTests("conin_tool"), exitBy}, environment));
}

} // namespace

TEST(TerminalKeyboard, TheTerminalIsSwitchedWhileTheKeyboardIsOpen) {
    PtySession tool;
    ASSERT_TRUE(StartTool(tool, "return"));
    ASSERT_TRUE(tool.WaitForLine("ready")) << tool.Output();
    termios open = tool.CurrentSettings();
    EXPECT_FALSE(open.c_lflag & ICANON);
    EXPECT_FALSE(open.c_lflag & ECHO);
    EXPECT_TRUE(open.c_lflag & ISIG); // signal keys stay on until the input mode is 0
    tool.Type("m");
    ASSERT_TRUE(tool.WaitForLine("raw")) << tool.Output();
    EXPECT_FALSE(tool.CurrentSettings().c_lflag & ISIG);
    tool.Type("q");
    EXPECT_EQ(tool.WaitForExit(), 0);
    EXPECT_FALSE(tool.TypingFailed());
}

TEST(TerminalKeyboard, EveryWayOutPutsTheTerminalSettingsBack) {
    const struct {
        const char* name;
        const char* exitBy;
        int signal; // sent once the program runs in mode 0; 0: type 'q' instead
        int exitCode;
        const char* eventLine; // what the control handler reported, if it ran
    } cases[] = {
        {"return from main", "return", 0, 0, nullptr},
        {"ExitProcess", "exitprocess", 0, 7, nullptr},
        {"SIGTERM is a shut-down event", "return", SIGTERM, 255, "event 6"},
        {"SIGHUP is a close event", "return", SIGHUP, 255, "event 2"},
        {"a fatal signal", "return", SIGABRT, 128 + SIGABRT, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtySession tool;
        ASSERT_TRUE(StartTool(tool, c.exitBy));
        ASSERT_TRUE(tool.WaitForLine("ready")) << tool.Output();
        tool.Type("m");
        ASSERT_TRUE(tool.WaitForLine("raw")) << tool.Output();
        ASSERT_FALSE(SameTerminalSettings(tool.CurrentSettings(), tool.StartSettings()));
        if (c.signal != 0) {
            kill(tool.Pid(), c.signal);
        } else {
            tool.Type("q");
        }
        EXPECT_EQ(tool.WaitForExit(), c.exitCode) << tool.Output();
        EXPECT_FALSE(tool.TypingFailed());
        if (c.eventLine != nullptr) {
            EXPECT_TRUE(tool.WaitForLine(c.eventLine)) << tool.Output();
        }
        EXPECT_TRUE(SameTerminalSettings(tool.CurrentSettings(), tool.StartSettings()));
    }
}

TEST(TerminalKeyboard, ATerminalThatGoesAwayEndsTheProgramWith255) {
    PtySession tool;
    ASSERT_TRUE(StartTool(tool, "return"));
    ASSERT_TRUE(tool.WaitForLine("ready")) << tool.Output();
    tool.CloseTerminal();
    EXPECT_EQ(tool.WaitForExit(), 255);
}

TEST(TerminalKeyboard, CtrlCIsAControlEventUntilTheInputModeIsZeroThenTheKeyWith3) {
    PtySession tool;
    ASSERT_TRUE(StartTool(tool, "return"));
    ASSERT_TRUE(tool.WaitForLine("ready")) << tool.Output();
    tool.Type("\x03");
    ASSERT_TRUE(tool.WaitForLine("event 0")) << tool.Output();
    tool.Type("m");
    ASSERT_TRUE(tool.WaitForLine("raw")) << tool.Output();
    tool.Type("\x03");
    EXPECT_TRUE(tool.WaitForLine("key 2e 3 8")) << tool.Output(); // scan 0x2E, Ctrl held
    tool.Type("q");
    EXPECT_EQ(tool.WaitForExit(), 0);
    EXPECT_FALSE(tool.TypingFailed());
    EXPECT_EQ(tool.Output().find("key 2e 3 8"), tool.Output().rfind("key 2e 3 8"));
}

TEST(TerminalKeyboard, KeysTypedIntoTheTerminalArriveAsKeyEvents) {
    const struct {
        const char* typed;
        const char* line;
    } cases[] = {
        {"\x1b", "key 1 1b 0"},     // Esc alone, once the terminal has been quiet
        {"\x1b[A", "key 48 0 100"}, // Up, an enhanced key
        {"\xc3\xa9", "key 0 e9 0"}, // UTF-8 for U+00E9
        {"\x1by", "key 15 79 2"},   // Alt+y
        {"\r", "key 1c d 0"},       // Enter
        {"\x1b[24~", "key 58 0 0"}, // F12
    };
    PtySession tool;
    ASSERT_TRUE(StartTool(tool, "return"));
    ASSERT_TRUE(tool.WaitForLine("ready")) << tool.Output();
    tool.Type("m");
    ASSERT_TRUE(tool.WaitForLine("raw")) << tool.Output();
    for (const auto& c : cases) {
        tool.Type(c.typed);
        EXPECT_TRUE(tool.WaitForLine(c.line)) << c.line << "\n" << tool.Output();
    }
    tool.Type("q");
    EXPECT_EQ(tool.WaitForExit(), 0);
    EXPECT_FALSE(tool.TypingFailed());
}

// A stopped program's terminal belongs to the shell, which puts it back into line mode with
// echo. When the program is continued, its keys must come one at a time again.
TEST(TerminalKeyboard, AfterAStopAndContinueTheKeysComeOneAtATimeAgain) {
    PtySession tool;
    ASSERT_TRUE(StartTool(tool, "return"));
    ASSERT_TRUE(tool.WaitForLine("ready")) << tool.Output();
    tool.Type("m");
    ASSERT_TRUE(tool.WaitForLine("raw")) << tool.Output();
    termios raw = tool.CurrentSettings();
    kill(tool.Pid(), SIGSTOP); // what SIGTSTP does; a session leader's SIGTSTP is discarded
    tool.ChangeSettings(tool.StartSettings());
    kill(tool.Pid(), SIGCONT);
    EXPECT_TRUE(
        tool.WaitForSettings([&](const termios& now) { return SameTerminalSettings(now, raw); }));
    tool.Type("a");
    EXPECT_TRUE(tool.WaitForLine("key 1e 61 0")) << tool.Output();
    tool.Type("q");
    EXPECT_EQ(tool.WaitForExit(), 0);
    EXPECT_TRUE(SameTerminalSettings(tool.CurrentSettings(), tool.StartSettings()));
}
