#include "base/error_state.h"

#include "console/console_title.h"
#include "base/text.h"
#include "base/error_numbers.h"

#include <gtest/gtest.h>

#include <string_view>

TEST(RecordFailure, KeepsTheLatestNumberAndCountsEveryFailure) {
    ErrorState state;
    AttachErrorState(&state);
    RecordFailure(FileNotFoundError);
    RecordFailure(PermissionDeniedError);
    EXPECT_EQ(state.ErrorNumber, PermissionDeniedError);
    EXPECT_EQ(state.FailureCount, 2u);
    AttachErrorState(nullptr);
}

TEST(RecordFailure, ZeroIsRecordedAs51) {
    ErrorState state;
    AttachErrorState(&state);
    RecordFailure(0);
    EXPECT_EQ(state.ErrorNumber, InternalError);
    AttachErrorState(nullptr);
}

TEST(RecordFailureDeathTest, FatalNumbersEndTheProcessWith255) {
    for (int number : {241, 250, 255}) {
        EXPECT_EXIT(RecordFailure(static_cast<ErrorNumberValue>(number)),
                    testing::ExitedWithCode(255), "")
            << number;
    }
}

// UTF-16 literals as the platform's WCHAR text (wchar_t on Windows).
WideText Units(std::u16string_view text) {
    return WideText(text.begin(), text.end());
}

// On Windows the dying process is a second process on this test's console, so the title read
// afterwards is the one it left behind.
TEST(RecordFailureDeathTest, AFatalNumberPutsTheConsoleTitleBackFirst) {
    AllocConsole();
    ASSERT_TRUE(SetConsoleTitleW(Units(u"operator's console").c_str()));
    EXPECT_EXIT(
        {
            ShowConsoleTitle(Units(u"calltrim: 37% of ALL.TXT read, 1,204 lines kept").c_str());
            RecordFailure(FirstFatalError);
        },
        testing::ExitedWithCode(255), "");
    WCHAR title[64] = {};
    GetConsoleTitleW(title, 64);
    EXPECT_EQ(WideText(title), Units(u"operator's console"));
}

TEST(RecordFailure, NumbersBelow241LetTheRunGoOn) {
    ErrorState state;
    AttachErrorState(&state);
    RecordFailure(240);
    EXPECT_EQ(state.ErrorNumber, 240);
    AttachErrorState(nullptr);
}
