// MultiByteToWideChar, WideCharToMultiByte and GetACP for CP_ACP, CP_UTF8 and Windows-1252.
//
// The ANSI code page is UTF-8 when the locale's character set is UTF-8 and Windows-1252
// otherwise. It is decided once, at first use, from LC_ALL, LC_CTYPE and LANG as setlocale
// would read them (the program itself never calls setlocale). Flag and parameter checks,
// replacement characters and best-fit substitution follow what Windows does.
#include "codepage.h"

#include "errors.h"
#include "platform/posix/win32_api.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

namespace posix {
namespace {

constexpr UINT kCp1252 = 1252;
constexpr char16_t kReplacement = 0xFFFD;

// ---------------------------------------------------------------------------------------------
// The ANSI code page
// ---------------------------------------------------------------------------------------------

bool CharsetIsUtf8(const char* charset) {
    return charset != nullptr &&
           (strcasecmp(charset, "UTF-8") == 0 || strcasecmp(charset, "UTF8") == 0);
}

// For a locale that is not installed: its name still says which character set was meant
// ("en_US.UTF-8", "C.utf8").
bool LocaleNameSaysUtf8(const char* name) {
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr) return false;
    std::string charset(dot + 1);
    charset = charset.substr(0, charset.find('@'));
    return CharsetIsUtf8(charset.c_str());
}

const char* LocaleNameFromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return nullptr;
}

UINT DecideAnsiCodePage() {
    locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale != static_cast<locale_t>(0)) {
        bool utf8 = CharsetIsUtf8(nl_langinfo_l(CODESET, locale));
        freelocale(locale);
        return utf8 ? CP_UTF8 : kCp1252;
    }
    const char* name = LocaleNameFromEnvironment();
    return name != nullptr && LocaleNameSaysUtf8(name) ? CP_UTF8 : kCp1252;
}

UINT AnsiCodePage() {
    static const UINT codePage = DecideAnsiCodePage();
    return codePage;
}

// CP_ACP resolved; 0 for a code page this stand-in does not have.
UINT ResolveCodePage(UINT codePage) {
    if (codePage == CP_ACP) return AnsiCodePage();
    if (codePage == CP_UTF8 || codePage == kCp1252) return codePage;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------------------------

void AppendUtf16(std::u16string* out, char32_t character) {
    char16_t units[2];
    out->append(units, EncodeUtf16(character, units));
}

// False when an invalid sequence was met and `strict` asked to fail on it.
bool Utf8ToUtf16Into(std::string_view text, bool strict, std::u16string* out) {
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        size_t ascii = at; // a run of ASCII bytes is widened as a whole
        while (ascii < text.size() && bytes[ascii] < 0x80)
            ++ascii;
        size_t end = out->size();
        out->resize(end + (ascii - at));
        std::copy(bytes + at, bytes + ascii, out->data() + end);
        at = ascii;
        if (at == text.size()) break;
        char32_t character = kReplacement;
        bool valid = false;
        at += DecodeUtf8(bytes + at, text.size() - at, Utf8Pieces::AsWindows, &character, &valid);
        if (!valid && strict) return false;
        AppendUtf16(out, valid ? character : kReplacement);
    }
    return true;
}

void AppendUtf8(std::string* out, char32_t character) {
    char bytes[4];
    out->append(bytes, EncodeUtf8(character, bytes));
}

// The lone low surrogates that carry a byte of a system byte string (SystemBytesToUtf16).
constexpr char16_t kFirstCarriedByte = 0xDC80; // the byte 0x80; 0xFF is U+DCFF

bool IsCarriedByte(char16_t unit) {
    return unit >= kFirstCarriedByte && unit <= kFirstCarriedByte + 0x7F;
}

