// The copy loop's progress in the console title, read back with GetConsoleTitleW: its text, how
// often it changes on a log of many blocks (the clock is handed in), and the title the console
// had put back afterwards.
#include "console/console_title.h"
#include "filter/read_progress.h"

#include "support/temp_folder.h"
#include "base/error_numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr FileNumber Log = 1;

// UTF-16 literals as the platform's WCHAR text (wchar_t on Windows).
WideText Units(std::u16string_view text) {
    return WideText(text.begin(), text.end());
}

const WideText TitleBefore = Units(u"operator's console");

WideText ConsoleTitle() {
    WCHAR title[1024] = {};
    GetConsoleTitleW(title, 1024);
    return title;
}

WideText Widened(const std::string& text) {
    return WideText(text.begin(), text.end());
}

// The title written out independently of the module: percent rounded down, commas by thousands.
WideText ExpectedTitle(uint64_t read, uint64_t size, uint64_t kept) {
    std::string digits = std::to_string(kept), grouped;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
        grouped += digits[i];
    }
    return Widened("calltrim: " + std::to_string(read * 100 / size) + "% of ALL.TXT read, " +
                   grouped + (kept == 1 ? " line kept" : " lines kept"));
}

class ReadProgressTitle : public TempFolderTest {
  protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        AllocConsole();
        ASSERT_TRUE(SetConsoleTitleW(TitleBefore.c_str()));
    }
    void TearDown() override {
        CloseFile(Log);
        RestoreConsoleTitle();
        TempFolderTest::TearDown();
    }
};

} // namespace

TEST(ProgressTitleText, SaysTheShareReadInWholePercentAndTheLinesKeptByThousands) {
    const struct {
        uint64_t read, size, kept;
        const char16_t* title;
    } cases[] = {
        {0, 1000, 0, u"calltrim: 0% of ALL.TXT read, 0 lines kept"},
        {999, 1000, 1, u"calltrim: 99% of ALL.TXT read, 1 line kept"}, // never 100% too early
        {1000, 1000, 999, u"calltrim: 100% of ALL.TXT read, 999 lines kept"},
        {370, 1000, 1204, u"calltrim: 37% of ALL.TXT read, 1,204 lines kept"},
        {1, 3, 1000000, u"calltrim: 33% of ALL.TXT read, 1,000,000 lines kept"},
        {0, 0, 0, u"calltrim: 100% of ALL.TXT read, 0 lines kept"}, // an empty log
        {(1ull << 42) - 1, 1ull << 42, 12345678,                    // a 4 TiB log, one byte short
         u"calltrim: 99% of ALL.TXT read, 12,345,678 lines kept"},
    };
    for (const auto& c : cases) {
        WCHAR title[ProgressTitleCapacity];
        FormatProgressTitle(c.read, c.size, c.kept, title);
        EXPECT_EQ(WideText(title), Units(c.title)) << c.read << " of " << c.size;
    }
}

// 3,000 lines of 50 bytes in 1,172 blocks, every third one kept, read at one line a
// millisecond: the title starts at 0%, changes at most once an interval and then only to the
// figures of that moment, and ends at 100% with every kept line counted.
TEST_F(ReadProgressTitle, FollowsTheReadingAtMostOnceAnIntervalAndEndsAtTheWholeLog) {
    std::string log;
    for (int i = 0; i < 3000; i++) {
        std::string line = "231027_1015" + std::to_string(10000 + i) +
                           (i % 3 == 0 ? " Rx FT8 K1ABC W1XYZ FN42" : " Rx FT8 W2AAA W1XYZ -05");
        line.resize(48, ' ');
        log += line + "\r\n";
    }
    WriteFileBytes(Name("ALL.TXT"), log);
    OpenTextInput(Log, Name("ALL.TXT"));
    BeginReadProgress(Log);
    ReadProgress& progress = LogProgress;
    EXPECT_EQ(ConsoleTitle(), ExpectedTitle(0, log.size(), 0));

    const DWORD start = progress.LastChange;
    DWORD lastChange = start;
    int changes = 0;
    uint64_t read = 0;
    Text line;
    WideText shown = ConsoleTitle();
    for (DWORD now = start + 1; !AtEndOfFile(Log); now++) {
        ReadTextLine(Log, line);
        read += line.size() + 2;
        if (line.find("K1ABC") != Text::npos) CountLineKept();
        CheckReadProgress(now);
        if (ConsoleTitle() == shown) continue;
        shown = ConsoleTitle();
        changes++;
        EXPECT_GE(now - lastChange, TitleInterval) << "changed again after " << now - lastChange;
        EXPECT_EQ(shown, ExpectedTitle(read, log.size(), progress.LinesKept));
        lastChange = now;
    }
    EXPECT_EQ(changes, 3000 / TitleInterval); // the last interval ends with the last line
    EndReadProgress();
    EXPECT_EQ(ConsoleTitle(), Units(u"calltrim: 100% of ALL.TXT read, 1,000 lines kept"));
    EXPECT_EQ(Errors.FailureCount, 0u); // progress never records a failure

    RestoreConsoleTitle();
    EXPECT_EQ(ConsoleTitle(), TitleBefore);
    SetConsoleTitleW(Units(u"changed by someone else").c_str());
    RestoreConsoleTitle(); // once only
    EXPECT_EQ(ConsoleTitle(), Units(u"changed by someone else"));
}

// Figures that have not changed are not set again, even when the title was changed meanwhile.
TEST_F(ReadProgressTitle, SetsTheTitleOnlyWhenItsTextChanges) {
    WriteFileBytes(Name("ALL.TXT"), std::string(5000, 'x') + "\r\n" + std::string(5000, 'y'));
    OpenTextInput(Log, Name("ALL.TXT"));
    BeginReadProgress(Log);
    ReadProgress& progress = LogProgress;
    SetConsoleTitleW(Units(u"someone else's title").c_str());
    CheckReadProgress(progress.LastChange + 10 * TitleInterval);
    EXPECT_EQ(ConsoleTitle(), Units(u"someone else's title"));
    Text line;
    ReadTextLine(Log, line);
    CheckReadProgress(progress.LastChange + 10 * TitleInterval);
    EXPECT_EQ(ConsoleTitle(), ExpectedTitle(5002, 10002, 0));
}

TEST_F(ReadProgressTitle, AMissingLogShowsNoProgress) {
    OpenTextInput(Log, Name("ALL.TXT"));
    ASSERT_EQ(Errors.ErrorNumber, FileNotFoundError);
    BeginReadProgress(Log);
    ReadProgress& progress = LogProgress;
    CheckReadProgress(progress.LastChange + 10 * TitleInterval);
    EndReadProgress();
    EXPECT_EQ(ConsoleTitle(), TitleBefore);
    RestoreConsoleTitle();
    EXPECT_EQ(ConsoleTitle(), TitleBefore);
}
