// LOCALAPPDATA where the environment does not set it: the per-user data folder, where WSJT-X
// keeps its folder on Linux and macOS.
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Sets or unsets a variable for the length of a test, and puts back what was there.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// LOCALAPPDATA as the program asks for it: the value, or nullopt when it is not set.
std::optional<std::u16string> LocalAppData() {
    WCHAR buffer[256] = {};
    SetLastError(ERROR_SUCCESS);
    DWORD length = GetEnvironmentVariableW(u"LOCALAPPDATA", buffer, 256);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    EXPECT_LT(length, 256u);
    return std::u16string(buffer, length);
}

} // namespace

TEST(DataFolder, AnUnsetLocalAppDataIsThePerUserDataFolder) {
    using Value = std::optional<std::string>;
#if defined(__APPLE__)
    const std::optional<std::u16string> fromHome = u"/Users/k1abc/Library/Application Support";
    const std::optional<std::u16string> fromData = fromHome;
    const std::optional<std::u16string> fromBackslashHome =
        u"/Users/k1\\abc/Library/Application Support";
    const std::optional<std::u16string> fromBackslashData = fromHome;
#else
    const std::optional<std::u16string> fromHome = u"/Users/k1abc/.local/share";
    const std::optional<std::u16string> fromData = u"/srv/k1abc/data";
    const std::optional<std::u16string> fromBackslashHome = u"/Users/k1\\abc/.local/share";
    const std::optional<std::u16string> fromBackslashData = u"/srv/k1\\abc";
#endif
    const struct {
        const char* situation;
        Value localAppData, dataHome, home;
        std::optional<std::u16string> seen;
    } cases[] = {
        {"LOCALAPPDATA set wins", "/mnt/c/Users/K1ABC/AppData/Local", "/srv/k1abc/data",
         "/Users/k1abc", u"/mnt/c/Users/K1ABC/AppData/Local"},
        {"LOCALAPPDATA empty counts as not set, as on Windows", "", "/srv/k1abc/data",
         "/Users/k1abc", fromData},
        {"a backslash in LOCALAPPDATA is a character of its name", "/tmp/x/a\\b", std::nullopt,
         "/Users/k1abc", u"/tmp/x/a\\b"},
        {"a backslash in HOME is a character of its name", std::nullopt, std::nullopt,
         "/Users/k1\\abc", fromBackslashHome},
        {"a backslash in XDG_DATA_HOME is a character of its name", std::nullopt, "/srv/k1\\abc",
         "/Users/k1abc", fromBackslashData},
        {"LOCALAPPDATA empty, neither HOME nor XDG_DATA_HOME: not set", "", std::nullopt,
         std::nullopt, std::nullopt},
        {"only HOME", std::nullopt, std::nullopt, "/Users/k1abc", fromHome},
        {"XDG_DATA_HOME absolute", std::nullopt, "/srv/k1abc/data", "/Users/k1abc", fromData},
        {"XDG_DATA_HOME relative is ignored", std::nullopt, "data", "/Users/k1abc", fromHome},
        {"XDG_DATA_HOME empty is ignored", std::nullopt, "", "/Users/k1abc", fromHome},
        {"neither HOME nor a usable XDG_DATA_HOME: not set", std::nullopt, "data", std::nullopt,
         std::nullopt},
        {"HOME empty: not set", std::nullopt, std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        ScopedVariable localAppData("LOCALAPPDATA", c.localAppData);
        ScopedVariable dataHome("XDG_DATA_HOME", c.dataHome);
        ScopedVariable home("HOME", c.home);
        EXPECT_EQ(LocalAppData(), c.seen);
    }
}

// Only LOCALAPPDATA has a stand-in: another unset variable stays unset.
TEST(DataFolder, OtherVariablesHaveNoStandIn) {
    ScopedVariable home("HOME", "/Users/k1abc");
    ScopedVariable other("CALLTRIM_UNSET", std::nullopt);
    WCHAR buffer[64] = {};
    EXPECT_EQ(GetEnvironmentVariableW(u"CALLTRIM_UNSET", buffer, 64), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}
