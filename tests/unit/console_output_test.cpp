// Console output: text placed cell by cell, the layer's own wrap and scroll, the owed scroll of
// a write that fills the buffer's last cell, the cursor and clearing.
#include "base/error_state.h"
#include "support/console_test_support.h"

#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace console_test;

namespace {

// One step of a script run against a 6 x 3 buffer.
struct Step {
    // Only Print reads the text; the other kinds leave it empty.
    enum Kind { Print, LineEnd, Back } kind;
    std::string text = {};
};

// P, N and B keep the table below short. P takes a std::string, so a text may hold a NUL when its
// length is given.
Step P(std::string text) {
    return Step{Step::Print, std::move(text)};
}
const Step N = {Step::LineEnd};
const Step B = {Step::Back};

// The start and cursor are zero-based, column first. The rows are compared whole, so each needs
// all six characters, trailing blanks included. pendingWrap says whether a scroll is still owed
// once the last step has run.
struct ScriptCase {
    const char* name;
    COORD start;
    std::vector<Step> steps;
    std::vector<std::string> rows;
    COORD cursor;
    bool pendingWrap;
};

// Prints to whatever buffer ConsoleOutput points at, so MakeScreenBuffer must come first. Nothing
// is reset between steps: a scroll owed by one step is carried into the next.
void RunScript(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        switch (step.kind) {
        case Step::Print:
            PrintText(step.text);
            break;
        case Step::LineEnd:
            PrintLineEnd();
            break;
        case Step::Back:
            CursorBack();
            break;
        }
    }
}

// 18 characters for 6 x 3 cells. Afterwards the cursor stands at column 0 of the last row, with
// the scroll owed and not yet done.
const std::string Full = "AAAAAABBBBBBCCCCCC"; // fills all three rows, ends in the last cell

// A '?' in the expected rows is RowText's mark for a unit of 0x100 or above, here the glyph of a
// control character. In the last case the cursor stands at {1, 1} after the G; B and a blank erase
// G, two more steps back reach {5, 0}, the blank there erases F and moves on to {0, 1}, and the
// last B returns to {5, 0}.
const ScriptCase scripts[] = {
    {"text wraps onto the next row",
     {0, 0},
     {P("ABCDEFGHI")},
     {"ABCDEF", "GHI   ", "      "},
     {3, 1},
     false},
    {"text wraps wherever the edge falls",
     {4, 0},
     {P("ABCD")},
     {"    AB", "CD    ", "      "},
     {2, 1},
     false},
    {"text ending at the right edge of a middle row puts the cursor on the next row",
     {0, 0},
     {P("ABCDEF")},
     {"ABCDEF", "      ", "      "},
     {0, 1},
     false},
    {"a line end after a text that ended at the edge leaves one empty row",
     {0, 0},
     {P("ABCDEF"), N, P("X")},
     {"ABCDEF", "      ", "X     "},
     {1, 2},
     false},
    {"text ending in the last cell does not scroll yet",
     {0, 0},
     {P(Full)},
     {"AAAAAA", "BBBBBB", "CCCCCC"},
     {0, 2},
     true},
    {"the next text after the last cell scrolls once",
     {0, 0},
     {P(Full), P("D")},
     {"BBBBBB", "CCCCCC", "D     "},
     {1, 2},
     false},
    {"a line end after the last cell scrolls twice",
     {0, 0},
     {P(Full), N},
     {"CCCCCC", "      ", "      "},
     {0, 2},
     false},
    {"line ends on the last row scroll",
     {0, 0},
     {P("AB"), N, P("CD"), N, P("EF"), N, P("GH")},
     {"CD    ", "EF    ", "GH    "},
     {2, 2},
     false},
    {"text running past the last row's edge scrolls before its rest",
     {4, 2},
     {P("XYZ")},
     {"      ", "    XY", "Z     "},
     {1, 2},
     false},
    {"a tab takes one cell and moves nothing",
     {0, 0},
     {P("A\tB")},
     {"A?B   ", "      ", "      "},
     {3, 0},
     false},
    {"CR LF BS BEL ESC take one cell each and NUL shows as a blank",
     {0, 1},
     {P(std::string("\r\n\b\a\x1b\0", 6))},
     {"      ", "????? ", "      "},
     {0, 2},
     false},
    {"an empty text changes nothing",
     {2, 1},
     {P("")},
     {"      ", "      ", "      "},
     {2, 1},
     false},
    {"an empty text keeps an owed scroll",
     {0, 0},
     {P(Full), P("")},
     {"AAAAAA", "BBBBBB", "CCCCCC"},
     {0, 2},
     true},
    {"cursor back steps left", {0, 0}, {P("AB"), B}, {"AB    ", "      ", "      "}, {1, 0}, false},
    {"cursor back at column 0 goes to the end of the row above",
     {0, 2},
     {B},
     {"      ", "      ", "      "},
     {5, 1},
     false},
    {"cursor back with an owed scroll goes to the last cell",
     {0, 0},
     {P(Full), B},
     {"AAAAAA", "BBBBBB", "CCCCCC"},
     {5, 2},
     false},
    {"cursor back at the top-left cell goes to the end of the top row",
     {0, 0},
     {B},
     {"      ", "      ", "      "},
     {5, 0},
     false},
    {"erasing across the row edge",
     {0, 0},
     {P("ABCDEFG"), B, P(" "), B, B, P(" "), B},
     {"ABCDE ", "      ", "      "},
     {5, 0},
     false},
};

} // namespace

