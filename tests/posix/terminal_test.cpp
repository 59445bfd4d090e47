// The terminal renderer, driven into a pipe: what reaches the terminal for the cells of the
// console's screen buffer, frame by frame, on a clock of the test's own.
#include "console/console_output.h"
#include "platform/posix/base/syscalls.h"
#include "platform/posix/console/console_lock.h"
#include "platform/posix/terminal/internal/frame_clock.h"
#include "platform/posix/terminal/terminal.h"
#include "platform/posix/testing/renderer_attach.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The renderer's clock while a fake terminal is attached: it moves only when a test moves it.
int64_t testNow = 1000;
int64_t TestClock() {
    return testNow;
}

// A pipe standing in for the terminal; its read end does not block.
struct FakeTerminal {
    int readEnd = -1;
    int writeEnd = -1;
    HANDLE buffer = nullptr;

    // A terminal that takes UTF-8, or (`utf8` false) one of 8-bit characters.
    FakeTerminal(SHORT rows, SHORT columns, bool utf8 = true) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        readEnd = fds[0];
        writeEnd = fds[1];
        fcntl(readEnd, F_SETFL, O_NONBLOCK);
        posix::frameClock = TestClock;
        buffer = posix::AttachRendererForTest(writeEnd, rows, columns, utf8);
    }
    ~FakeTerminal() {
        posix::frameClock = posix::MonotonicMilliseconds;
        close(readEnd);
        close(writeEnd);
    }

    // Everything the renderer has written since the last call.
    std::string Received() {
        std::string bytes;
        char chunk[4096];
        for (;;) {
            ssize_t n = read(readEnd, chunk, sizeof chunk);
            if (n <= 0) break;
            bytes.append(chunk, static_cast<size_t>(n));
        }
        return bytes;
    }

    std::string Frame() {
        posix::FlushTerminalOutput();
        return Received();
    }
};

void WriteRow(HANDLE buffer, SHORT row, SHORT column, const std::u16string& units,
              WORD attribute = 7) {
    std::vector<CHAR_INFO> cells(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        cells[i].Char.UnicodeChar = units[i];
        cells[i].Attributes = attribute;
    }
    SHORT count = static_cast<SHORT>(units.size());
    SMALL_RECT region = {column, row, static_cast<SHORT>(column + count - 1), row};
    ASSERT_TRUE(WriteConsoleOutputW(buffer, cells.data(), COORD{count, 1}, COORD{0, 0}, &region));
}

// The output split into the renderer's escape sequences and the text between them.
struct Parsed {
    std::vector<std::string> sequences;
    std::string text;
};

Parsed Parse(const std::string& bytes) {
    Parsed parsed;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b') {
            parsed.text += bytes[i];
            continue;
        }
        size_t end = i + 1;
        if (end < bytes.size() && bytes[end] == '[') {
            ++end;
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E))
                ++end;
        }
        parsed.sequences.push_back(bytes.substr(i, end - i + 1));
        i = end;
    }
    return parsed;
}

int Count(const std::vector<std::string>& sequences, const std::string& wanted) {
    int count = 0;
    for (const std::string& s : sequences)
        count += s == wanted ? 1 : 0;
    return count;
}

// Code points of UTF-8 text; a malformed byte gives -1.
std::vector<long> CodePoints(const std::string& text) {
    std::vector<long> points;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        int extra = byte < 0x80 ? 0 : byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
            points.push_back(-1);
            ++i;
            continue;
        }
        long point = extra == 0 ? byte : byte & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k)
            point = (point << 6) | (text[i + k] & 0x3F);
        points.push_back(point);
        i += static_cast<size_t>(extra) + 1;
    }
    return points;
}

// Until a call changes the buffer the terminal keeps what it shows: no frame clears it. The
// first change takes the screen (cleared once, then drawn); a frame without changes writes
// nothing.
TEST(Renderer, AFrameWithoutChangesWritesNothing) {
    FakeTerminal terminal(5, 20);
    EXPECT_EQ(terminal.Frame(), "");

    WriteRow(terminal.buffer, 1, 0, u"hello");
    std::string first = terminal.Frame();
    EXPECT_NE(first.find("\x1b[H\x1b[2J"), std::string::npos) << first;
    EXPECT_NE(first.find("hello"), std::string::npos) << first;
    EXPECT_EQ(terminal.Frame(), "");

    WriteRow(terminal.buffer, 2, 0, u"again");
    std::string second = terminal.Frame();
    EXPECT_EQ(second.find("\x1b[2J"), std::string::npos) << second;
    EXPECT_NE(second.find("again"), std::string::npos) << second;
}

