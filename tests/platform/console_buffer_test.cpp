// Console screen buffer calls as the console documents them: rectangle writes and reads with
// clipping and the rectangle handed back, scrolling with and without a clip rectangle, fills in
// reading order, cursor position and cursor shape.
#include "platform/win32.h"
#include "support/console_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using console_test::BufferInfo;
using console_test::MakeOffScreenBuffer;
using console_test::ReadRow;
using console_test::RowText;
using console_test::Screen;

std::vector<CHAR_INFO> Cells(const std::string& text, WORD attribute) {
    std::vector<CHAR_INFO> cells(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        cells[i].Char.UnicodeChar = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
        cells[i].Attributes = attribute;
    }
    return cells;
}

// Fills every row of the buffer with the given texts (one per row, as wide as the buffer).
void Paint(HANDLE buffer, const std::vector<std::string>& rows, WORD attribute = 7) {
    for (size_t y = 0; y < rows.size(); ++y) {
        std::vector<CHAR_INFO> cells = Cells(rows[y], attribute);
        SHORT width = static_cast<SHORT>(cells.size());
        SMALL_RECT region = {0, static_cast<SHORT>(y), static_cast<SHORT>(width - 1),
                             static_cast<SHORT>(y)};
        ASSERT_TRUE(
            WriteConsoleOutputW(buffer, cells.data(), COORD{width, 1}, COORD{0, 0}, &region));
    }
}

bool SameRect(const SMALL_RECT& a, const SMALL_RECT& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

// ---------------------------------------------------------------------------------------------
// WriteConsoleOutputW
// ---------------------------------------------------------------------------------------------

struct WriteCase {
    const char* name;
    COORD sourceOrigin;
    SMALL_RECT target;
    SMALL_RECT handedBack;
    std::vector<std::string> screen;
};

TEST(WriteConsoleOutputW, WritesTheSourceCellsIntoTheClippedTargetAndHandsItBack) {
    // A 4 x 2 source: "abcd" over "efgh", written into a 10 x 4 buffer.
    const std::vector<WriteCase> cases = {
        {"inside the buffer",
         {0, 0},
         {2, 1, 5, 2},
         {2, 1, 5, 2},
         {"          ", "  abcd    ", "  efgh    ", "          "}},
        {"past the right edge",
         {0, 0},
         {8, 0, 11, 1},
         {8, 0, 9, 1},
         {"        ab", "        ef", "          ", "          "}},
        {"past the bottom edge",
         {0, 0},
         {0, 3, 3, 4},
         {0, 3, 3, 3},
         {"          ", "          ", "          ", "abcd      "}},
        {"larger than the source",
         {0, 0},
         {0, 0, 9, 3},
         {0, 0, 3, 1},
         {"abcd      ", "efgh      ", "          ", "          "}},
        {"from an inner source cell",
         {2, 1},
         {0, 0, 9, 3},
         {0, 0, 1, 0},
         {"gh        ", "          ", "          ", "          "}},
    };
    std::vector<CHAR_INFO> source = Cells("abcdefgh", 0x1E);
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE buffer = MakeOffScreenBuffer(10, 4);
        ASSERT_TRUE(SetConsoleCursorPosition(buffer, COORD{3, 2}));
        SMALL_RECT region = c.target;
        ASSERT_TRUE(
            WriteConsoleOutputW(buffer, source.data(), COORD{4, 2}, c.sourceOrigin, &region));
        EXPECT_TRUE(SameRect(region, c.handedBack))
            << region.Left << "," << region.Top << "," << region.Right << "," << region.Bottom;
        EXPECT_EQ(Screen(buffer), c.screen);
        EXPECT_EQ(
            ReadRow(buffer, c.handedBack.Top)[static_cast<size_t>(c.handedBack.Left)].Attributes,
            0x1E);
        COORD cursor = BufferInfo(buffer).dwCursorPosition;
        EXPECT_EQ(cursor.X, 3);
        EXPECT_EQ(cursor.Y, 2);
        CloseHandle(buffer);
    }
}

TEST(WriteConsoleOutputW, StoresControlUnitsAsTheyAre) {
    HANDLE buffer = MakeOffScreenBuffer(10, 2);
    std::vector<CHAR_INFO> cells = Cells(std::string("A\tB\r\n\x1b", 6) + '\0', 7);
    SMALL_RECT region = {0, 0, 6, 0};
    ASSERT_TRUE(WriteConsoleOutputW(buffer, cells.data(), COORD{7, 1}, COORD{0, 0}, &region));
    std::vector<CHAR_INFO> row = ReadRow(buffer, 0);
    const WCHAR expected[] = {u'A', 0x09, u'B', 0x0D, 0x0A, 0x1B, 0x00, u' '};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(row[i].Char.UnicodeChar, expected[i]) << i;
}

