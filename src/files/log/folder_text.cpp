// Folder names from the system to text, without letting a lossy conversion name another folder.
#include "files/log/folder_text.h"

#include "files/system/call_file_api.h"
#include "base/text_conversion.h"

namespace {

constexpr char Unnamed = '?'; // a pattern character: every operation on names refuses it

bool LettersLost = false; // the last folder name given had characters marked Unnamed

// Converts the units to text; true when the text converts back to exactly those units.
bool ConvertsWithoutLoss(const WideText& units, Text* text) {
    *text = WideToAnsi(units);
    return AnsiToWide(*text) == units;
}

// GetShortPathNameW, with system error boxes kept away as for every file-system call.
DWORD CallGetShortPathName(const WideText& folder, WCHAR* name, DWORD capacity) {
    FileApiCall begun = BeginFileApiCall();
    DWORD result = GetShortPathNameW(folder.c_str(), name, capacity);
    EndFileApiCall(begun);
    return result;
}

// The folder's short name; empty when the folder is missing or the name cannot be had.
WideText ShortName(const WideText& folder) {
    DWORD needed = CallGetShortPathName(folder, nullptr, 0);
    if (needed == 0) return {};
    WideText name(needed, WCHAR{0});
    DWORD stored = CallGetShortPathName(folder, name.data(), needed);
    if (stored == 0 || stored >= needed) return {}; // failed, or the name changed meanwhile
    name.resize(stored);
    return name;
}

// The name character by character (a surrogate pair as one): each one that does not convert
// without loss becomes "?".
Text WithUnheldCharactersMarked(const WideText& folder) {
    Text marked;
    for (size_t at = 0; at < folder.size();) {
        bool pair = at + 1 < folder.size() && folder[at] >= 0xD800 && folder[at] <= 0xDBFF &&
                    folder[at + 1] >= 0xDC00 && folder[at + 1] <= 0xDFFF;
        size_t length = pair ? 2 : 1;
        Text character;
        bool held = ConvertsWithoutLoss(folder.substr(at, length), &character);
        marked += held ? character : Text(1, Unnamed);
        at += length;
    }
    return marked;
}

} // namespace

Text FolderText(const WideText& folder) {
    Text text;
    LettersLost = false;
    if (ConvertsWithoutLoss(folder, &text)) return text;
    WideText shortName = ShortName(folder);
    if (!shortName.empty() && ConvertsWithoutLoss(shortName, &text)) return text;
    LettersLost = true;
    return WithUnheldCharactersMarked(folder);
}

bool FolderLettersLost() {
    return LettersLost;
}