TEST(ConsoleOutput, ScriptsOnASmallBuffer) {
    for (const ScriptCase& c : scripts) {
        SCOPED_TRACE(c.name);
        // A new buffer and new output state for each case, so that no owed scroll leaks into the
        // next. This also puts the cursor at {0, 0}, which is why the case's start is set after
        // it.
        HANDLE buffer = MakeScreenBuffer(6, 3);
        SetConsoleCursorPosition(buffer, c.start);
        RunScript(c.steps);
        EXPECT_EQ(Screen(buffer), c.rows);
        COORD cursor = CursorOf(buffer);
        EXPECT_EQ(cursor.X, c.cursor.X);
        EXPECT_EQ(cursor.Y, c.cursor.Y);
        // The flag is compared as its exact value, 0xFF or 0, not just as true or false.
        EXPECT_EQ(ConsoleOutput.PendingWrap, c.pendingWrap ? 0xFF : 0x00);
        CloseHandle(buffer);
    }
}

TEST(ConsoleOutput, SetCursorIsOneBasedAndKeepsTheCurrentValueOutsideTheBuffer) {
    struct Case {
        int32_t column, row;
        SHORT x, y;
    };
    // From a cursor at {2, 1}, each coordinate is judged on its own: {0, 2} keeps column 2 but
    // takes row 1, and {INT32_MIN, 1} keeps column 2 and takes row 0. 65537 would become 1 if cut
    // to 16 bits, so the range must be checked before the value is narrowed.
    const Case cases[] = {
        {1, 1, 0, 0},         {6, 3, 5, 2},         {0, 2, 2, 1},         {7, 2, 2, 1},
        {3, 0, 2, 1},         {3, 4, 2, 1},         {-1, -1, 2, 1},       {4, 3, 3, 2},
        {INT32_MIN, 1, 2, 0}, {1, INT32_MAX, 0, 1}, {65537, 65537, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row);
        HANDLE buffer = MakeScreenBuffer(6, 3);
        SetConsoleCursorPosition(buffer, COORD{2, 1});
        // Planted so that every case, also one whose coordinates are both refused, shows that
        // SetCursor drops an owed scroll.
        ConsoleOutput.PendingWrap = 0xFF;
        SetCursor(c.column, c.row);
        EXPECT_EQ(CursorOf(buffer).X, c.x);
        EXPECT_EQ(CursorOf(buffer).Y, c.y);
        EXPECT_EQ(ConsoleOutput.PendingWrap, 0);
        CloseHandle(buffer);
    }
}