// ---------------------------------------------------------------------------------------------
// ReadConsoleOutputW
// ---------------------------------------------------------------------------------------------

TEST(ReadConsoleOutputW, ReadsTheClippedRectangleIntoTheArrayAtItsOrigin) {
    HANDLE buffer = MakeOffScreenBuffer(10, 4);
    Paint(buffer, {"0123456789", "abcdefghij", "klmnopqrst", "uvwxyzABCD"}, 0x2A);
    std::vector<CHAR_INFO> array = Cells(std::string(12, '.'), 0); // 4 x 3
    SMALL_RECT region = {7, 2, 11, 5};
    ASSERT_TRUE(ReadConsoleOutputW(buffer, array.data(), COORD{4, 3}, COORD{1, 1}, &region));
    EXPECT_TRUE(SameRect(region, SMALL_RECT{7, 2, 9, 3}));
    std::string seen;
    for (const CHAR_INFO& cell : array)
        seen += static_cast<char>(cell.Char.UnicodeChar);
    EXPECT_EQ(seen, "....."
                    "rst"
                    "."
                    "BCD");
    EXPECT_EQ(array[5].Attributes, 0x2A);
}

// ---------------------------------------------------------------------------------------------
// ScrollConsoleScreenBufferW
// ---------------------------------------------------------------------------------------------

struct ScrollCase {
    const char* name;
    SMALL_RECT scroll;
    bool clipped;
    SMALL_RECT clip;
    COORD destination;
    std::vector<std::string> screen;
};

TEST(ScrollConsoleScreenBufferW, MovesTheRectangleAndFillsWhatItLeavesInsideTheClip) {
    const std::vector<std::string> start = {"abcdef", "BBBBBB", "CCCCCC", "DDDDDD"};
    const std::vector<ScrollCase> cases = {
        {"the whole buffer up one row",
         {0, 1, 5, 3},
         false,
         {},
         {0, 0},
         {"BBBBBB", "CCCCCC", "DDDDDD", "......"}},
        {"up one row, clipped to the left half",
         {0, 1, 5, 3},
         true,
         {0, 0, 2, 3},
         {0, 0},
         {"BBBdef", "CCCBBB", "DDDCCC", "...DDD"}},
        {"down one row", {0, 0, 5, 2}, false, {}, {0, 1}, {"......", "abcdef", "BBBBBB", "CCCCCC"}},
        {"right within a row, overlapping",
         {0, 0, 3, 0},
         false,
         {},
         {2, 0},
         {"..abcd", "BBBBBB", "CCCCCC", "DDDDDD"}},
        {"a target running off the bottom",
         {0, 0, 5, 1},
         false,
         {},
         {0, 3},
         {"......", "......", "CCCCCC", "abcdef"}},
        {"a clip that excludes the fill",
         {0, 1, 5, 3},
         true,
         {0, 0, 5, 2},
         {0, 0},
         {"BBBBBB", "CCCCCC", "DDDDDD", "DDDDDD"}},
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE buffer = MakeOffScreenBuffer(6, 4);
        Paint(buffer, start);
        CHAR_INFO fill = {};
        fill.Char.UnicodeChar = u'.';
        fill.Attributes = 0x17;
        ASSERT_TRUE(ScrollConsoleScreenBufferW(buffer, &c.scroll, c.clipped ? &c.clip : nullptr,
                                               c.destination, &fill));
        EXPECT_EQ(Screen(buffer), c.screen);
        CloseHandle(buffer);
    }
}

TEST(ScrollConsoleScreenBufferW, FillsTheFreedRowWithTheFillAttributeAndLeavesTheCursor) {
    HANDLE buffer = MakeOffScreenBuffer(6, 3);
    Paint(buffer, {"aaaaaa", "bbbbbb", "cccccc"}, 0x07);
    ASSERT_TRUE(SetConsoleCursorPosition(buffer, COORD{4, 2}));
    SMALL_RECT scroll = {0, 1, 5, 2};
    CHAR_INFO fill = {};
    fill.Char.UnicodeChar = u' ';
    fill.Attributes = 0x4F;
    ASSERT_TRUE(ScrollConsoleScreenBufferW(buffer, &scroll, nullptr, COORD{0, 0}, &fill));
    for (const CHAR_INFO& cell : ReadRow(buffer, 2))
        EXPECT_EQ(cell.Attributes, 0x4F);
    EXPECT_EQ(ReadRow(buffer, 1)[0].Attributes, 0x07);
    COORD cursor = BufferInfo(buffer).dwCursorPosition;
    EXPECT_EQ(cursor.X, 4);
    EXPECT_EQ(cursor.Y, 2);
}

