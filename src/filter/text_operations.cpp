// UpperCase and FindText: byte-wise, locale-free operations on text values.
#include "filter/text_operations.h"

#include "filter/text_search.h"

#include <array>

namespace {

// a-z and the accented letters of code page 437 that the log's call signs may hold; built once.
constexpr std::array<unsigned char, 256> UpperCaseTable = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned value = 0; value < 256; ++value)
        table[value] = static_cast<unsigned char>(value);
    for (unsigned value = 0x61; value <= 0x7A; ++value)
        table[value] = static_cast<unsigned char>(value - 0x20);
    table[0x84] = 0x8E; // a umlaut
    table[0x94] = 0x99; // o umlaut
    table[0x81] = 0x9A; // u umlaut
    table[0x82] = 0x90; // e acute
    table[0xA4] = 0xA5; // n tilde
    table[0x86] = 0x8F; // a ring
    table[0x87] = 0x80; // c cedilla
    return table;
}();

} // namespace

Text UpperCase(const Text& text) {
    Text result(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        result[i] = static_cast<char>(UpperCaseTable[static_cast<unsigned char>(text[i])]);
    }
    return result;
}

namespace {

// Whether this processor runs the 32-byte masks; asked once, before main.
const bool UseWideMasks = WideMasksRun();

} // namespace

size_t FindText(const Text& text, const Text& pattern) {
    return text_search::FindTextWith(text, pattern, UseWideMasks);
}

size_t FindTextInBytes(std::string_view bytes, const Text& pattern) {
    return text_search::FindInStretchWith(bytes, pattern, UseWideMasks);
}
