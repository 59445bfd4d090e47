// The check of an instance's name, character by character.
#include "frame/instance_name.h"

#include "base/text_conversion.h"

#include <string_view>

namespace {

// The characters besides the control characters that no Windows file name holds, "\" apart.
constexpr std::u16string_view UnheldOnWindows = u"<>:\"|?*";

// Why a character cannot stand in a name; empty when it can.
Text CharacterProblem(WCHAR c) {
    if (c == u'/') return "holds \"/\", which separates folders";
    if (c == u'\\') return "holds \"\\\", which separates folders on Windows";
    if (c < 0x20) return "holds a control character, which no Windows file name can hold";
    if (UnheldOnWindows.find(c) == std::u16string_view::npos) return {};
    char shown = static_cast<char>(c);
    return shown == '"' ? "holds '\"', which no Windows file name can hold"
                        : "holds \"" + Text(1, shown) + "\", which no Windows file name can hold";
}

} // namespace

Text InstanceNameProblem(const WideText& name) {
    if (name.empty()) return "is empty";
    if (name == WideText{u'.'} || name == WideText{u'.', u'.'})
        return "is \".\" or \"..\", which names a folder by its place, not an instance";
    for (WCHAR c : name) {
        Text problem = CharacterProblem(c);
        if (!problem.empty()) return problem;
    }
    if (name.back() == u' ') return "ends in a blank, which Windows takes off a file name";
    if (name.back() == u'.') return "ends in a dot, which Windows takes off a file name";
    return {};
}

bool InstanceNameText(const WideText& name, Text* text) {
    *text = WideToAnsi(name);
    return !text->empty() && AnsiToWide(*text) == name;
}