// Text written to the console as a stream (WriteFile) before any call changed the buffer goes to
// the terminal where its cursor stands, below what it shows, as a console window writes it below
// what the window held: LF as CR LF, and no byte of it a control code. No frame and no way out
// of the process then writes anything more; the terminal is left as the text left it.
TEST(Renderer, StreamTextOnAScreenNotTakenGoesToTheTerminalAndNothingElse) {
    FakeTerminal terminal(5, 20);
    const std::string text = "calltrim 0.1.0\nESC \x1b[2J\x1b]0;x\x07 DEL \x7f\ttab\r\n";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(terminal.buffer, text.data(), static_cast<DWORD>(text.size()), &written,
                          nullptr));
    EXPECT_EQ(written, text.size());
    EXPECT_EQ(terminal.Received(), "calltrim 0.1.0\r\nESC ?[2J?]0;x? DEL ?\ttab\r\r\n");
    EXPECT_EQ(terminal.Frame(), "");
    posix::RestoreTerminalOutput();
    EXPECT_EQ(terminal.Received(), "");
}

// Once a call has changed the buffer, stream text is the buffer's: it goes into the cells at the
// cursor and reaches the terminal with the next frame, as every other change does.
TEST(Renderer, StreamTextAfterTheScreenIsTakenIsDrawnFromTheCells) {
    FakeTerminal terminal(5, 20);
    WriteRow(terminal.buffer, 0, 0, u"first");
    ASSERT_TRUE(SetConsoleCursorPosition(terminal.buffer, COORD{0, 2}));
    terminal.Frame();
    const std::string text = "second\n";
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(terminal.buffer, text.data(), static_cast<DWORD>(text.size()), &written,
                          nullptr));
    EXPECT_EQ(terminal.Received(), "");
    // The terminal's cursor already stands at the start of the third row.
    EXPECT_EQ(terminal.Frame(), "second\x1b[4;1H");
}

TEST(Renderer, SendsAChangedRowWithOneCursorMoveAndOneColourPerRun) {
    FakeTerminal terminal(5, 20);
    terminal.Frame();
    WriteRow(terminal.buffer, 2, 0, u"abcde", 0x1E);
    WriteRow(terminal.buffer, 2, 5, u"fghij", 0x4F);
    std::string frame = terminal.Frame();
    EXPECT_NE(frame.find("\x1b[3;1H\x1b[0;93;44mabcde\x1b[0;97;41mfghij"), std::string::npos)
        << frame;
}

TEST(Renderer, SendsTheBlankBetweenTwoWordsInsteadOfMovingTheCursorOverIt) {
    FakeTerminal terminal(3, 20);
    terminal.Frame();
    WriteRow(terminal.buffer, 1, 0, u"Do");
    WriteRow(terminal.buffer, 1, 3, u"you");
    std::string frame = terminal.Frame();
    EXPECT_NE(frame.find("\x1b[2;1HDo you"), std::string::npos) << frame;
}

TEST(Renderer, NoControlByteOfACellReachesTheTerminal) {
    std::u16string units;
    for (char16_t u = 0; u < 0x20; ++u)
        units += u;
    units += u'\x7F';
    for (char16_t u = 0x80; u <= 0x9F; ++u)
        units += u;
    units += {u'\xD800', u'x', u'\xDC00', u'\u202E', u'\u200B'};
    FakeTerminal terminal(4, 80);
    terminal.Frame();
    WriteRow(terminal.buffer, 1, 0, units);
    Parsed frame = Parse(terminal.Frame());

    for (const std::string& sequence : frame.sequences) {
        EXPECT_TRUE(sequence.size() >= 3 && sequence[1] == '[') << "unexpected escape";
    }
    for (char byte : frame.text) {
        auto b = static_cast<unsigned char>(byte);
        EXPECT_FALSE(b < 0x20 || b == 0x7F) << "control byte " << int(b);
    }
    for (long point : CodePoints(frame.text)) {
        EXPECT_NE(point, -1);
        EXPECT_FALSE(point >= 0x80 && point <= 0x9F) << "C1 control " << point;
        EXPECT_FALSE(point == 0x202E || point == 0x200B) << "formatting character " << point;
    }
}

