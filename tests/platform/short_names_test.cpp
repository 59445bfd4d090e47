// GetShortPathNameW as the program uses it, to name a folder whose long name the ANSI code page
// cannot hold: the size query, the name itself, and the failure for a missing path. Under Wine,
// as on a Windows drive with short names, a folder named outside ASCII gets an ASCII short
// name; the stand-in's file systems have no short names and give the long name back, as
// Windows does for a path that has none on disk.
#include "support/test_platform.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using WideName = std::basic_string<WCHAR>;

WideName Wide(const fs::path& path) {
    std::u16string units = path.u16string();
    return WideName(units.begin(), units.end());
}

class ShortNames : public testing::Test {
  protected:
    fs::path folder;

    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("calltrim-short-" +
                  std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

TEST_F(ShortNames, AMissingFileOrFolderHasNone) {
    const fs::path missing[] = {folder / "missing", folder / "missing" / "below"};
    for (const fs::path& path : missing) {
        WCHAR name[300] = {};
        SetLastError(0);
        EXPECT_EQ(GetShortPathNameW(Wide(path).c_str(), name, 300), 0u) << path;
        DWORD error = GetLastError();
        EXPECT_TRUE(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            << path << ": " << error;
    }
}

TEST_F(ShortNames, TheNameOfAnExistingFolderNamesThatFolder) {
    const std::u16string leaves[] = {u"WSJT-X", u"\u0141ukasz", u"Jos\u00E9 Garc\u00EDa"};
    for (const std::u16string& leaf : leaves) {
        const fs::path path = folder / fs::path(leaf);
        fs::create_directories(path);
        const WideName longName = Wide(path);

        DWORD needed = GetShortPathNameW(longName.c_str(), nullptr, 0);
        ASSERT_GT(needed, 1u) << path;
        std::vector<WCHAR> name(needed, WCHAR{0x55});
        EXPECT_EQ(GetShortPathNameW(longName.c_str(), name.data(), needed - 1), needed)
            << "too small a buffer: the size needed, terminator included";
        ASSERT_EQ(GetShortPathNameW(longName.c_str(), name.data(), needed), needed - 1) << path;
        EXPECT_EQ(name[needed - 1], 0);
        const WideName shortName(name.data(), needed - 1);

        DWORD attributes = GetFileAttributesW(shortName.c_str());
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
        EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << path;
        if (RunningUnderWine()) {
            EXPECT_TRUE(std::all_of(shortName.begin(), shortName.end(),
                                    [](WCHAR unit) { return unit < 0x80; }))
                << path << ": a short name is plain ASCII";
        } else {
            EXPECT_EQ(shortName, longName) << "no short names: the long name comes back";
        }
    }
}

} // namespace