// *replaced (where given) tells whether a lone surrogate became U+FFFD. With carriedBytes, a
// lone surrogate that carries a byte becomes that byte.
bool Utf16ToUtf8Into(std::u16string_view text, bool strict, std::string* out,
                     bool* replaced = nullptr, bool carriedBytes = false) {
    for (size_t at = 0; at < text.size(); ++at) {
        char16_t unit = text[at];
        if (IsHighSurrogate(unit) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
            char32_t high = unit - 0xD800u, low = text[at + 1] - 0xDC00u;
            AppendUtf8(out, 0x10000 + ((high << 10) | low));
            ++at;
        } else if (carriedBytes && IsCarriedByte(unit)) {
            out->push_back(static_cast<char>(unit - kFirstCarriedByte + 0x80));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            if (strict) return false;
            if (replaced != nullptr) *replaced = true;
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Windows-1252
// ---------------------------------------------------------------------------------------------

// Bytes 0x80..0x9F. The five bytes that 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// map to the control characters of the same value, as on Windows.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t Cp1252ToUnit(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : char16_t{byte};
}

// Windows' best fit for U+0100..U+017F (Latin Extended-A): the base letter where 1252 lacks
// the letter, "?" where Windows has no best fit either.
constexpr char kLatinExtendedA[] = "AaAaAaCc"
                                   "CcCcCcDd"
                                   "\xD0"
                                   "dEeEeEe"
                                   "EeEeGgGg"
                                   "GgGgHhHh"
                                   "IiIiIiIi"
                                   "Ii??JjKk"
                                   "?LlLlLl?"
                                   "?LlNnNnN"
                                   "n???OoOo"
                                   "Oo\x8C\x9C"
                                   "RrRr"
                                   "RrSsSsSs"
                                   "\x8A\x9A"
                                   "TtTtTt"
                                   "UuUuUuUu"
                                   "UuUuWwYy"
                                   "\x9F"
                                   "ZzZz\x8E\x9E?";
static_assert(sizeof(kLatinExtendedA) == 0x80 + 1);

struct BestFit {
    char16_t unit;
    unsigned char byte;
};

// Further best-fit substitutions of Windows for 1252 (Latin Extended-B letters, spaces,
// dashes, primes, super- and subscript digits, some mathematical and CJK punctuation). The
// fullwidth forms U+FF01..U+FF5E are handled by their fixed offset.
constexpr BestFit kBestFits[] = {
    {0x0180, 'b'},  {0x0189, 0xD0}, {0x0191, 0x83}, {0x0197, 'I'},  {0x019A, 'l'}, {0x019F, 'O'},
    {0x01A0, 'O'},  {0x01A1, 'o'},  {0x01AB, 't'},  {0x01AE, 'T'},  {0x01AF, 'U'}, {0x01B0, 'u'},
    {0x01B6, 'z'},  {0x01C0, '|'},  {0x01C3, '!'},  {0x01CD, 'A'},  {0x01CE, 'a'}, {0x01CF, 'I'},
    {0x01D0, 'i'},  {0x01D1, 'O'},  {0x01D2, 'o'},  {0x01D3, 'U'},  {0x01D4, 'u'}, {0x01D5, 'U'},
    {0x01D6, 'u'},  {0x01D7, 'U'},  {0x01D8, 'u'},  {0x01D9, 'U'},  {0x01DA, 'u'}, {0x01DB, 'U'},
    {0x01DC, 'u'},  {0x01DE, 'A'},  {0x01DF, 'a'},  {0x01E4, 'G'},  {0x01E5, 'g'}, {0x01E6, 'G'},
    {0x01E7, 'g'},  {0x01E8, 'K'},  {0x01E9, 'k'},  {0x01EA, 'O'},  {0x01EB, 'o'}, {0x01EC, 'O'},
    {0x01ED, 'o'},  {0x01F0, 'j'},  {0x2000, ' '},  {0x2001, ' '},  {0x2002, ' '}, {0x2003, ' '},
    {0x2004, ' '},  {0x2005, ' '},  {0x2006, ' '},  {0x2010, '-'},  {0x2011, '-'}, {0x2017, '='},
    {0x2024, 0xB7}, {0x2032, '\''}, {0x2035, '`'},  {0x2044, '/'},  {0x2074, '4'}, {0x2075, '5'},
    {0x2076, '6'},  {0x2077, '7'},  {0x2078, '8'},  {0x207F, 'n'},  {0x2080, '0'}, {0x2081, '1'},
    {0x2082, '2'},  {0x2083, '3'},  {0x2084, '4'},  {0x2085, '5'},  {0x2086, '6'}, {0x2087, '7'},
    {0x2088, '8'},  {0x2089, '9'},  {0x20A1, 0xA2}, {0x20A4, 0xA3}, {0x20A7, 'P'}, {0x2212, '-'},
    {0x2213, 0xB1}, {0x2215, '/'},  {0x2216, '\\'}, {0x2217, '*'},  {0x2223, '|'}, {0x3000, ' '},
    {0x3008, '<'},  {0x3009, '>'},  {0x300A, 0xAB}, {0x300B, 0xBB}, {0x301A, '['}, {0x301B, ']'},
};
static_assert(std::is_sorted(std::begin(kBestFits), std::end(kBestFits),
                             [](BestFit a, BestFit b) { return a.unit < b.unit; }));

// The byte that stands for `unit` exactly in 1252, or -1.
int ExactCp1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == unit) return 0x80 + i;
    return -1;
}

