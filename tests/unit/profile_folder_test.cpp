// The Filter run for an operator whose profile folder has a letter that the ANSI code page
// lacks ("Łukasz" with code page 1252), beside a namesake folder that the best-fit conversion
// would name instead ("Lukasz", another profile with a log of its own).
#include "support/text_context_for_tests.h"
#include "support/in_process_run.h"

#include <set>

namespace {

namespace fs = std::filesystem;

class ProfileFolder : public InProcessRun {
  protected:
    void TearDown() override {
        ReleaseTextContext();
        InProcessRun::TearDown();
    }

    // Every file below the test folder, by its path relative to it.
    std::set<fs::path> FilesBelow() const {
        std::set<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(Folder)) {
            if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), Folder));
        }
        return files;
    }
};

// Where the drive has short names (Windows' system drive, Wine) the run works in the folder by
// its short name; where there are none (natively) it touches no file and ends by saying where
// the copy would be, with "?" for the letter. Either way the namesake's log stays as it was.
TEST_F(ProfileFolder, ALetterTheCodePageLacksNeverLeadsTheRunToTheNamesakeFolder) {
    SetTextCodePageForTesting(1252);
    const Text namesake = PrepareRun("Lukasz");
    WriteFileBytes(namesake + "ALL.TXT", Log);
    const fs::path own = Folder / fs::path(u"\u0141ukasz") / "WSJT-X";
    fs::create_directories(own);
    std::ofstream(own / "ALL.TXT", std::ios::binary) << Log;
    const WideText ownFolder =
        AnsiToWide(Folder.string() + PathSeparator) + WideText{0x141} + AnsiToWide("ukasz");
    ASSERT_TRUE(SetEnvironmentVariableW(AnsiToWide("LOCALAPPDATA").c_str(), ownFolder.c_str()));
    WCHAR shortName[1024] = {};
    DWORD shortLength = GetShortPathNameW(ownFolder.c_str(), shortName, 1024);
    const bool shortNames = shortLength > 0 && WideText(shortName, shortLength) != ownFolder;
    Type("k1abc\ryx");

    FilterRun();

    EXPECT_EQ(FileBytes(namesake + "ALL.TXT"), Log);
    EXPECT_FALSE(Exists(namesake + "ALL.TMP"));
    const fs::path ownLog = fs::path(u"\u0141ukasz") / "WSJT-X" / "ALL.TXT";
    EXPECT_EQ(FilesBelow(), (std::set<fs::path>{"Lukasz/WSJT-X/ALL.TXT", ownLog}));
    std::ifstream in(own / "ALL.TXT", std::ios::binary);
    const std::string ownBytes{std::istreambuf_iterator<char>(in), {}};
    if (shortNames) {
        EXPECT_EQ(LogFolder, WideToAnsi(WideText(shortName, shortLength)) + "\\WSJT-X\\");
        EXPECT_EQ(ownBytes, Selected) << "Y replaced the operator's own log";
        EXPECT_EQ(KeyPressesLeft(), 1);
    } else {
        EXPECT_EQ(LogFolder, Name("?ukasz/WSJT-X/"));
        EXPECT_EQ(ownBytes, Log);
        const std::string unusable = "the folder's name has letters that this system cannot spell";
        EXPECT_TRUE(
            EndsWith({"ALL.TXT was not replaced: " + unusable, Asterisks,
                      "The folder's name has letters that this system cannot spell: " + LogFolder,
                      CopyNotWrittenRow + LogFolder + "ALL.TMP", "Press Any Key"}))
            << ScreenText();
        EXPECT_EQ(KeyPressesLeft(), 0);
    }
}

} // namespace
