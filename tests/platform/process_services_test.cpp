// The process services of start-up as Windows documents them: environment variables with their
// length rules, the version query, thread-local slots and the control-handler list.
#include "platform/win32.h"

#include "support/kept_process_state.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>

namespace {

using WideString = std::basic_string<WCHAR>;

// Text as WCHAR units (WCHAR is wchar_t on Windows and char16_t here).
WideString Wide(std::u16string_view text) {
    return WideString(text.begin(), text.end());
}

const WideString kName = Wide(u"CALLTRIM_TEST_VARIABLE");

} // namespace

// Each test puts the environment back as it found it.
class EnvironmentVariables : public testing::Test {
    KeptProcessState kept_;
};

TEST_F(EnvironmentVariables, ValueLengthAndTheRoomNeededForIt) {
    ASSERT_TRUE(SetEnvironmentVariableW(kName.c_str(), Wide(u"K1ABC").c_str()));
    const struct {
        DWORD size;
        DWORD result;
        bool copied;
    } cases[] = {
        {32, 5, true}, // fits: the length without the terminator
        {6, 5, true},  // exactly room for the value and its terminator
        {5, 6, false}, // one short: the room needed, terminator included
        {0, 6, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        WCHAR buffer[32];
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        EXPECT_EQ(GetEnvironmentVariableW(kName.c_str(), c.size == 0 ? nullptr : buffer, c.size),
                  c.result);
        if (c.copied) {
            EXPECT_EQ(WideString(buffer), Wide(u"K1ABC"));
        }
    }
}

TEST_F(EnvironmentVariables, AVariableNotSetGivesZeroAndEnvvarNotFound) {
    ASSERT_TRUE(SetEnvironmentVariableW(kName.c_str(), nullptr));
    WCHAR buffer[8] = {};
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(kName.c_str(), buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
}

TEST_F(EnvironmentVariables, AnEmptyValueGivesZeroWithoutAnError) {
    ASSERT_TRUE(SetEnvironmentVariableW(kName.c_str(), Wide(u"").c_str()));
    WCHAR buffer[8] = {u'#'};
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(kName.c_str(), buffer, 8), 0u);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(buffer[0], 0);
}

TEST_F(EnvironmentVariables, ValuesBeyondAsciiComeBackUnitForUnit) {
    const WideString value = Wide(u"C:\\Users\\\u00c5se\\AppData\\\u20ac\U0001F4FB");
    ASSERT_TRUE(SetEnvironmentVariableW(kName.c_str(), value.c_str()));
    WCHAR buffer[64] = {};
    EXPECT_EQ(GetEnvironmentVariableW(kName.c_str(), buffer, 64), value.size());
    EXPECT_EQ(WideString(buffer), value);
}

TEST(VersionQuery, TheNtFamilyForBothRecordSizes) {
    OSVERSIONINFOEXA info = {};
    for (DWORD size : {DWORD(sizeof(OSVERSIONINFOA)), DWORD(sizeof(OSVERSIONINFOEXA))}) {
        info.dwOSVersionInfoSize = size;
        ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) << size;
        EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
        EXPECT_GE(info.dwMajorVersion, 6u);
    }
    EXPECT_EQ(sizeof(OSVERSIONINFOA), 148u);
}

TEST(VersionQuery, AnyOtherRecordSizeFailsWithInsufficientBuffer) {
    for (DWORD size : {0u, 147u, 152u, 200u}) {
        OSVERSIONINFOEXA info = {};
        info.dwOSVersionInfoSize = size;
        SetLastError(0);
        EXPECT_FALSE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info))) << size;
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << size;
    }
}

TEST(ThreadLocalSlots, EachThreadSeesItsOwnValue) {
    DWORD slot = TlsAlloc();
    ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_EQ(TlsGetValue(slot), nullptr);
    EXPECT_EQ(GetLastError(), 0u); // a success clears the last error, so null can be told apart
    int value = 0;
    ASSERT_TRUE(TlsSetValue(slot, &value));
    EXPECT_EQ(TlsGetValue(slot), &value);
    LPVOID seenElsewhere = &value;
    std::thread([&] { seenElsewhere = TlsGetValue(slot); }).join();
    EXPECT_EQ(seenElsewhere, nullptr);
    EXPECT_TRUE(TlsFree(slot));
}

TEST(ThreadLocalSlots, ASlotBeyondTheLastOneFails) {
    SetLastError(0);
    EXPECT_EQ(TlsGetValue(100000), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(TlsSetValue(100000, nullptr));
}

namespace {
BOOL WINAPI TakeEveryEvent(DWORD) {
    return TRUE;
}
} // namespace

TEST(ControlHandlers, AHandlerCanBeAddedAndRemovedOnce) {
    EXPECT_TRUE(SetConsoleCtrlHandler(TakeEveryEvent, TRUE));
    EXPECT_TRUE(SetConsoleCtrlHandler(TakeEveryEvent, FALSE));
    SetLastError(0);
    EXPECT_FALSE(SetConsoleCtrlHandler(TakeEveryEvent, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ComInitialisation, SucceedsForTheThread) {
    HRESULT result = CoInitialize(nullptr);
    EXPECT_GE(result, 0);
    CoUninitialize();
}
