// The ANSI code page follows the locale's character set, read from the environment as
// setlocale would read it, once, at first use. Each case runs in a child process so that the
// first use is its own: this test program started anew for the case (GoogleTest's "threadsafe"
// death tests), not a copy of the process that ran the tests before it, which may have fixed the
// code page already.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct LocaleCase {
    const char* lcAll;
    const char* lcCtype;
    const char* lang;
    UINT expected;
};

void ExitWithAnsiCodePage(const LocaleCase& row) {
    auto set = [](const char* name, const char* value) {
        if (value == nullptr)
            unsetenv(name);
        else
            setenv(name, value, 1);
    };
    set("LC_ALL", row.lcAll);
    set("LC_CTYPE", row.lcCtype);
    set("LANG", row.lang);
    std::exit(GetACP() == row.expected ? 0 : 1);
}

TEST(AnsiCodePage, FollowsTheLocaleCharacterSet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const LocaleCase cases[] = {
        {nullptr, nullptr, "C.UTF-8", CP_UTF8},
        {nullptr, nullptr, "C", 1252},
        {nullptr, nullptr, nullptr, 1252},
        {"C", nullptr, "C.UTF-8", 1252},                 // LC_ALL comes first
        {nullptr, "C.UTF-8", "C", CP_UTF8},              // then LC_CTYPE
        {nullptr, nullptr, "xx_NOWHERE.UTF-8", CP_UTF8}, // not installed: its name decides
        {nullptr, nullptr, "xx_NOWHERE.ISO-8859-1", 1252},
    };
    for (const LocaleCase& row : cases) {
        EXPECT_EXIT(ExitWithAnsiCodePage(row), testing::ExitedWithCode(0), "")
            << (row.lcAll ? row.lcAll : "-") << " " << (row.lcCtype ? row.lcCtype : "-") << " "
            << (row.lang ? row.lang : "-");
    }
}

TEST(AnsiCodePage, Utf8LocaleConvertsTextAsUtf8) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            unsetenv("LC_ALL");
            unsetenv("LC_CTYPE");
            setenv("LANG", "C.UTF-8", 1);
            WCHAR out[4] = {};
            int n = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, "\xC3\xA9", 2, out, 4);
            // As on Windows with the UTF-8 code page, MB_PRECOMPOSED is refused.
            std::exit(n == 0 && GetLastError() == ERROR_INVALID_FLAGS ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
