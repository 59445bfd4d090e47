// Keyboard input: the typed line with its echo and Backspace, the first field, single key
// presses, and the events that are never keys.
#include "console/typed_line.h"
#include "support/console_test_support.h"

#include <string>
#include <vector>

using namespace console_test;

namespace {

class KeyboardInput : public testing::Test {
  protected:
    void SetUp() override {
        screen = MakeScreenBuffer(20, 4);
        keys = OpenKeyboard();
    }
    HANDLE screen = nullptr;
    HANDLE keys = nullptr;
};

INPUT_RECORD MouseMove() {
    INPUT_RECORD record = {};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwMousePosition = COORD{3, 1};
    return record;
}

INPUT_RECORD FocusGained() {
    INPUT_RECORD record = {};
    record.EventType = FOCUS_EVENT;
    record.Event.FocusEvent.bSetFocus = TRUE;
    return record;
}

INPUT_RECORD WindowResized() {
    INPUT_RECORD record = {};
    record.EventType = WINDOW_BUFFER_SIZE_EVENT;
    record.Event.WindowBufferSizeEvent.dwSize = COORD{20, 4};
    return record;
}

INPUT_RECORD MenuCommand() {
    INPUT_RECORD record = {};
    record.EventType = MENU_EVENT;
    record.Event.MenuEvent.dwCommandId = 0x100;
    return record;
}

// Events that never make a key press: modifier and lock keys pressed alone, a lone release,
// and the other event types.
std::vector<INPUT_RECORD> NoKeyPresses() {
    std::vector<INPUT_RECORD> records;
    for (int scanCode : {0x1D, 0x2A, 0x36, 0x38, 0x3A, 0x45, 0x46})
        records.push_back(KeyEvent(true, 0, static_cast<WORD>(scanCode)));
    records.push_back(KeyEvent(false, u'y', 0x15));
    records.push_back(KeyEvent(false, 0, 0x3B));
    records.push_back(MouseMove());
    records.push_back(FocusGained());
    records.push_back(WindowResized());
    records.push_back(MenuCommand());
    return records;
}

std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(KeyboardInput, TypedLinesAreEchoedAndEditedWithBackspaceOnly) {
    struct Case {
        const char* name;
        std::vector<Key> keys;
        std::string field;
        std::vector<std::string> rows;
    };
    const Key AltA = {u'a', 0x1E, LEFT_ALT_PRESSED};
    const Key CtrlA = {1, 0x1E, LEFT_CTRL_PRESSED};
    const std::string blank(20, ' ');
    const Case cases[] = {
        {"a mistyped last letter is corrected",
         Typed("K1ABX") + std::vector<Key>{BackspaceKey} + Typed("C") + std::vector<Key>{EnterKey},
         "K1ABC",
         {"Call: K1ABC         ", blank, blank, blank}},
        {"backspace on an empty entry does nothing",
         std::vector<Key>{BackspaceKey, BackspaceKey} + Typed("AB") + std::vector<Key>{EnterKey},
         "AB",
         {"Call: AB            ", blank, blank, blank}},
        {"keys without a place in the line change nothing",
         Typed("A") +
             std::vector<Key>{UpKey, DownKey, LeftKey, RightKey, HomeKey, EndKey, InsertKey,
                              DeleteKey, F1Key, F12Key, TabKey, EscapeKey, CtrlCKey, CtrlA, AltA} +
             Typed("B") + std::vector<Key>{EnterKey},
         "AB",
         {"Call: AB            ", blank, blank, blank}},
        {"backspace erases across the row edge",
         Typed("ABCDEFGHIJKLMNOP") + std::vector<Key>{BackspaceKey, BackspaceKey, BackspaceKey,
                                                      BackspaceKey, BackspaceKey, EnterKey},
         "ABCDEFGHIJK",
         {"Call: ABCDEFGHIJK   ", blank, blank, blank}},
        {"a long line wraps and stays on the screen",
         Typed("ABCDEFGHIJKLMNOPQR") + std::vector<Key>{EnterKey},
         "ABCDEFGHIJKLMNOPQR",
         {"Call: ABCDEFGHIJKLMN", "OPQR                ", blank, blank}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleOutput = ConsoleOutputState{};
        ConsoleOutput.OutputHandle = screen;
        ClearScreen();
        PrintText("Call: ");
        Press(keys, c.keys);
        EXPECT_EQ(InputField(), c.field);
        EXPECT_EQ(Screen(screen), c.rows);
        // After Enter the cursor is at the start of the row below the entry.
        SHORT entryRows = static_cast<SHORT>(c.rows[1] == blank ? 1 : 2);
        EXPECT_EQ(CursorOf(screen).X, 0);
        EXPECT_EQ(CursorOf(screen).Y, entryRows);
    }
}

TEST_F(KeyboardInput, TheLineHoldsAtMost10000Units) {
    HANDLE wide = MakeScreenBuffer(100, 105);
    std::vector<INPUT_RECORD> records(10000, KeyEvent(true, u'a', 0x1E));
    for (char c : {'b', 'c'})
        records.push_back(KeyEvent(true, static_cast<WCHAR>(c), ScanCodeOf(c)));
    Push(keys, records);
    Press(keys, {BackspaceKey, Key{u'z', 0x2C}, EnterKey});

    WideText line = ReadTypedLine();
    WideText expected(9999, u'a');
    expected += u'z';
    EXPECT_EQ(line, expected);
    EXPECT_EQ(RowText(wide, 99), std::string(99, 'a') + "z"); // z took the erased last place
    EXPECT_EQ(RowText(wide, 100), std::string(100, ' '));     // b and c were not shown
    EXPECT_EQ(CursorOf(wide).Y, 101);
}

TEST_F(KeyboardInput, AnEntryLeavesTheCursorAsTheProgramWantsIt) {
    for (BOOL visible : {FALSE, TRUE}) {
        SCOPED_TRACE(visible);
        ConsoleOutput.CursorShape = CONSOLE_CURSOR_INFO{40, visible};
        SetConsoleCursorInfo(screen, &ConsoleOutput.CursorShape);
        Press(keys, Typed("A") + std::vector<Key>{EnterKey});
        ReadTypedLine();
        EXPECT_EQ(CursorInfoOf(screen).bVisible, visible);
        EXPECT_EQ(CursorInfoOf(screen).dwSize, 40u);
        EXPECT_EQ(ConsoleOutput.CursorOverridden, 0u);
    }
}

TEST(FirstField, TakesTheFirstCommaSeparatedOrQuotedField) {
    struct Case {
        std::u16string line;
        std::u16string field;
    };
    const Case cases[] = {
        {u"  k1abc  ", u"k1abc"},
        {u"K1ABC,W2XYZ", u"K1ABC"},
        {u"K1ABC W2XYZ", u"K1ABC W2XYZ"},
        {u"K1ABC   ,", u"K1ABC"},
        {u"\"K1 ABC\"", u"K1 ABC"},
        {u"\"K1ABC", u"K1ABC"},
        {u"\"K1ABC\" W2XYZ", u"K1ABC"},
        {u"  \"a, b \",c", u"a, b "},
        {u"\"\"", u""},
        {u",K1ABC", u""},
        {u"  ,K1ABC", u""},
        {u"", u""},
        {u"   ", u""},
        {u"K1\"ABC", u"K1\"ABC"},
        {u"\tK1ABC\t", u"\tK1ABC\t"}, // only U+0020 is a blank
        {u"K1ABC,", u"K1ABC"},
        {u"\u00c9A1, x", u"\u00c9A1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstField(WideText(c.line.begin(), c.line.end())),
                  WideText(c.field.begin(), c.field.end()))
            << std::string(c.line.begin(), c.line.end());
    }
}

TEST_F(KeyboardInput, InputFieldGivesTheEmptyTextForAnEmptyField) {
    Press(keys, Typed("  ,K1ABC") + std::vector<Key>{EnterKey});
    EXPECT_EQ(InputField(), "");
}

TEST_F(KeyboardInput, WaitKeyGivesEachKeyAsText) {
    struct Case {
        const char* name;
        Key key;
        std::string text;
    };
    const Case cases[] = {
        {"y", {u'y', 0x15}, "y"},
        {"Y", {u'Y', 0x15, SHIFT_PRESSED}, "Y"},
        {"Enter", EnterKey, "\r"},
        {"Esc", EscapeKey, "\x1b"},
        {"Ctrl+C", CtrlCKey, "\x03"},
        {"F1", F1Key, std::string("\0\x3b", 2)},
        {"Shift+F1", {0, 0x3B, SHIFT_PRESSED}, std::string("\0\x3b", 2)},
        {"Up", UpKey, std::string("\0\x48", 2)},
        {"Delete", DeleteKey, std::string("\0\x53", 2)},
        {"Alt+Y", {u'y', 0x15, LEFT_ALT_PRESSED}, std::string("\0\x15", 2)},
        {"right Alt+M", {u'm', 0x32, RIGHT_ALT_PRESSED}, std::string("\0\x32", 2)},
        {"Alt+1 is no letter", {u'1', 0x02, LEFT_ALT_PRESSED}, "1"},
        {"Alt+comma is no letter", {u',', 0x33, LEFT_ALT_PRESSED}, ","},
        {"only the low byte of the scan code counts",
         {u'q', 0x0110, LEFT_ALT_PRESSED},
         std::string("\0\x10", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlushConsoleInputBuffer(keys);
        Push(keys, NoKeyPresses());
        Press(keys, {c.key});
        EXPECT_EQ(WaitKey(), c.text);
    }
    // Nothing was shown and the cursor did not move.
    EXPECT_EQ(RowText(screen, 0), std::string(20, ' '));
    EXPECT_EQ(CursorOf(screen).X, 0);
    EXPECT_EQ(CursorOf(screen).Y, 0);
}

TEST_F(KeyboardInput, KeysTypedAheadAreTakenInOrder) {
    Press(keys,
          Typed("k1abc") + std::vector<Key>{EnterKey} + Typed("yn") + std::vector<Key>{F1Key});
    EXPECT_EQ(InputField(), "k1abc");
    EXPECT_EQ(WaitKey(), "y");
    EXPECT_EQ(WaitKey(), "n");
    EXPECT_EQ(WaitKey(), std::string("\0\x3b", 2));
}

TEST_F(KeyboardInput, TakeKeyPressNeverWaits) {
    KeyPress key;
    EXPECT_FALSE(TakeKeyPress(&key)); // a live console with nothing typed
    Push(keys, NoKeyPresses());
    EXPECT_FALSE(TakeKeyPress(&key)); // skipped events are removed without a key
    DWORD left = 99;
    GetNumberOfConsoleInputEvents(keys, &left);
    EXPECT_EQ(left, 0u);
}

TEST(NoKeyboardDeathTest, WaitingForAKeyEndsTheProcessWith255) {
    struct Case {
        const char* name;
        HANDLE handle;
    };
    for (const Case& c :
         {Case{"invalid handle", INVALID_HANDLE_VALUE}, Case{"null handle", nullptr}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                KeyboardHandle = c.handle;
                WaitKey();
            },
            testing::ExitedWithCode(255), "");
        EXPECT_EXIT(
            {
                KeyboardHandle = c.handle;
                ConsoleOutput.OutputHandle = INVALID_HANDLE_VALUE;
                InputField();
            },
            testing::ExitedWithCode(255), "");
    }
}

TEST(NoKeyboardDeathTest, AKeyboardThatGoesAwayDuringTheRunEndsTheProcessWith255) {
    EXPECT_EXIT(
        {
            HANDLE keys = OpenKeyboard();
            Press(keys, Typed("y"));
            if (WaitKey() != "y") ExitProcess(1);
            CloseHandle(keys);
            WaitKey();
        },
        testing::ExitedWithCode(255), "");
}