// The program's cells hold the console's glyphs in place of control units; a control unit that
// is in a cell all the same (written there through the console API) goes out as '?'.
TEST(Renderer, DrawsAControlUnitThatReachesACellAnywayAsAQuestionMark) {
    struct Case {
        std::u16string units;
        std::string shown;
    };
    const Case cases[] = {
        {u"A\tB", "A?B"},
        {std::u16string(u"A\0B", 3), "A?B"},
        {u"\x1b[2J", "?[2J"},
        {u"\r\n\a\b", "????"},
        {u"\x7F\x85\x9B", "???"},
        {u"\u2190[2J\u25CB", "\u2190[2J\u25CB"}, // the glyphs the console output layer writes
        {u"a\xD800z", "a\uFFFDz"},
        {u"a\U0001F600z", "a \U0001F600z"}, // a blank in the pair's second cell, then the pair
        {u"e\u0301", "e\u00A0\u0301"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        FakeTerminal terminal(3, 10);
        terminal.Frame();
        WriteRow(terminal.buffer, 1, 0, c.units);
        EXPECT_EQ(Parse(terminal.Frame()).text, c.shown);
    }
}

// A terminal of 8-bit characters (the locale's character set is not UTF-8) would take bytes of
// UTF-8 such as 0x9B and 0x9D for controls: it is sent ASCII only, every other character as '?'
// in its own cell.
TEST(Renderer, ATerminalThatIsNotUtf8IsSentAsciiOnly) {
    FakeTerminal terminal(3, 40, false);
    terminal.Frame();
    WriteRow(terminal.buffer, 1, 0, u"caf\u00e9 \u2190[2J \u009b2J \U0001F600 \u00c2\u009d!");
    std::string frame = terminal.Frame();
    for (char byte : frame)
        EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << frame;
    EXPECT_EQ(Parse(frame).text, "caf? ?[2J ?2J ?? ?"
                                 "?!");
    ASSERT_TRUE(SetConsoleTitleW(u"\u00e9t\u00e9 \U0001F600"));
    for (char byte : terminal.Frame())
        EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
}

TEST(Renderer, TheProgramsOneRowScrollIsSentAsAScrollNotARedraw) {
    FakeTerminal terminal(4, 10);
    const char16_t* rows[] = {u"row0AAAAAA", u"row1BBBBBB", u"row2CCCCCC", u"row3DDDDDD"};
    for (SHORT y = 0; y < 4; ++y)
        WriteRow(terminal.buffer, y, 0, rows[y]);
    terminal.Frame();

    SMALL_RECT scroll = {0, 1, 9, 3};
    CHAR_INFO fill = {};
    fill.Char.UnicodeChar = u' ';
    fill.Attributes = 7;
    ASSERT_TRUE(ScrollConsoleScreenBufferW(terminal.buffer, &scroll, nullptr, COORD{0, 0}, &fill));
    WriteRow(terminal.buffer, 3, 0, u"next");
    std::string bytes = terminal.Frame();
    Parsed frame = Parse(bytes);

    // A line feed on the bottom row; the row it brings in is blank, so only "next" is drawn.
    EXPECT_NE(bytes.find("\x1b[4;1H\n"), std::string::npos) << bytes;
    EXPECT_EQ(Count(frame.sequences, "\x1b[2J"), 0);
    EXPECT_EQ(frame.text, "\nnext");
}

// After scrolls, more of them than the terminal has rows, the renderer still knows what each
// terminal row shows: the row that a scroll brings in at the bottom is blank there, so a line
// equal to the one that left the top is drawn in full, and rows that kept their content are
// not sent again.
TEST(Renderer, KnowsWhatEachRowShowsAfterManyScrolls) {
    FakeTerminal terminal(3, 6);
    SMALL_RECT scroll = {0, 1, 5, 2};
    CHAR_INFO fill = {};
    fill.Char.UnicodeChar = u' ';
    fill.Attributes = 7;
    const char16_t* lines[] = {u"line-a", u"line-b", u"line-c"};
    for (SHORT y = 0; y < 3; ++y)
        WriteRow(terminal.buffer, y, 0, lines[y]);
    terminal.Frame();
    for (int turn = 0; turn < 7; ++turn) {
        ASSERT_TRUE(
            ScrollConsoleScreenBufferW(terminal.buffer, &scroll, nullptr, COORD{0, 0}, &fill));
        const char16_t* leftTheTop = lines[turn % 3];
        WriteRow(terminal.buffer, 2, 0, leftTheTop);
        EXPECT_EQ(Parse(terminal.Frame()).text, "\nline-" + std::string(1, char('a' + turn % 3)))
            << "turn " << turn;
    }
    for (SHORT y = 0; y < 3; ++y) // every row again with what it already holds
        WriteRow(terminal.buffer, y, 0, lines[(y + 7) % 3]);
    EXPECT_EQ(Parse(terminal.Frame()).text, "");
}

TEST(Renderer, ScrollsPendingRowsOnlyAfterTheyHaveBeenDrawn) {
    FakeTerminal terminal(3, 6);
    terminal.Frame();
    SMALL_RECT scroll = {0, 1, 5, 2};
    CHAR_INFO fill = {};
    fill.Char.UnicodeChar = u' ';
    fill.Attributes = 7;
    // Three lines printed at the bottom row between two frames: each reaches the terminal
    // before the scroll that takes it up, so the scrollback receives every one.
    for (const char16_t* line : {u"one", u"two", u"three"}) {
        WriteRow(terminal.buffer, 2, 0, line);
        ASSERT_TRUE(
            ScrollConsoleScreenBufferW(terminal.buffer, &scroll, nullptr, COORD{0, 0}, &fill));
    }
    std::string frame = terminal.Frame();
    size_t one = frame.find("one");
    size_t two = frame.find("two");
    size_t three = frame.find("three");
    ASSERT_NE(one, std::string::npos);
    ASSERT_NE(two, std::string::npos);
    ASSERT_NE(three, std::string::npos);
    EXPECT_LT(frame.find("\n", one), two);
    EXPECT_LT(frame.find("\n", two), three);
    EXPECT_NE(frame.find("\n", three), std::string::npos);
}

// TERM as a test needs it while the fake terminal is attached, put back afterwards.
class TermSetting {
  public:
    explicit TermSetting(const char* value) {
        if (const char* before = std::getenv("TERM")) before_ = before;
        if (value == nullptr) {
            unsetenv("TERM");
        } else {
            setenv("TERM", value, 1);
        }
    }
    ~TermSetting() {
        if (before_) {
            setenv("TERM", before_->c_str(), 1);
        } else {
            unsetenv("TERM");
        }
    }

  private:
    std::optional<std::string> before_;
};

// Lines printed by the console output layer at the bottom row, as the copy loop prints them:
// each goes out as its text and a line feed, with no trailing blanks and no cursor move.
TEST(Renderer, LinesPouringOutAtTheBottomRowCostTheirTextAndALineEnd) {
    const struct {
        const char* name;
        std::string line;
        std::string sent;
    } cases[] = {
        {"a short line", "short", "short\r\n"},
        {"a line of exactly the width, then the empty row the console leaves", "0123456789",
         "0123456789\r\n\n"},
        {"a wrapped line", "abcdefghijklmno", "abcdefghij\r\nklmno\r\n"},
        // After a character that some terminals draw two columns wide, a cursor move.
        {"a line with control bytes", "a\tb\x1b[2J", "a\u25CB\x1b[4;3Hb\u2190\x1b[4;5H[2J\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTerminal terminal(4, 10);
        ConsoleOutput = ConsoleOutputState{};
        ConsoleOutput.OutputHandle = terminal.buffer;
        ASSERT_TRUE(SetConsoleCursorPosition(terminal.buffer, COORD{0, 3}));
        PrintText("first line");
        PrintLineEnd();
        terminal.Frame();
        PrintText(c.line);
        PrintLineEnd();
        EXPECT_EQ(terminal.Frame(), c.sent);
    }
}

// When the terminal is brought up to date: when a console call ends at least 16 ms after the
// last frame, when the program finds no key waiting, and at the end. Not between console calls
// closer together than that, not for a title change, not for a sleep.
TEST(RendererFrames, AtMostOneFrameAnIntervalWhileTheProgramWorks) {
    TermSetting term("dumb"); // no title sequences, so that the text is the cells' alone
    FakeTerminal terminal(4, 20);
    terminal.Frame();
    WriteRow(terminal.buffer, 0, 0, u"one");
    testNow += 10;
    WriteRow(terminal.buffer, 1, 0, u"two");
    ASSERT_TRUE(SetConsoleTitleW(u"title"));
    Sleep(1);
    testNow += 5;
    WriteRow(terminal.buffer, 2, 0, u"three");
    EXPECT_EQ(terminal.Received(), "") << "15 ms after the last frame";
    testNow += 1;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(terminal.buffer, &info));
    EXPECT_EQ(Parse(terminal.Received()).text, "onetwothree") << "16 ms after the last frame";
    WriteRow(terminal.buffer, 3, 0, u"four");
    testNow += 15;
    ASSERT_TRUE(GetConsoleScreenBufferInfo(terminal.buffer, &info));
    EXPECT_EQ(terminal.Received(), "");
    posix::RestoreTerminalOutput();
    EXPECT_NE(terminal.Received().find("four"), std::string::npos) << "the end draws it";
}

TEST(RendererFrames, AFrameBeforeEachKeyWaitAndNoneWhileAKeyIsWaiting) {
    FakeTerminal terminal(3, 20);
    HANDLE keys =
        CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(keys, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(FlushConsoleInputBuffer(keys));
    terminal.Received();

    INPUT_RECORD key = {};
    key.EventType = KEY_EVENT;
    key.Event.KeyEvent.bKeyDown = TRUE;
    key.Event.KeyEvent.wRepeatCount = 1;
    key.Event.KeyEvent.uChar.UnicodeChar = u'k';
    DWORD count = 0;
    ASSERT_TRUE(WriteConsoleInputW(keys, &key, 1, &count));
    WriteRow(terminal.buffer, 0, 0, u"before");
    ASSERT_TRUE(GetNumberOfConsoleInputEvents(keys, &count));
    EXPECT_EQ(count, 1u);
    INPUT_RECORD taken = {};
    ASSERT_TRUE(ReadConsoleInputW(keys, &taken, 1, &count));
    EXPECT_EQ(terminal.Received(), "") << "a key was waiting: the program does not wait";

    WriteRow(terminal.buffer, 1, 0, u"echo");
    ASSERT_TRUE(PeekConsoleInputW(keys, &taken, 1, &count));
    EXPECT_EQ(count, 0u);
    std::string frame = terminal.Received();
    EXPECT_EQ(Parse(frame).text, "beforeecho") << "no key: the screen is the buffer";
    ASSERT_TRUE(PeekConsoleInputW(keys, &taken, 1, &count));
    EXPECT_EQ(terminal.Received(), "") << "nothing changed";
    CloseHandle(keys);
}

unsigned short reportedRows = 0;
int ReportRows(int, unsigned short* rows, unsigned short* columns) {
    *rows = reportedRows;
    *columns = 20;
    return 0;
}

std::vector<std::string> BufferRows(HANDLE buffer) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    EXPECT_TRUE(GetConsoleScreenBufferInfo(buffer, &info));
    std::vector<std::string> rows;
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        std::vector<CHAR_INFO> cells(static_cast<size_t>(info.dwSize.X));
        SMALL_RECT region = {0, y, static_cast<SHORT>(info.dwSize.X - 1), y};
        ReadConsoleOutputW(buffer, cells.data(), COORD{info.dwSize.X, 1}, COORD{0, 0}, &region);
        std::string row;
        for (const CHAR_INFO& cell : cells)
            row += static_cast<char>(cell.Char.UnicodeChar);
        rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    }
    return rows;
}

