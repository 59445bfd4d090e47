// Whole runs of the Filter run: keys injected into the console's input buffer, the screen read
// back from an off-screen buffer, and ALL.TXT / ALL.TMP checked afterwards; the sample log
// (sample_log.h) is the one the whole runs of the program use too.
#pragma once

#include "base/operator_figures.h"
#include "console/console_output.h"
#include "console/keyboard_input.h"
#include "filter/filter_run.h"

#include "support/console_test_support.h"
#include "support/sample_log.h"
#include "support/temp_folder.h"
#include "support/us_keyboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

// The sample log as the Windows WSJT-X writes it, and what the run keeps of it for K1ABC.
inline const std::string Log = WithCrLf(EveningLog);
inline const std::string Selected = WithCrLf(EveningLinesForK1ABC);
inline const std::string Asterisks(AsteriskRowWidth, '*');
inline const std::string CopyWrittenRow = "A new copy of the ALL.TXT file can be found here: ";
inline const std::string CopyNotWrittenRow = "No copy of the ALL.TXT file could be written here: ";
inline const char* const CopyNotWrittenReason = "ALL.TMP could not be written in full";
inline const char* const DiskFullReason = "the disk is full: ALL.TMP could not be written in full";
inline const char* const CopyNotOwnReason =
    "ALL.TMP is not a file of its own (a folder, a link, a device or a second name of a file)";
constexpr SHORT ScreenWidth = 200;
constexpr SHORT ScreenHeight = 40;

inline INPUT_RECORD KeyEvent(WCHAR character, WORD virtualKey, WORD scanCode, BOOL down) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.wVirtualScanCode = scanCode;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

class InProcessRun : public TempFolderTest {
  protected:
    HANDLE Screen = INVALID_HANDLE_VALUE;
    HANDLE Keys = INVALID_HANDLE_VALUE; // for injecting key events

    void SetUp() override {
        TempFolderTest::SetUp();
        AllocConsole();
        KeyboardHandle = CreateFileA("CONIN$", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
        Keys = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(KeyboardHandle, INVALID_HANDLE_VALUE);
        ASSERT_NE(Keys, INVALID_HANDLE_VALUE);
    }

    void TearDown() override {
        CloseHandle(Keys);
        CloseHandle(KeyboardHandle);
        if (Screen != INVALID_HANDLE_VALUE) CloseHandle(Screen);
        TempFolderTest::TearDown();
    }

    // A fresh LOCALAPPDATA with its WSJT-X folder, and a fresh blank screen.
    Text PrepareRun(const std::string& leaf) {
        std::filesystem::create_directories(Folder / leaf / "WSJT-X");
        Text localAppData = Name(leaf);
        EXPECT_TRUE(
            SetEnvironmentVariableW(Wide("LOCALAPPDATA").c_str(), Wide(localAppData).c_str()));
        if (Screen != INVALID_HANDLE_VALUE) CloseHandle(Screen);
        Screen = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           CONSOLE_TEXTMODE_BUFFER, nullptr);
        EXPECT_NE(Screen, INVALID_HANDLE_VALUE);
        SetConsoleScreenBufferSize(Screen, COORD{ScreenWidth, ScreenHeight});
        ConsoleOutput = ConsoleOutputState{};
        ConsoleOutput.OutputHandle = Screen;
        FlushConsoleInputBuffer(Keys);
        return localAppData + PathSeparator + "WSJT-X" + PathSeparator;
    }

    // Each character as a key-down and a key-up event; "\r" is Enter.
    void Type(const std::string& keys) {
        WideText units;
        for (char c : keys)
            units += static_cast<WCHAR>(static_cast<unsigned char>(c));
        TypeUnits(units);
    }