// Many whole-buffer scrolls, each followed by a new bottom row, then a fill in reading order
// across several rows and a larger buffer: every row stays where the console puts it.
TEST(ScrollConsoleScreenBufferW, KeepsEveryRowInOrderOverManyScrolls) {
    HANDLE buffer = MakeOffScreenBuffer(6, 4);
    std::vector<std::string> expected = {"row-00", "row-01", "row-02", "row-03"};
    Paint(buffer, expected);
    SMALL_RECT scroll = {0, 1, 5, 3};
    CHAR_INFO fill = {};
    fill.Char.UnicodeChar = u'.';
    fill.Attributes = 7;
    for (int next = 4; next < 14; ++next) {
        ASSERT_TRUE(ScrollConsoleScreenBufferW(buffer, &scroll, nullptr, COORD{0, 0}, &fill));
        expected.erase(expected.begin());
        expected.push_back("......");
        ASSERT_EQ(Screen(buffer), expected) << "after the scroll before row " << next;
        expected.back() = "row-" + std::string(next < 10 ? "0" : "") + std::to_string(next);
        Paint(buffer, expected);
    }
    DWORD written = 0;
    ASSERT_TRUE(FillConsoleOutputCharacterA(buffer, '#', 10, COORD{4, 1}, &written));
    EXPECT_EQ(written, 10u);
    EXPECT_EQ(Screen(buffer), (std::vector<std::string>{"row-10", "row-##", "######", "##w-13"}));
    ASSERT_TRUE(SetConsoleScreenBufferSize(buffer, COORD{7, 5}));
    EXPECT_EQ(Screen(buffer),
              (std::vector<std::string>{"row-10 ", "row-## ", "###### ", "##w-13 ", "       "}));
    CloseHandle(buffer);
}

// ---------------------------------------------------------------------------------------------
// Fills
// ---------------------------------------------------------------------------------------------

struct FillCase {
    const char* name;
    COORD start;
    DWORD length;
    DWORD written;
    std::vector<std::string> screen;
};

const std::vector<FillCase> kFillCases = {
    {"within one row", {2, 1}, 3, 3, {"..........", "..xxx.....", "..........", ".........."}},
    {"on into the next row",
     {8, 0},
     7,
     7,
     {"........xx", "xxxxx.....", "..........", ".........."}},
    {"running past the end",
     {7, 3},
     10,
     3,
     {"..........", "..........", "..........", ".......xxx"}},
    {"the whole buffer", {0, 0}, 40, 40, {"xxxxxxxxxx", "xxxxxxxxxx", "xxxxxxxxxx", "xxxxxxxxxx"}},
};

TEST(FillConsoleOutputCharacterA, FillsInReadingOrderAndStopsAtTheEnd) {
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(c.name);
        HANDLE buffer = MakeOffScreenBuffer(10, 4);
        Paint(buffer, std::vector<std::string>(4, ".........."), 0x1F);
        DWORD written = 12345;
        ASSERT_TRUE(FillConsoleOutputCharacterA(buffer, 'x', c.length, c.start, &written));
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(Screen(buffer), c.screen);
        EXPECT_EQ(ReadRow(buffer, c.start.Y)[static_cast<size_t>(c.start.X)].Attributes, 0x1F);
        CloseHandle(buffer);
    }
}

TEST(FillConsoleOutputAttribute, FillsInReadingOrderAndStopsAtTheEnd) {
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(c.name);
        HANDLE buffer = MakeOffScreenBuffer(10, 4);
        Paint(buffer, std::vector<std::string>(4, ".........."), 0x07);
        DWORD written = 12345;
        ASSERT_TRUE(FillConsoleOutputAttribute(buffer, 0x5E, c.length, c.start, &written));
        EXPECT_EQ(written, c.written);
        for (SHORT y = 0; y < 4; ++y) {
            std::vector<CHAR_INFO> row = ReadRow(buffer, y);
            for (size_t x = 0; x < row.size(); ++x) {
                bool filled = c.screen[static_cast<size_t>(y)][x] == 'x';
                EXPECT_EQ(row[x].Attributes, filled ? 0x5E : 0x07) << x << "," << y;
                EXPECT_EQ(row[x].Char.UnicodeChar, u'.');
            }
        }
        CloseHandle(buffer);
    }
}

