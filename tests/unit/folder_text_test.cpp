// The text of the LOCALAPPDATA folder: the name as it is wherever the text code page holds it;
// otherwise the folder's short name, or, where there is none, the name with "?" for each
// character the code page lacks, never the best-fit namesake.
#include "files/log/folder_text.h"

#include "support/temp_folder.h"
#include "support/text_context_for_tests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

namespace fs = std::filesystem;

WideText Units(std::u16string_view units) {
    return WideText(units.begin(), units.end());
}

class FolderTexts : public TempFolderTest {
  protected:
    void TearDown() override {
        ReleaseTextContext();
        TempFolderTest::TearDown();
    }

    // The test folder's name in UTF-16, the system's separator, and leaf.
    WideText InFolder(std::u16string_view leaf) const {
        return AnsiToWide(Folder.string() + PathSeparator) + Units(leaf);
    }

    // Whether the drive gives this existing folder a short name other than its long one.
    static bool HasShortName(const WideText& folder) {
        WCHAR name[1024] = {};
        DWORD stored = GetShortPathNameW(folder.c_str(), name, 1024);
        return stored > 0 && WideText(name, stored) != folder;
    }
};

struct HeldCase {
    const char* what;
    UINT codePage;
    std::u16string leaf;
    bool made;        // the folder exists
    std::string text; // behind the test folder's name and the system's separator
};

TEST_F(FolderTexts, ANameTheCodePageHoldsStaysAsItIsOtherwiseUnheldCharactersBecomeMarks) {
    const HeldCase cases[] = {
        {"ASCII", 1252, u"AppData", true, "AppData"},
        {"1252 letters, held even where a short name exists", 1252, u"Jos\u00E9 Garc\u00EDa", true,
         "Jos\xE9 Garc\xED"
         "a"},
        {"a letter 1252 lacks, folder missing: no short name", 1252, u"\u0141ukasz", false,
         "?ukasz"},
        {"a character outside the BMP is one mark", 1252, u"x\U0001F4FBy", false, "x?y"},
        {"a lone surrogate", 1252,
         u"a\xD800"
         u"b",
         false, "a?b"},
        {"UTF-8 code page holds every letter", CP_UTF8, u"\u0141ukasz", true, "\xC5\x81ukasz"},
        {"UTF-8 code page, lone surrogate", CP_UTF8,
         u"a\xDC00"
         u"b",
         false, "a?b"},
    };
    for (const HeldCase& row : cases) {
        SetTextCodePageForTesting(row.codePage);
        const WideText folder = InFolder(row.leaf);
        if (row.made) fs::create_directories(Folder / fs::path(row.leaf));
        EXPECT_EQ(FolderText(folder), Folder.string() + PathSeparator + row.text) << row.what;
    }
    SetTextCodePageForTesting(1252);
    EXPECT_EQ(FolderText(WideText()), "");
}

// Where the drive has short names (Windows' system drive, Wine), the short name; natively there
// are none, and the name is marked. Never the best-fit "Lukasz", even where that folder exists.
TEST_F(FolderTexts, AnExistingFolderTheCodePageCannotHoldGoesByItsShortNameOrIsMarked) {
    SetTextCodePageForTesting(1252);
    fs::create_directories(Folder / "Lukasz");
    fs::create_directories(Folder / fs::path(u"\u0141ukasz"));
    const WideText folder = InFolder(u"\u0141ukasz");

    Text text = FolderText(folder);

    EXPECT_NE(text, Folder.string() + PathSeparator + "Lukasz");
    if (HasShortName(folder)) {
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char byte) {
            return static_cast<unsigned char>(byte) < 0x80;
        })) << text;
        WideText named = AnsiToWide(text);
        DWORD attributes = GetFileAttributesW(named.c_str());
        EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << text << " names no folder";
        EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u) << text;
    } else {
        EXPECT_EQ(text, Folder.string() + PathSeparator + "?ukasz");
    }
}

} // namespace