// The terminal's window changes size while lines are printed at its bottom row: the rows down to
// the cursor stay (the top ones go where the window became shorter), and the next frame draws
// them in the new size.
TEST(Renderer, AResizeInTheMiddleOfOutputKeepsTheRowsDownToTheCursor) {
    FakeTerminal terminal(5, 20);
    for (SHORT y = 0; y < 4; ++y)
        WriteRow(terminal.buffer, y, 0, u"row" + std::u16string(1, char16_t(u'0' + y)));
    ASSERT_TRUE(SetConsoleCursorPosition(terminal.buffer, COORD{0, 4}));
    terminal.Frame();

    posix::sys.get_window_size = ReportRows;
    reportedRows = 3;
    raise(SIGWINCH);
    EXPECT_EQ(BufferRows(terminal.buffer), (std::vector<std::string>{"row2", "row3", ""}));
    // Shorter still keeps the cursor's row; the rows above it that fit stay.
    reportedRows = 2;
    raise(SIGWINCH);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(terminal.buffer, &info));
    EXPECT_EQ(info.dwCursorPosition.Y, 1);
    EXPECT_EQ(BufferRows(terminal.buffer), (std::vector<std::string>{"row3", ""}));
    std::string frame = terminal.Frame();
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
    EXPECT_EQ(Parse(frame).text, "row3");

    reportedRows = 4; // taller: the rows stay at the top, blank rows below
    raise(SIGWINCH);
    EXPECT_EQ(BufferRows(terminal.buffer), (std::vector<std::string>{"row3", "", "", ""}));
    EXPECT_EQ(Parse(terminal.Frame()).text, "row3");
    posix::ResetSystemCalls();
}