// Windows' best-fit byte for `unit`, or -1.
int BestFitCp1252(char16_t unit) {
    if (unit >= 0x0100 && unit <= 0x017F) {
        char byte = kLatinExtendedA[unit - 0x0100];
        return byte == '?' ? -1 : static_cast<unsigned char>(byte);
    }
    if (unit >= 0xFF01 && unit <= 0xFF5E) return unit - 0xFF01 + 0x21;
    auto found = std::lower_bound(std::begin(kBestFits), std::end(kBestFits), unit,
                                  [](BestFit entry, char16_t key) { return entry.unit < key; });
    return found != std::end(kBestFits) && found->unit == unit ? found->byte : -1;
}

void Utf16ToCp1252Into(std::u16string_view text, bool bestFit, char defaultChar, bool* usedDefault,
                       std::string* out) {
    for (char16_t unit : text) {
        int byte = ExactCp1252(unit);
        if (byte < 0 && bestFit) byte = BestFitCp1252(unit);
        if (byte < 0) {
            *usedDefault = true;
            out->push_back(defaultChar);
        } else {
            out->push_back(static_cast<char>(byte));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Argument checks and the copy-out rules shared by both directions
// ---------------------------------------------------------------------------------------------

// Windows: an output size of 0 asks for the length; too small a buffer is an error.
template <class Unit> int CopyOut(const std::basic_string<Unit>& result, Unit* out, int capacity) {
    if (result.size() > static_cast<size_t>(INT32_MAX)) return FailWith(ERROR_INVALID_PARAMETER);
    int length = static_cast<int>(result.size());
    if (capacity == 0) return length;
    if (length > capacity) {
        std::copy_n(result.data(), capacity, out);
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    }
    std::copy_n(result.data(), length, out);
    return length;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// CopyOut for text that both code pages turn unit for byte into the same values: no string
// is built on the way.
int CopyOutAscii(std::string_view text, char16_t* out, int capacity) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) return FailWith(ERROR_INVALID_PARAMETER);
    int length = static_cast<int>(text.size());
    if (capacity == 0) return length;
    std::copy_n(text.data(), std::min(length, capacity), out);
    return length > capacity ? FailWith(ERROR_INSUFFICIENT_BUFFER) : length;
}

bool MultiByteFlagsValid(UINT codePage, DWORD flags) {
    if (codePage == CP_UTF8) return (flags & ~MB_ERR_INVALID_CHARS) == 0;
    const DWORD known = MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
    bool both = (flags & MB_PRECOMPOSED) != 0 && (flags & MB_COMPOSITE) != 0;
    return (flags & ~known) == 0 && !both;
}

bool WideFlagsValid(UINT codePage, DWORD flags) {
    if (codePage == CP_UTF8) return (flags & ~WC_ERR_INVALID_CHARS) == 0;
    const DWORD known =
        WC_NO_BEST_FIT_CHARS | WC_COMPOSITECHECK | WC_DEFAULTCHAR | WC_DISCARDNS | WC_SEPCHARS;
    return (flags & ~known) == 0;
}

} // namespace

size_t DecodeUtf8(const unsigned char* bytes, size_t length, Utf8Pieces pieces, char32_t* character,
                  bool* valid, bool* incomplete) {
    unsigned char lead = bytes[0];
    *valid = false;
    if (incomplete != nullptr) *incomplete = false;
    *character = lead;
    if (lead < 0x80) {
        *valid = true;
        return 1;
    }
    size_t needed = Utf8SequenceLength(lead);
    if (needed == 0) return 1;
    if (pieces == Utf8Pieces::AsWindows && needed > length) return length;
    char32_t value = lead & (0xFFu >> (needed + 1));
    for (size_t i = 1; i < needed; ++i) {
        if (i >= length) {
            if (incomplete != nullptr) *incomplete = true;
            return i;
        }
        bool fits = i == 1 ? Utf8SecondByteFits(lead, bytes[1]) : (bytes[i] & 0xC0) == 0x80;
        bool takesSecond = pieces == Utf8Pieces::AsWindows && i == 1 && (bytes[1] & 0xC0) == 0x80;
        if (!fits) return takesSecond ? 2 : i;
        value = (value << 6) | (bytes[i] & 0x3Fu);
    }
    *character = value;
    *valid = true;
    return needed;
}

std::u16string SystemBytesToUtf16(std::string_view bytes) {
    std::u16string out;
    auto data = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t at = 0; at < bytes.size();) {
        char32_t character = data[at];
        bool valid = data[at] < 0x80;
        size_t taken = valid ? 1
                             : DecodeUtf8(data + at, bytes.size() - at, Utf8Pieces::AsWindows,
                                          &character, &valid);
        if (valid) {
            AppendUtf16(&out, character);
            at += taken;
        } else { // one byte at a time: the next may start a valid sequence
            out.push_back(static_cast<char16_t>(kFirstCarriedByte + (data[at] - 0x80)));
            at += 1;
        }
    }
    return out;
}

