// Code-page conversions in both directions, for CP_UTF8 and Windows-1252 named explicitly
// (CP_ACP depends on the locale; see tests/posix/ansi_code_page_test.cpp).
#include "support/test_platform.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Units = std::vector<WCHAR>;

struct ToWideCase {
    const char* what;
    UINT codePage;
    DWORD flags;
    std::string bytes;
    Units expected; // empty: the call fails
    DWORD error;    // the last error when it fails
};

Units ToWide(UINT codePage, DWORD flags, const std::string& bytes, int* result) {
    Units out(64);
    *result = MultiByteToWideChar(codePage, flags, bytes.data(), int(bytes.size()), out.data(),
                                  int(out.size()));
    out.resize(size_t(*result > 0 ? *result : 0));
    return out;
}

TEST(CodePages, BytesToUtf16) {
    const ToWideCase cases[] = {
        {"1252 euro, undefined 0x81, e acute",
         1252,
         MB_PRECOMPOSED,
         "\x80\x81\xE9",
         {0x20AC, 0x81, 0xE9},
         0},
        {"1252 all five undefined bytes",
         1252,
         0,
         "\x81\x8D\x8F\x90\x9D",
         {0x81, 0x8D, 0x8F, 0x90, 0x9D},
         0},
        {"1252 zero byte passes", 1252, 0, std::string("a\0b", 3), {'a', 0, 'b'}, 0},
        {"UTF-8 two, three and four bytes",
         CP_UTF8,
         0,
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         {0xE9, 0x20AC, 0xD83D, 0xDE00},
         0},
        {"UTF-8 with MB_PRECOMPOSED is refused",
         CP_UTF8,
         MB_PRECOMPOSED,
         "abc",
         {},
         ERROR_INVALID_FLAGS},
        {"UTF-8 lone continuation byte",
         CP_UTF8,
         0,
         "a\x80"
         "b",
         {'a', 0xFFFD, 'b'},
         0},
        {"UTF-8 truncated sequence is one replacement",
         CP_UTF8,
         0,
         "\xE2\x82"
         "A",
         {0xFFFD, 'A'},
         0},
        // Windows replaces a byte that starts no sequence alone, and a lead byte together with
        // a second byte that makes an overlong form, a surrogate or a value above U+10FFFF.
        {"UTF-8 overlong two-byte form and surrogate",
         CP_UTF8,
         0,
         "\xC0\xAF\xED\xA0\x80",
         {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
         0},
        {"UTF-8 overlong three- and four-byte forms",
         CP_UTF8,
         0,
         "\xE0\x80\x80\xF0\x80\x80\x80",
         {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD},
         0},
        {"UTF-8 above U+10FFFF", CP_UTF8, 0, "\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}, 0},
        {"UTF-8 sequence cut by the end takes the rest",
         CP_UTF8,
         0,
         "a\xE2"
         "b",
         {'a', 0xFFFD},
         0},
        {"UTF-8 invalid with MB_ERR_INVALID_CHARS",
         CP_UTF8,
         MB_ERR_INVALID_CHARS,
         "a\xFF",
         {},
         ERROR_NO_UNICODE_TRANSLATION},
        {"unknown code page", 12345, 0, "a", {}, ERROR_INVALID_PARAMETER},
    };
    for (const ToWideCase& row : cases) {
        if (row.codePage == CP_UTF8 && row.flags == MB_PRECOMPOSED && RunningUnderWine()) {
            // Wine takes MB_PRECOMPOSED for UTF-8; Windows documents ERROR_INVALID_FLAGS,
            // and the program's conversion is built to retry without the flag.
            std::cout << "Not checked under Wine: " << row.what << "\n";
            continue;
        }
        SetLastError(0);
        int result = 0;
        Units got = ToWide(row.codePage, row.flags, row.bytes, &result);
        if (row.expected.empty()) {
            EXPECT_EQ(result, 0) << row.what;
            EXPECT_EQ(GetLastError(), row.error) << row.what;
        } else {
            EXPECT_EQ(got, row.expected) << row.what;
        }
    }
}

struct ToBytesCase {
    const char* what;
    UINT codePage;
    DWORD flags;
    Units units;
    std::string expected;
    BOOL usedDefault; // 1252 only
};

TEST(CodePages, Utf16ToBytes) {
    const ToBytesCase cases[] = {
        {"1252 exact: euro, e acute, undefined 0x81",
         1252,
         0,
         {0x20AC, 0xE9, 0x81},
         "\x80\xE9\x81",
         FALSE},
        {"1252 best fit: A macron, L stroke, fullwidth A",
         1252,
         0,
         {0x0100, 0x0141, 0xFF21},
         "ALA",
         FALSE},
        {"1252 no best fit: default character", 1252, 0, {0x0416, 'x'}, "?x", TRUE},
        {"1252 best fit refused by flag", 1252, WC_NO_BEST_FIT_CHARS, {0x0100}, "?", TRUE},
        {"UTF-8 two, three and four bytes",
         CP_UTF8,
         0,
         {0xE9, 0x20AC, 0xD83D, 0xDE00},
         "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
         FALSE},
        {"UTF-8 lone surrogates",
         CP_UTF8,
         0,
         {0xD800, 'a', 0xDC00},
         "\xEF\xBF\xBD"
         "a\xEF\xBF\xBD",
         FALSE},
    };
    for (const ToBytesCase& row : cases) {
        char out[64] = {};
        BOOL usedDefault = 7;
        BOOL* used = row.codePage == CP_UTF8 ? nullptr : &usedDefault;
        int result = WideCharToMultiByte(row.codePage, row.flags, row.units.data(),
                                         int(row.units.size()), out, sizeof out, nullptr, used);
        EXPECT_EQ(std::string(out, size_t(result > 0 ? result : 0)), row.expected) << row.what;
        if (used != nullptr) {
            EXPECT_EQ(usedDefault, row.usedDefault) << row.what;
        }
    }
}

TEST(CodePages, GivenDefaultCharacterIsUsed) {
    const WCHAR text[] = {0x0416};
    char out[4] = {};
    BOOL used = FALSE;
    ASSERT_EQ(WideCharToMultiByte(1252, 0, text, 1, out, 4, "#", &used), 1);
    EXPECT_EQ(out[0], '#');
    EXPECT_TRUE(used);
}

// Windows 10 takes a default character for UTF-8 but never uses it: a lone surrogate becomes
// U+FFFD and is reported as a default character used.
TEST(CodePages, Utf8IgnoresTheDefaultCharacterAndReportsReplacements) {
    const WCHAR plain[] = {'a'};
    const WCHAR lone[] = {0xD800, 'a'};
    char out[8] = {};
    BOOL used = 7;
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, plain, 1, out, 8, nullptr, &used), 1);
    EXPECT_EQ(used, FALSE);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, 2, out, 8, "#", &used), 4);
    EXPECT_EQ(std::string(out, 4), "\xEF\xBF\xBD"
                                   "a");
    EXPECT_EQ(used, TRUE);
}

TEST(CodePages, LengthQueryTerminatorAndTooSmallBuffer) {
    // -1: the text ends at its NUL, which is converted and counted.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9z", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, nullptr, 0), 4);
    WCHAR room[4] = {1, 1, 1, 1};
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, room, 4), 4);
    const WCHAR expected[4] = {'a', 'b', 'c', 0};
    EXPECT_TRUE(std::equal(room, room + 4, expected));
    const WCHAR wide[] = {0x20AC, 'z', 0};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr), 5);
    EXPECT_EQ(WideCharToMultiByte(1252, 0, wide, 2, nullptr, 0, nullptr, nullptr), 2);

    WCHAR small[2];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    char tiny[3];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide, 2, tiny, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 0, small, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