TEST(Renderer, FollowsTheCursorsVisibility) {
    FakeTerminal terminal(3, 10);
    WriteRow(terminal.buffer, 0, 0, u"x");
    terminal.Frame();
    CONSOLE_CURSOR_INFO hidden = {25, FALSE};
    ASSERT_TRUE(SetConsoleCursorInfo(terminal.buffer, &hidden));
    EXPECT_EQ(terminal.Frame(), "\x1b[?25l");
    CONSOLE_CURSOR_INFO shown = {25, TRUE};
    ASSERT_TRUE(SetConsoleCursorInfo(terminal.buffer, &shown));
    ASSERT_TRUE(SetConsoleCursorPosition(terminal.buffer, COORD{4, 1}));
    EXPECT_EQ(terminal.Frame(), "\x1b[2;5H\x1b[?25h");
}

TEST(Renderer, RestoreShowsTheCursorBelowTheOutputOnce) {
    FakeTerminal terminal(5, 10);
    WriteRow(terminal.buffer, 0, 0, u"first");
    WriteRow(terminal.buffer, 1, 0, u"second");
    CONSOLE_CURSOR_INFO hidden = {25, FALSE};
    ASSERT_TRUE(SetConsoleCursorInfo(terminal.buffer, &hidden));
    terminal.Frame();
    WriteRow(terminal.buffer, 2, 0, u"third");

    posix::RestoreTerminalOutput();
    std::string restored = terminal.Received();
    EXPECT_NE(restored.find("third"), std::string::npos);
    EXPECT_NE(restored.find("\x1b[?25h"), std::string::npos);
    EXPECT_EQ(restored.substr(restored.size() - 6), "\x1b[4;1H");

    posix::RestoreTerminalOutput();
    EXPECT_EQ(terminal.Received(), "");
}

