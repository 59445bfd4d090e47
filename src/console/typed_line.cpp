// The typed line: an echoed entry with Backspace as its only editing, ended by Enter, and the
// first field of it that becomes the call sign.
#include "console/typed_line.h"

#include "console/console_output.h"
#include "console/keyboard_input.h"

#include "base/text_conversion.h"

#include <array>

namespace {

constexpr int LineCapacity = 10000;
constexpr WCHAR Backspace = 8;
constexpr WCHAR Enter = 13;
constexpr WCHAR Blank = u' ';
constexpr WCHAR Comma = u',';
constexpr WCHAR DoubleQuote = u'"';

// Polls until a character key comes; extended keys are dropped. The short pause comes before
// every look, also when keys are already waiting.
WCHAR WaitCharacterKey() {
    for (;;) {
        Sleep(1);
        KeyPress key;
        if (TakeKeyPress(&key) && !key.Extended) return key.Character;
    }
}

void EraseLastCell() {
    CursorBack();
    WriteCells(&Blank, 1);
    CursorBack();
}

} // namespace

WideText ReadTypedLine() {
    OverrideCursorVisibility(TRUE); // a cursor the program keeps hidden shows while one types
    std::array<WCHAR, LineCapacity> line;
    int count = 0;
    for (;;) {
        WCHAR character = WaitCharacterKey();
        if (character == Enter) break;
        if (character == Backspace) {
            if (count == 0) continue;
            EraseLastCell();
            count--;
        } else if (character >= 32 && count < LineCapacity) {
            line[count++] = character;
            WriteCells(&character, 1);
        }
        // Other control characters (Tab, Esc, Ctrl+letter) and keys past the capacity are
        // ignored and not shown.
    }
    PrintLineEnd();
    WideText text(line.data(), static_cast<size_t>(count));
    RestoreCursor();
    return text;
}

WideText FirstField(const WideText& line) {
    size_t start = line.find_first_not_of(Blank);
    if (start == WideText::npos) return WideText();
    if (line[start] == DoubleQuote) {
        size_t closing = line.find(DoubleQuote, start + 1);
        if (closing == WideText::npos) return line.substr(start + 1);
        return line.substr(start + 1, closing - start - 1);
    }
    size_t comma = line.find(Comma, start);
    WideText field = line.substr(start, comma == WideText::npos ? WideText::npos : comma - start);
    size_t last = field.find_last_not_of(Blank);
    field.resize(last == WideText::npos ? 0 : last + 1);
    return field;
}

Text InputField() {
    WideText field = FirstField(ReadTypedLine());
    if (field.empty()) return Text();
    return WideToAnsi(field);
}