TEST(ConsoleOutput, WideBufferTakesTextInTheSameCellsAsANarrowOne) {
    HANDLE buffer = MakeScreenBuffer(300, 4);
    // 600 letters from column 10 of a 300-column buffer: 290 fill the first row, 300 the second,
    // and the last 10 leave the cursor at column 10 of the third. The alphabet's period of 26 does
    // not divide 300, so a row written twice or skipped would show.
    std::string text;
    for (int i = 0; i < 600; i++)
        text += static_cast<char>('A' + i % 26);
    SetConsoleCursorPosition(buffer, COORD{10, 0});
    PrintText(text);
    std::vector<std::string> rows = Screen(buffer);
    EXPECT_EQ(rows[0], std::string(10, ' ') + text.substr(0, 290));
    EXPECT_EQ(rows[1], text.substr(290, 300));
    EXPECT_EQ(rows[2], text.substr(590) + std::string(290, ' '));
    EXPECT_EQ(CursorOf(buffer).X, 10);
    EXPECT_EQ(CursorOf(buffer).Y, 2);
}

// Every control code unit goes into its cell as the glyph a console window shows for it, so
// that nothing that displays the console's cells (a terminal behind a console) takes it for a
// command: C0 as code page 437's glyphs, NUL as a blank, DEL as a house, C1 and the characters
// that reorder text as '?'. Everything else is stored as given.
TEST(ConsoleOutput, ControlUnitsGoIntoCellsAsTheConsolesGlyphs) {
    // Indexed by the control unit itself, so the order matters: place 0 is NUL's blank, place 0x1B
    // the left arrow of ESC.
    const std::u16string c0Glyphs = u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
    // Stops the test before the loop below could index a string of the wrong length.
    ASSERT_EQ(c0Glyphs.size(), 32u);
    struct Case {
        WCHAR unit;
        WCHAR shown;
    };
    std::vector<Case> cases;
    for (WCHAR unit = 0; unit < 0x20; unit++)
        cases.push_back({unit, c0Glyphs[unit]});
    // Units from the replaced ranges stand beside their nearest neighbours, which must pass
    // unchanged: 0x200D before 0x200E, 0x2029 before 0x202A, 0x202F after 0x202E, 0x2065 and
    // 0x206A around 0x2066 to 0x2069. The halves of a surrogate pair are kept too, one cell each.
    const Case others[] = {
        {0x007F, u'⌂'},   {0x0080, u'?'},   {0x0085, u'?'},   {0x009B, u'?'},   {0x009F, u'?'},
        {0x200E, u'?'},   {0x200F, u'?'},   {0x202A, u'?'},   {0x202D, u'?'},   {0x202E, u'?'},
        {0x2066, u'?'},   {0x2069, u'?'},   {0x0020, u' '},   {0x0041, u'A'},   {0x007E, u'~'},
        {0x00A0, 0x00A0}, {0x00E9, 0x00E9}, {0x20AC, 0x20AC}, {0x200D, 0x200D}, {0x2029, 0x2029},
        {0x202F, 0x202F}, {0x2065, 0x2065}, {0x206A, 0x206A}, {0x2190, 0x2190}, {0xD83D, 0xD83D},
        {0xDE00, 0xDE00}, {0xFFFD, 0xFFFD}, {0xFEFF, 0xFEFF},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    // Wide enough for all 60 cases (32 and 28) on one row, so that cell i belongs to case i.
    // Further cases must keep the total below 80.
    HANDLE buffer = MakeScreenBuffer(80, 2);
    std::vector<WCHAR> units;
    for (const Case& c : cases)
        units.push_back(c.unit);
    WriteCells(units.data(), static_cast<int>(units.size()));
    // Read as raw cells, because RowText would turn every glyph from 0x100 up into '?' and hide a
    // wrong one.
    std::vector<CHAR_INFO> row = ReadRow(buffer, 0);
    for (size_t i = 0; i < cases.size(); i++) {
        EXPECT_EQ(row[i].Char.UnicodeChar, cases[i].shown)
            << "unit U+" << std::hex << static_cast<int>(cases[i].unit);
        EXPECT_EQ(row[i].Attributes, 0x07);
    }
    EXPECT_EQ(CursorOf(buffer).X, static_cast<SHORT>(cases.size()));
    EXPECT_EQ(CursorOf(buffer).Y, 0);
}

// A log line that holds terminal sequences goes into the cells as text: every ESC, BEL and BS
// as its glyph in a cell of its own, the rest of the sequence as the letters it is.
TEST(ConsoleOutput, ALogLineWithEscapeSequencesIsShownAsGlyphsInItsCells) {
    HANDLE buffer = MakeScreenBuffer(40, 2);
    PrintText("K1ABC \x1b[2J\x1b]0;t\x07\x08!");
    std::vector<CHAR_INFO> row = ReadRow(buffer, 0);
    const std::u16string expected = u"K1ABC ←[2J←]0;t•◘!";
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(row[i].Char.UnicodeChar, expected[i]) << i;
    // The cell after the text is still blank: 18 units took exactly 18 cells.
    EXPECT_EQ(row[expected.size()].Char.UnicodeChar, u' ');
    EXPECT_EQ(CursorOf(buffer).X, static_cast<SHORT>(expected.size()));
}

TEST(ConsoleOutput, WrittenAndScrolledInCellsAreLightGreyOnBlackWhateverTheConsoleColours) {
    HANDLE buffer = MakeScreenBuffer(6, 3);
    // Three different attributes tell the sources apart: 0x1E is the console's current one, 0x4F
    // lies in all 18 cells beforehand, and 0x07 is what the output layer must write.
    SetConsoleTextAttribute(buffer, 0x1E);
    DWORD done = 0;
    FillConsoleOutputAttribute(buffer, 0x4F, 18, COORD{0, 0}, &done);
    PrintText("ABCDEFGHIJ");
    auto attributes = [&](SHORT row) {
        std::vector<WORD> words;
        for (const CHAR_INFO& cell : ReadRow(buffer, row))
            words.push_back(cell.Attributes);
        return words;
    };
    const std::vector<WORD> grey(6, 0x07), red(6, 0x4F);
    // Ten letters fill row 0 and four cells of row 1; the two cells behind them keep their old
    // colour.
    const std::vector<WORD> partly = {0x07, 0x07, 0x07, 0x07, 0x4F, 0x4F};
    EXPECT_EQ(attributes(0), grey);
    EXPECT_EQ(attributes(1), partly);
    EXPECT_EQ(attributes(2), red);

    // This one only moves from row 1 to row 2, so a single scroll follows.
    PrintLineEnd();
    PrintLineEnd(); // from the last row: scrolls one row in
    EXPECT_EQ(attributes(0), partly);
    EXPECT_EQ(attributes(1), red);
    EXPECT_EQ(attributes(2), grey);
    EXPECT_EQ(BufferInfo(buffer).wAttributes, 0x1E); // the console's own attribute is untouched
}

TEST(ConsoleOutput, ClearScreenBlanksTheWholeBufferInLightGreyAndShowsTheTop) {
    HANDLE buffer = MakeScreenBuffer(90, 200); // taller than any window
    DWORD done = 0;
    FillConsoleOutputCharacterA(buffer, 'x', 90 * 200, COORD{0, 0}, &done);
    FillConsoleOutputAttribute(buffer, 0x1E, 90 * 200, COORD{0, 0}, &done);
    SetConsoleCursorPosition(buffer, COORD{40, 199});
    ASSERT_GT(BufferInfo(buffer).srWindow.Top, 0); // the window followed the cursor down
    ConsoleOutput.PendingWrap = 0xFF;
    ClearScreen();
    for (SHORT row = 0; row < 200; row++) {
        for (const CHAR_INFO& cell : ReadRow(buffer, row)) {
            // Asserted, not expected, so that a failed clear stops at its first wrong cell instead
            // of reporting up to 18,000.
            ASSERT_EQ(cell.Char.UnicodeChar, static_cast<WCHAR>(' ')) << "row " << row;
            ASSERT_EQ(cell.Attributes, 0x07) << "row " << row;
        }
    }
    CONSOLE_SCREEN_BUFFER_INFO info = BufferInfo(buffer);
    EXPECT_EQ(info.dwCursorPosition.X, 0);
    EXPECT_EQ(info.dwCursorPosition.Y, 0);
    EXPECT_EQ(info.srWindow.Top, 0);
    EXPECT_EQ(ConsoleOutput.PendingWrap, 0);
}

// The cursor is hidden while the screen is cleared and shown while the operator types, against
// the shape the program keeps, and given that shape's visibility again afterwards. Only a
// visibility that differs from the shape counts as an override.
TEST(ConsoleOutput, TheCursorIsOverriddenOnlyWhereTheShapeDiffersAndRestoredAfter) {
    struct Case {
        BOOL shapeVisible;
        BOOL wanted;
        uint32_t overridden;
    };
    for (const Case& c :
         {Case{TRUE, FALSE, 1}, Case{FALSE, FALSE, 0}, Case{FALSE, TRUE, 1}, Case{TRUE, TRUE, 0}}) {
        SCOPED_TRACE(testing::Message() << c.shapeVisible << " " << c.wanted);
        HANDLE buffer = MakeScreenBuffer(6, 3);
        // The size 25 is carried through each step below, so that a change of visibility that lost
        // the cursor's size would be noticed.
        ConsoleOutput.CursorShape = CONSOLE_CURSOR_INFO{25, c.shapeVisible};
        SetConsoleCursorInfo(buffer, &ConsoleOutput.CursorShape);

        OverrideCursorVisibility(c.wanted);
        EXPECT_EQ(CursorInfoOf(buffer).bVisible, c.wanted);
        EXPECT_EQ(CursorInfoOf(buffer).dwSize, 25u);
        EXPECT_EQ(ConsoleOutput.CursorOverridden, c.overridden);
        // The override must leave the kept shape alone, since the shape tells which visibility to
        // return to.
        EXPECT_EQ(ConsoleOutput.CursorShape.bVisible, c.shapeVisible);

        RestoreCursor();
        EXPECT_EQ(CursorInfoOf(buffer).bVisible, c.shapeVisible);
        EXPECT_EQ(ConsoleOutput.CursorOverridden, 0u);

        // Run with both shapes: a cursor that was hidden before must not come out of the clearing
        // visible.
        ClearScreen(); // hides and restores around the fill
        EXPECT_EQ(CursorInfoOf(buffer).bVisible, c.shapeVisible);
        EXPECT_EQ(CursorInfoOf(buffer).dwSize, 25u);
        EXPECT_EQ(ConsoleOutput.CursorOverridden, 0u);
        CloseHandle(buffer);
    }
}

// Output that is no console (no handle, or a file that the output was redirected to): every
// call returns without a failure recorded, writes nothing into the file and leaves the layer's
// state as it was, so that the run goes on as if the screen had shown its text.
TEST(ConsoleOutput, NothingHappensWhenTheOutputIsNoConsole) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("calltrim-no-console-" + std::to_string(std::random_device{}()) + ".txt");
    HANDLE redirected = CreateFileA(file.string().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(redirected, INVALID_HANDLE_VALUE) << file;
    for (HANDLE output : {INVALID_HANDLE_VALUE, redirected}) {
        SCOPED_TRACE(output == redirected ? "a file" : "no handle");
        ErrorState errors;
        AttachErrorState(&errors);
        ConsoleOutput = ConsoleOutputState{};
        ConsoleOutput.OutputHandle = output;
        ClearScreen();
        PrintText("text");
        PrintLineEnd();
        CursorBack();
        ScrollUp();
        OverrideCursorVisibility(TRUE);
        RestoreCursor();
        AttachErrorState(nullptr);

        EXPECT_EQ(errors.FailureCount, 0u);
        EXPECT_EQ(errors.ErrorNumber, 0);
        EXPECT_EQ(ConsoleOutput.OutputHandle, output);
        EXPECT_EQ(ConsoleOutput.PendingWrap, 0);
        EXPECT_EQ(ConsoleOutput.CursorOverridden, 0u);
        EXPECT_EQ(ConsoleOutput.CursorShape.dwSize, 10u);
        EXPECT_EQ(ConsoleOutput.CursorShape.bVisible, TRUE);
    }
    LARGE_INTEGER size{};
    EXPECT_TRUE(GetFileSizeEx(redirected, &size));
    EXPECT_EQ(size.QuadPart, 0) << "the console's text went into the file";
    CloseHandle(redirected);
    std::filesystem::remove(file);
}