std::u16string ConsoleTitle() {
    WCHAR title[256] = {};
    GetConsoleTitleW(title, 256);
    return title;
}

TEST(RendererTitle, PushesTheTerminalsTitleOnceSendsEachChangeAndPopsOnRestore) {
    TermSetting term("xterm-256color");
    FakeTerminal terminal(3, 10);
    terminal.Frame();
    ASSERT_TRUE(SetConsoleTitleW(u"one"));
    EXPECT_EQ(terminal.Received(), "") << "a title change draws no frame of its own";
    EXPECT_EQ(terminal.Frame(), "\x1b[22;0t\x1b]0;one\x07");
    ASSERT_TRUE(SetConsoleTitleW(u"two"));
    EXPECT_EQ(terminal.Frame(), "\x1b]0;two\x07");
    ASSERT_TRUE(SetConsoleTitleW(u"two"));
    EXPECT_EQ(terminal.Frame(), "");
    EXPECT_EQ(ConsoleTitle(), u"two");
    // The empty title is the terminal's own: popped, and pushed again before the next title.
    ASSERT_TRUE(SetConsoleTitleW(u""));
    EXPECT_EQ(terminal.Frame(), "\x1b[23;0t");
    ASSERT_TRUE(SetConsoleTitleW(u"three"));
    EXPECT_EQ(terminal.Frame(), "\x1b[22;0t\x1b]0;three\x07");

    posix::RestoreTerminalOutput();
    std::string restored = terminal.Received();
    EXPECT_EQ(Count(Parse(restored).sequences, "\x1b[23;0t"), 1) << restored;
    EXPECT_TRUE(SetConsoleTitleW(u"after the restore"));
    EXPECT_EQ(terminal.Received(), "");
}