std::string Utf16ToSystemBytes(std::u16string_view text, bool* exact) {
    std::string out;
    bool replaced = false;
    Utf16ToUtf8Into(text, false, &out, &replaced, true);
    if (exact != nullptr) *exact = !replaced;
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    Utf16ToUtf8Into(text, false, &out);
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    Utf8ToUtf16Into(text, false, &out);
    return out;
}

} // namespace posix

UINT WINAPI GetACP(void) {
    return posix::AnsiCodePage();
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    using namespace posix;
    if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr))
        return FailWith(ERROR_INVALID_PARAMETER);
    UINT codePage = ResolveCodePage(CodePage);
    if (codePage == 0) return FailWith(ERROR_INVALID_PARAMETER);
    if (!MultiByteFlagsValid(codePage, dwFlags)) return FailWith(ERROR_INVALID_FLAGS);
    size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : size_t(cbMultiByte);
    std::string_view text(lpMultiByteStr, length);
    if (IsAscii(text)) return CopyOutAscii(text, lpWideCharStr, cchWideChar);
    std::u16string result;
    result.reserve(length); // never more units than bytes, in either code page
    if (codePage == CP_UTF8) {
        if (!Utf8ToUtf16Into(text, (dwFlags & MB_ERR_INVALID_CHARS) != 0, &result))
            return FailWith(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        for (char byte : text)
            result.push_back(Cp1252ToUnit(static_cast<unsigned char>(byte)));
    }
    return CopyOut(result, lpWideCharStr, cchWideChar);
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    using namespace posix;
    if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
        (cbMultiByte > 0 && lpMultiByteStr == nullptr))
        return FailWith(ERROR_INVALID_PARAMETER);
    UINT codePage = ResolveCodePage(CodePage);
    if (codePage == 0) return FailWith(ERROR_INVALID_PARAMETER);
    if (!WideFlagsValid(codePage, dwFlags)) return FailWith(ERROR_INVALID_FLAGS);
    size_t length = cchWideChar;
    if (cchWideChar == -1) length = std::char_traits<char16_t>::length(lpWideCharStr) + 1;
    std::u16string_view text(lpWideCharStr, length);
    std::string result;
    if (codePage == CP_UTF8) {
        // Windows 10 takes a default character for UTF-8 but never uses it: a lone surrogate
        // becomes U+FFFD, and that counts as a default character used.
        bool replaced = false;
        if (!Utf16ToUtf8Into(text, (dwFlags & WC_ERR_INVALID_CHARS) != 0, &result, &replaced))
            return FailWith(ERROR_NO_UNICODE_TRANSLATION);
        if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = replaced ? TRUE : FALSE;
    } else {
        bool usedDefault = false;
        char defaultChar = lpDefaultChar != nullptr ? *lpDefaultChar : '?';
        Utf16ToCp1252Into(text, (dwFlags & WC_NO_BEST_FIT_CHARS) == 0, defaultChar, &usedDefault,
                          &result);
        if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    return CopyOut(result, lpMultiByteStr, cbMultiByte);
}