// ---------------------------------------------------------------------------------------------
// Cursor
// ---------------------------------------------------------------------------------------------

TEST(SetConsoleCursorPosition, AcceptsEveryCellOfTheBufferAndNothingOutside) {
    struct Case {
        COORD position;
        bool accepted;
    };
    const Case cases[] = {
        {{0, 0}, true},   {{9, 3}, true},   {{10, 0}, false}, {{0, 4}, false},
        {{-1, 0}, false}, {{0, -1}, false}, {{5, 2}, true},
    };
    HANDLE buffer = MakeOffScreenBuffer(10, 4);
    ASSERT_TRUE(SetConsoleCursorPosition(buffer, COORD{1, 1}));
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position.X << "," << c.position.Y);
        COORD before = BufferInfo(buffer).dwCursorPosition;
        SetLastError(0);
        EXPECT_EQ(SetConsoleCursorPosition(buffer, c.position) != FALSE, c.accepted);
        COORD after = BufferInfo(buffer).dwCursorPosition;
        COORD expected = c.accepted ? c.position : before;
        EXPECT_EQ(after.X, expected.X);
        EXPECT_EQ(after.Y, expected.Y);
        if (!c.accepted) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        }
    }
}

TEST(SetConsoleCursorPosition, MovesTheWindowToShowTheCursor) {
    HANDLE buffer = MakeOffScreenBuffer(10, 60);
    const SHORT rows = 20; // a window of 20 rows over the 60 (a console may start taller)
    SMALL_RECT window = {0, 0, 9, rows - 1};
    ASSERT_TRUE(SetConsoleWindowInfo(buffer, TRUE, &window));

    ASSERT_TRUE(SetConsoleCursorPosition(buffer, COORD{0, 59}));
    window = BufferInfo(buffer).srWindow;
    EXPECT_EQ(window.Bottom, 59);
    EXPECT_EQ(window.Top, 60 - rows);

    ASSERT_TRUE(SetConsoleCursorPosition(buffer, COORD{0, 0}));
    window = BufferInfo(buffer).srWindow;
    EXPECT_EQ(window.Top, 0);
    EXPECT_EQ(window.Bottom, rows - 1);
}

TEST(ConsoleCursorInfo, KeepsSizesFromOneToOneHundredAndRefusesOthers) {
    struct Case {
        DWORD size;
        BOOL visible;
        bool accepted;
    };
    const Case cases[] = {
        {1, TRUE, true},  {100, FALSE, true}, {50, FALSE, true},
        {0, TRUE, false}, {101, TRUE, false},
    };
    HANDLE buffer = MakeOffScreenBuffer(10, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CONSOLE_CURSOR_INFO before = {};
        ASSERT_TRUE(GetConsoleCursorInfo(buffer, &before));
        CONSOLE_CURSOR_INFO wanted = {c.size, c.visible};
        SetLastError(0);
        EXPECT_EQ(SetConsoleCursorInfo(buffer, &wanted) != FALSE, c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        }
        CONSOLE_CURSOR_INFO after = {};
        ASSERT_TRUE(GetConsoleCursorInfo(buffer, &after));
        CONSOLE_CURSOR_INFO expected = c.accepted ? wanted : before;
        EXPECT_EQ(after.dwSize, expected.dwSize);
        EXPECT_EQ(after.bVisible != FALSE, expected.bVisible != FALSE);
    }
}

// ---------------------------------------------------------------------------------------------
// Size and mode
// ---------------------------------------------------------------------------------------------

TEST(SetConsoleScreenBufferSize, RefusesASizeSmallerThanTheWindowAndKeepsTheContent) {
    HANDLE buffer = MakeOffScreenBuffer(10, 4);
    Paint(buffer, {"abcdefghij", "klmnopqrst", "uvwxyz0123", "456789ABCD"});
    SMALL_RECT window = {0, 0, 4, 1};
    ASSERT_TRUE(SetConsoleWindowInfo(buffer, TRUE, &window));

    SetLastError(0);
    EXPECT_FALSE(SetConsoleScreenBufferSize(buffer, COORD{4, 4}));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    ASSERT_TRUE(SetConsoleScreenBufferSize(buffer, COORD{6, 3}));
    CONSOLE_SCREEN_BUFFER_INFO info = BufferInfo(buffer);
    EXPECT_EQ(info.dwSize.X, 6);
    EXPECT_EQ(info.dwSize.Y, 3);
    EXPECT_EQ(Screen(buffer), (std::vector<std::string>{"abcdef", "klmnop", "uvwxyz"}));
}