// The way out of the process that cannot have the console lock (the program's thread is stuck
// inside a console call, or a fatal signal came in one) draws no cell, which may be half-changed,
// but still gives the terminal back: colours, cursor, its own title, and the shell below the
// last row.
TEST(RendererTitle, RestoreWithoutTheConsoleLockGivesTheTerminalBackWithoutCells) {
    const struct {
        const char* holder;
        bool otherThread; // else this thread is inside a console call
        bool mayWait;
    } cases[] = {
        {"another thread, ExitProcess waits a while", true, true},
        {"another thread, a signal handler does not wait", true, false},
        {"this thread's console call, a signal handler", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        TermSetting term("xterm");
        FakeTerminal terminal(5, 10);
        WriteRow(terminal.buffer, 0, 0, u"first");
        ASSERT_TRUE(SetConsoleTitleW(u"progress"));
        terminal.Frame();
        WriteRow(terminal.buffer, 2, 0, u"third");

        std::promise<void> taken, release;
        std::thread holder;
        std::optional<posix::ConsoleLock> call;
        if (c.otherThread) {
            holder = std::thread([&] {
                posix::ConsoleLock lock;
                taken.set_value();
                release.get_future().wait();
            });
            taken.get_future().wait();
        } else {
            call.emplace();
        }
        posix::RestoreTerminalOutput(c.mayWait);
        std::string restored = terminal.Received();
        if (c.otherThread) {
            release.set_value();
            holder.join();
        }
        call.reset();

        EXPECT_EQ(restored, "\x1b[0m\x1b[?25h\x1b[23;0t\x1b[5;1H\r\n");
        posix::RestoreTerminalOutput();
        ASSERT_TRUE(SetConsoleTitleW(u"after"));
        WriteRow(terminal.buffer, 3, 0, u"late");
        EXPECT_EQ(terminal.Frame(), "") << "nothing follows the terminal given back";
    }
}

TEST(RendererTitle, RestoreWithoutATitleSendsNoPop) {
    TermSetting term("xterm");
    FakeTerminal terminal(3, 10);
    terminal.Frame();
    ASSERT_TRUE(SetConsoleTitleW(u"shown"));
    terminal.Frame();
    ASSERT_TRUE(SetConsoleTitleW(u""));
    terminal.Frame();
    posix::RestoreTerminalOutput();
    EXPECT_EQ(terminal.Received().find("\x1b[23"), std::string::npos);
}

// Every unit a title may hold that could act on a terminal: C0 controls with ESC and BEL (which
// would end the title early), DEL, C1 controls (U+009C is a string terminator and U+009B a CSI
// for terminals that take C1 in UTF-8), a lone surrogate, bidirectional controls.
TEST(RendererTitle, NoUnitOfATitleReachesTheTerminalAsAControl) {
    TermSetting term("xterm");
    FakeTerminal terminal(3, 10);
    terminal.Frame();
    std::u16string title = u"a\x1b]0;owned\x07"
                           u"b\x1b[2J\x9b"
                           u"2J\x9d"
                           u"0;x\x9c\x7f\x00e9\x0d\x0a\x08\x85\xd800z\x202e\xd83d\xde00";
    ASSERT_TRUE(SetConsoleTitleW(title.c_str()));
    EXPECT_EQ(ConsoleTitle(), title); // kept as given; only its form on the terminal is safe
    std::string sent = terminal.Frame();
    const std::string open = "\x1b[22;0t\x1b]0;";
    ASSERT_EQ(sent.substr(0, open.size()), open) << sent;
    ASSERT_EQ(sent.back(), '\x07');
    std::string text = sent.substr(open.size(), sent.size() - open.size() - 1);
    for (long point : CodePoints(text)) {
        EXPECT_NE(point, -1) << "malformed UTF-8 in " << text;
        EXPECT_FALSE(point < 0x20 || (point >= 0x7F && point <= 0x9F) || point == 0x202E)
            << "code point " << point << " in " << text;
    }
    EXPECT_NE(text.find("owned"), std::string::npos) << text;            // shown as text
    EXPECT_NE(text.find("\xf0\x9f\x98\x80"), std::string::npos) << text; // the pair, whole
}

// Title sequences go only to the terminal families that take them, by the name TERM starts
// with, in any case; every other terminal would show them as text.
TEST(RendererTitle, OnlyTerminalFamiliesThatKnowTitleSequencesGetThem) {
    const struct {
        const char* term; // nullptr: TERM unset
        bool titles;
    } cases[] = {
        {nullptr, false},         {"", false},
        {"dumb", false},          {"DUMB", false},
        {"linux", false},         {"linux-16color", false},
        {"Linux", false},         {"vt100", false},
        {"vt220", false},         {"VT220", false},
        {"ansi", false},          {"ansi.sys", false},
        {"ANSI-m", false},        {"sun", false},
        {"cons25", false},        {"unknown-terminal", false},
        {"xtermish", false},      {"stterm", false},
        {"xterm", true},          {"xterm-256color", true},
        {"XTERM-256COLOR", true}, {"xterm-kitty", true},
        {"screen", true},         {"screen.xterm-256color", true},
        {"tmux-256color", true},  {"rxvt-unicode-256color", true},
        {"alacritty", true},      {"foot", true},
        {"st-256color", true},    {"putty", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term == nullptr ? "TERM unset" : c.term);
        TermSetting term(c.term);
        FakeTerminal terminal(3, 10);
        terminal.Frame();
        ASSERT_TRUE(SetConsoleTitleW(u"progress"));
        EXPECT_EQ(ConsoleTitle(), u"progress");
        std::string frame = terminal.Frame();
        EXPECT_EQ(frame.find("\x1b]0;progress\x07") != std::string::npos, c.titles) << frame;
        if (!c.titles) {
            EXPECT_EQ(frame, "");
        }
        posix::RestoreTerminalOutput();
        std::string restored = terminal.Received();
        EXPECT_EQ(restored.find("\x1b[23;0t") != std::string::npos, c.titles) << restored;
        if (!c.titles) {
            EXPECT_EQ(restored.find("\x1b]"), std::string::npos) << restored;
        }
    }
}

} // namespace

