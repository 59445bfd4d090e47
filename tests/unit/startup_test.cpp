// Start-up, the control handler and the ends of the process: where output goes, the cursor
// shape the program keeps, which control events it swallows, and the exit codes.
#include "support/console_test_support.h"

#include "filter/filter_run.h"
#include "frame/ctrl_event_handler.h"
#include "frame/exit_sequence.h"
#include "frame/startup.h"
#include "base/text_conversion.h"

#include <filesystem>
#include <string>

using namespace console_test;

namespace {

WideText WideName(const std::string& name) {
    WideText wide;
    for (char c : name)
        wide.push_back(static_cast<WCHAR>(c));
    return wide;
}

// A file in the current folder standing in for a redirected standard handle.
HANDLE RedirectionFile(const std::string& name) {
    HANDLE file = CreateFileW(WideName(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << name;
    return file;
}

DWORD FileSize(HANDLE file) {
    return SetFilePointer(file, 0, nullptr, FILE_END);
}

HANDLE ConsoleBuffer(CONSOLE_CURSOR_INFO cursor = {25, TRUE}) {
    AllocConsole();
    HANDLE buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    EXPECT_NE(buffer, INVALID_HANDLE_VALUE);
    SetConsoleCursorInfo(buffer, &cursor);
    return buffer;
}

bool SameCursor(const CONSOLE_CURSOR_INFO& a, const CONSOLE_CURSOR_INFO& b) {
    return a.dwSize == b.dwSize && (a.bVisible != 0) == (b.bVisible != 0);
}

} // namespace

TEST(StartUp, ScreenOutputGoesToStandardOutputOnlyWhenThatIsAConsole) {
    struct Case {
        const char* name;
        bool outputIsConsole;
        bool errorIsConsole;
    };
    const Case cases[] = {
        {"standard output on the console", true, true},
        {"standard output redirected to a file", false, true},
        {"standard output and standard error redirected", false, false},
    };
    ASSERT_TRUE(CreateTextContext());
    int fileNumber = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string outName = "startup_test_out" + std::to_string(fileNumber++) + ".tmp";
        std::string errName = "startup_test_err" + std::to_string(fileNumber++) + ".tmp";
        HANDLE output = c.outputIsConsole ? ConsoleBuffer() : RedirectionFile(outName);
        HANDLE error = c.errorIsConsole ? ConsoleBuffer() : RedirectionFile(errName);
        SetStdHandle(STD_OUTPUT_HANDLE, output);
        SetStdHandle(STD_ERROR_HANDLE, error);

        SetUpConsole();
        HANDLE expected = c.outputIsConsole ? output : error;
        EXPECT_EQ(ConsoleOutput.OutputHandle, expected);
        // With both redirected, the output handle is a file, which has no console mode.
        DWORD mode = 0;
        if (c.outputIsConsole || c.errorIsConsole) {
            EXPECT_TRUE(GetConsoleMode(expected, &mode));
            EXPECT_EQ(mode, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
        }
        EXPECT_NE(KeyboardHandle, INVALID_HANDLE_VALUE);
        DWORD events = 0;
        EXPECT_TRUE(GetNumberOfConsoleInputEvents(KeyboardHandle, &events));

        GiveStartValues();
        PrintText("K1ABC");
        PrintLineEnd();
        if (c.errorIsConsole) {
            HANDLE shown = c.outputIsConsole ? output : error;
            EXPECT_EQ(RowText(shown, 0).substr(0, 5), "K1ABC");
        }
        if (!c.outputIsConsole) {
            EXPECT_EQ(FileSize(output), 0u);
        }
        if (!c.errorIsConsole) {
            EXPECT_EQ(FileSize(error), 0u);
        }

        CloseHandle(output);
        CloseHandle(error);
        std::filesystem::remove(outName);
        std::filesystem::remove(errName);
    }
}

TEST(StartUp, CursorShapeIsReadFromTheOutputElseFromStandardOutputElseSize10Visible) {
    struct Case {
        const char* name;
        bool outputIsConsole;
        CONSOLE_CURSOR_INFO outputCursor;
        bool standardOutputIsConsole;
        CONSOLE_CURSOR_INFO standardOutputCursor;
        CONSOLE_CURSOR_INFO expected;
    };
    const Case cases[] = {
        {"hidden cursor of the output kept", true, {40, FALSE}, false, {}, {40, FALSE}},
        {"output's shape wins", true, {77, TRUE}, true, {30, FALSE}, {77, TRUE}},
        {"standard output asked when the output gives none",
         false,
         {},
         true,
         {30, FALSE},
         {30, FALSE}},
        {"neither gives a shape", false, {}, false, {}, {10, TRUE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE output =
            c.outputIsConsole ? ConsoleBuffer(c.outputCursor) : RedirectionFile("cursor_a.tmp");
        HANDLE standardOutput = c.standardOutputIsConsole ? ConsoleBuffer(c.standardOutputCursor)
                                                          : RedirectionFile("cursor_b.tmp");
        ConsoleOutput = ConsoleOutputState{};
        ConsoleOutput.OutputHandle = output;
        ConsoleOutput.CursorShape = CONSOLE_CURSOR_INFO{99, FALSE};

        CaptureCursorShape(standardOutput);
        EXPECT_TRUE(SameCursor(ConsoleOutput.CursorShape, c.expected))
            << ConsoleOutput.CursorShape.dwSize << " " << ConsoleOutput.CursorShape.bVisible;
        if (c.outputIsConsole) {
            EXPECT_TRUE(SameCursor(CursorInfoOf(output), c.outputCursor));
        }
        EXPECT_EQ(ConsoleOutput.CursorOverridden, 0u);

        CloseHandle(output);
        CloseHandle(standardOutput);
    }
    std::filesystem::remove("cursor_a.tmp");
    std::filesystem::remove("cursor_b.tmp");
}

TEST(StartUp, GivesTheRunItsStartValues) {
    HANDLE output = ConsoleBuffer({60, TRUE});
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    ConsoleOutput.TextColour = 14;
    ConsoleOutput.BackColour = 1;
    ConsoleOutput.PendingWrap = 0xFF;
    ConsoleOutput.CursorOverridden = 1;
    LogFolder = "left over";

    StartUp();
    EXPECT_EQ(ConsoleOutput.OutputHandle, output);
    EXPECT_EQ(CellAttribute(), 0x07);
    EXPECT_EQ(ConsoleOutput.PendingWrap, 0);
    EXPECT_EQ(ConsoleOutput.CursorOverridden, 0u);
    EXPECT_TRUE(SameCursor(ConsoleOutput.CursorShape, CONSOLE_CURSOR_INFO{60, TRUE}));
    EXPECT_TRUE(LogFolder.empty());
    EXPECT_EQ(TextCodePage(), CP_ACP);
}

TEST(CtrlEventHandler, SwallowsCtrlCBreakAndCloseAndLeavesTheRestToThePlatform) {
    struct Case {
        DWORD event;
        BOOL answer;
    };
    const Case cases[] = {
        {CTRL_C_EVENT, TRUE},
        {CTRL_BREAK_EVENT, TRUE},
        {CTRL_CLOSE_EVENT, TRUE},
        {CTRL_LOGOFF_EVENT, FALSE},
        {CTRL_SHUTDOWN_EVENT, FALSE},
        {3, FALSE},
        {4, FALSE},
        {0xFFFFFFFFu, FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CtrlEventHandler(c.event), c.answer) << c.event;
}

TEST(ExitSequenceDeathTest, AFinishedRunEndsWithExitCode0) {
    EXPECT_EXIT(
        {
            AllocConsole();
            StartUp();
            LogFolder = "C:\\Users\\op\\AppData\\Local\\WSJT-X\\";
            RunExitSequence();
        },
        testing::ExitedWithCode(0), "");
}