    // Each UTF-16 unit as the key-down and key-up of a key that gives it.
    void TypeUnits(const WideText& keys) {
        std::vector<INPUT_RECORD> records;
        for (WCHAR character : keys) {
            char16_t c = character;
            WORD virtualKey = c == u'\r' ? WORD{VK_RETURN}
                                         : static_cast<WORD>(c >= u'a' && c <= u'z' ? c - 32 : c);
            WORD scanCode = ScanCodeOf(c);
            records.push_back(KeyEvent(character, virtualKey, scanCode, TRUE));
            records.push_back(KeyEvent(character, virtualKey, scanCode, FALSE));
        }
        DWORD written = 0;
        ASSERT_TRUE(
            WriteConsoleInputW(Keys, records.data(), static_cast<DWORD>(records.size()), &written));
        ASSERT_EQ(written, records.size());
    }

    // Character key presses still waiting (a key's key-up may stay behind once its key-down was
    // taken; a terminal in front of the console may add presses of its own, without characters).
    int KeyPressesLeft() {
        INPUT_RECORD records[64];
        DWORD count = 0;
        PeekConsoleInputW(Keys, records, 64, &count);
        int presses = 0;
        for (DWORD i = 0; i < count; ++i) {
            const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
            if (records[i].EventType == KEY_EVENT && key.bKeyDown && key.uChar.UnicodeChar != 0) {
                presses++;
            }
        }
        return presses;
    }

    COORD BufferSize() {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(Screen, &info);
        return info.dwSize;
    }

    // The rows that these lines take on the screen, each line followed by a line end: a line
    // wider than the buffer wraps, and one that fills its last row exactly leaves an empty row.
    // Blanks at a row's end are taken off, as ScreenRows takes them off.
    std::vector<std::string> AsRows(const std::vector<std::string>& lines) {
        size_t width = static_cast<size_t>(BufferSize().X);
        std::vector<std::string> rows;
        for (const std::string& line : lines) {
            for (size_t at = 0; at < line.size(); at += width) {
                std::string row = line.substr(at, width);
                row.erase(row.find_last_not_of(' ') + 1);
                rows.push_back(row);
            }
            if (line.empty() || line.size() % width == 0) rows.push_back("");
        }
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        return rows;
    }

    // Whether the screen's last rows are these lines.
    bool EndsWith(const std::vector<std::string>& lines) {
        std::vector<std::string> expected = AsRows(lines);
        std::vector<std::string> rows = ScreenRows();
        return rows.size() >= expected.size() &&
               std::equal(expected.begin(), expected.end(),
                          rows.end() - static_cast<long>(expected.size()));
    }

    // Whether the run ended by asking for a key, as every run that keeps the log does.
    bool AsksForAKey() {
        std::vector<std::string> rows = ScreenRows();
        return !rows.empty() && rows.back() == "Press Any Key";
    }

    // Whether a row says that the log was not replaced, and why.
    bool SaysNotReplaced() {
        for (const std::string& row : ScreenRows())
            if (row.rfind("ALL.TXT was not replaced: ", 0) == 0 && row.size() > 26) return true;
        return false;
    }

    // The ending of a run that kept the log after Y: the reason, the asterisks, and the copy as
    // written or as not written.
    bool EndsKeptBecause(const std::string& reason, bool copyWritten, const Text& copy) {
        return EndsWith({"ALL.TXT was not replaced: " + reason, Asterisks,
                         (copyWritten ? CopyWrittenRow : CopyNotWrittenRow) + copy,
                         "Press Any Key"});
    }

    // The last rows say where the copy is and ask for a key.
    bool ShowsWhereTheCopyIs(const Text& copy) {
        return EndsWith({Asterisks, CopyWrittenRow + copy, "Press Any Key"});
    }

    // The screen, a row a line, for a failure's message.
    std::string ScreenText() {
        std::string text;
        for (const std::string& row : ScreenRows())
            text += row + "\n";
        return text;
    }

    // The screen's rows, blanks at the end taken off, up to the last row that holds anything.
    std::vector<std::string> ScreenRows() {
        std::vector<std::string> rows = console_test::Screen(Screen);
        for (std::string& row : rows)
            row.erase(row.find_last_not_of(' ') + 1);
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        return rows;
    }
};