namespace {

int ReportHugeWindow(int, unsigned short* rows, unsigned short* columns) {
    *rows = 65535;
    *columns = 65535;
    return 0;
}

} // namespace

// A terminal that reports an impossible size (a broken or hostile one) must not make a buffer
// of billions of cells: the console window is never larger than the largest one Windows makes.
TEST(Renderer, ATerminalReportingAnImpossibleSizeGetsNoMoreThanTheLargestConsoleWindow) {
    FakeTerminal terminal(24, 80);
    posix::sys.get_window_size = ReportHugeWindow;
    posix::RequestTerminalRedraw(); // the size is read again, as after SIGWINCH
    posix::SyncTerminalSize();
    posix::ResetSystemCalls();
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(terminal.buffer, &info));
    EXPECT_EQ(info.dwSize.X, 1920);
    EXPECT_EQ(info.dwSize.Y, 720);
}

// After the process was stopped and continued, the shell may have written anything on the
// screen: the next frame clears it and draws every cell again.
TEST(Renderer, AfterAContinueTheWholeScreenIsDrawnAgain) {
    FakeTerminal terminal(5, 20);
    WriteRow(terminal.buffer, 1, 2, u"K1ABC");
    EXPECT_NE(terminal.Frame().find("K1ABC"), std::string::npos);
    EXPECT_EQ(terminal.Frame(), ""); // nothing changed
    posix::RequestTerminalRedraw();
    std::string frame = terminal.Frame();
    EXPECT_NE(frame.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(frame.find("K1ABC"), std::string::npos);
}
