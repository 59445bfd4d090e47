#include "base/text_conversion.h"

#include "support/text_context_for_tests.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// UTF-16 units as WCHAR, whatever type WCHAR is on the platform.
WideText Units(std::u16string_view units) {
    return WideText(units.begin(), units.end());
}

} // namespace

TEST(TextContext, HoldsTheSystemAnsiCodePageFromStartUp) {
    ASSERT_TRUE(CreateTextContext());
    EXPECT_EQ(TextCodePage(), static_cast<UINT>(CP_ACP));
    ReleaseTextContext();
    EXPECT_EQ(TextCodePage(), static_cast<UINT>(CP_ACP)); // no context: still the system code page
}

TEST(TextConversion, PlainAsciiRoundTripsAndEmptyStaysEmpty) {
    ASSERT_TRUE(CreateTextContext());
    EXPECT_EQ(AnsiToWide("K1ABC\\WSJT-X\\"), Units(u"K1ABC\\WSJT-X\\"));
    EXPECT_EQ(WideToAnsi(Units(u"K1ABC")), "K1ABC");
    EXPECT_TRUE(AnsiToWide("").empty());
    EXPECT_TRUE(WideToAnsi(WideText()).empty());
    ReleaseTextContext();
}

// A UTF-8 ANSI code page refuses MB_PRECOMPOSED; the conversion is made again without it.
TEST(TextConversion, Utf8CodePageConvertsDespiteRefusingPrecomposed) {
    SetTextCodePageForTesting(CP_UTF8);
    EXPECT_EQ(TextCodePage(), static_cast<UINT>(CP_UTF8));
    EXPECT_EQ(AnsiToWide("J\xC3\xBCrgen \xC3\xA9t\xC3\xA9"), Units(u"J\u00FCrgen \u00E9t\u00E9"));
    EXPECT_EQ(WideToAnsi(Units(u"\u00E9")), "\xC3\xA9");
    ReleaseTextContext();
}