TEST(GetConsoleMode, ReportsProcessedOutputWithWrapForANewBuffer) {
    HANDLE buffer = MakeOffScreenBuffer(10, 4);
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(buffer, &mode));
    EXPECT_EQ(mode, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
    ASSERT_TRUE(SetConsoleMode(buffer, ENABLE_PROCESSED_OUTPUT));
    ASSERT_TRUE(GetConsoleMode(buffer, &mode));
    EXPECT_EQ(mode, ENABLE_PROCESSED_OUTPUT);
}

// ---------------------------------------------------------------------------------------------
// WriteFile: the console's stream output
// ---------------------------------------------------------------------------------------------

struct StreamCase {
    const char* name;
    DWORD mode;
    COORD start;
    std::string text;
    std::vector<std::string> screen;
    COORD cursor;
};

// Text written to a console buffer as a stream goes in at the cursor, in the buffer's text
// attribute; processed output moves the cursor for CR, LF, BS and TAB, wrapping takes it on to
// the next row, and the whole buffer moves up past its bottom row.
TEST(WriteFileToAConsole, PutsTheTextAtTheCursorAsTheConsoleProcessesIt) {
    const DWORD processedAndWrap = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
    const std::string blank(10, ' ');
    const std::vector<StreamCase> cases = {
        {"CR LF",
         processedAndWrap,
         {0, 0},
         "ab\r\ncd",
         {"ab        ", "cd        ", blank},
         {2, 1}},
        {"LF alone starts the next row",
         processedAndWrap,
         {3, 1},
         "ab\ncd",
         {blank, "   ab     ", "cd        "},
         {2, 2}},
        {"CR and BS",
         processedAndWrap,
         {0, 0},
         "abc\rX\b\bY",
         {"Ybc       ", blank, blank},
         {1, 0}},
        {"TAB to the next multiple of eight",
         processedAndWrap,
         {0, 0},
         "x\ty",
         {"x       y ", blank, blank},
         {9, 0}},
        {"wrapped at the end of the row",
         processedAndWrap,
         {6, 0},
         "abcdef",
         {"      abcd", "ef        ", blank},
         {2, 1}},
        {"past the bottom row",
         processedAndWrap,
         {0, 2},
         "1\n2\n3",
         {"1         ", "2         ", "3         "},
         {1, 2}},
        {"unprocessed: LF is a cell",
         ENABLE_WRAP_AT_EOL_OUTPUT,
         {0, 0},
         "a\nb",
         {"a\nb       ", blank, blank},
         {3, 0}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE buffer = MakeOffScreenBuffer(10, 3);
        ASSERT_TRUE(SetConsoleMode(buffer, c.mode));
        ASSERT_TRUE(SetConsoleTextAttribute(buffer, 0x1E));
        ASSERT_TRUE(SetConsoleCursorPosition(buffer, c.start));
        DWORD written = 0;
        ASSERT_TRUE(
            WriteFile(buffer, c.text.data(), static_cast<DWORD>(c.text.size()), &written, nullptr));
        EXPECT_EQ(written, c.text.size());
        EXPECT_EQ(Screen(buffer), c.screen);
        COORD cursor = BufferInfo(buffer).dwCursorPosition;
        EXPECT_EQ(cursor.X, c.cursor.X);
        EXPECT_EQ(cursor.Y, c.cursor.Y);
        // The text's cells take the text attribute: the last one written, left of the cursor.
        EXPECT_EQ(ReadRow(buffer, c.cursor.Y)[static_cast<size_t>(c.cursor.X - 1)].Attributes,
                  0x1E);
        CloseHandle(buffer);
    }
}

TEST(ScreenBufferCalls, FailWithInvalidHandleOnAClosedBuffer) {
    HANDLE buffer = MakeOffScreenBuffer(10, 4);
    ASSERT_TRUE(CloseHandle(buffer));
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    SetLastError(0);
    EXPECT_FALSE(GetConsoleScreenBufferInfo(buffer, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
