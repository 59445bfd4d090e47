#include "unit/whole_run.h"

TEST_F(WholeRun, KeepingTheLogShowsTheLinesAndWhereTheCopyIs) {
    Text logFolder = PrepareRun("keep");
    WriteFileBytes(logFolder + "ALL.TXT", Log);
    Type("k1abc\rnx");

    FilterRun();

    EXPECT_EQ(LogFolder, logFolder);
    EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Log);
    EXPECT_EQ(FileBytes(logFolder + "ALL.TMP"), Selected);
    std::vector<std::string> expected = AsRows({
        "Enter the Call Sign to Look For: k1abc",
        "Do you want to replace the ALL.TXT file (Y or N)?",
        "231027_101500  14.074 Rx FT8 -10 0.1 1234 K1ABC W1XYZ FN42",
        "231027_101545  14.074 Tx FT8   0 0.0 1234 W1XYZ K1ABC R-10",
        Asterisks,
        "A new copy of the ALL.TXT file can be found here: " + logFolder + "ALL.TMP",
        "Press Any Key",
    });
    EXPECT_EQ(ScreenRows(), expected);
    EXPECT_EQ(KeyPressesLeft(), 0); // the last key ended the wait
}

TEST_F(WholeRun, ReplacingTheLogEndsRightAfterTheRename) {
    Text logFolder = PrepareRun("replace");
    WriteFileBytes(logFolder + "ALL.TXT", Log);
    Type("k1abc\ryx");

    FilterRun();

    EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Selected);
    EXPECT_FALSE(Exists(logFolder + "ALL.TMP"));
    std::vector<std::string> expected = AsRows({
        "Enter the Call Sign to Look For: k1abc",
        "Do you want to replace the ALL.TXT file (Y or N)?",
        "231027_101500  14.074 Rx FT8 -10 0.1 1234 K1ABC W1XYZ FN42",
        "231027_101545  14.074 Tx FT8   0 0.0 1234 W1XYZ K1ABC R-10",
    });
    EXPECT_EQ(ScreenRows(), expected); // nothing after the lines
    EXPECT_EQ(KeyPressesLeft(), 1);    // no pause: the extra key is still waiting
}

// The log is replaced only when the copy surely holds all of it; otherwise the run ends as for
// "N", naming the copy, so the operator always learns where the lines are.
TEST_F(WholeRun, TheAnswerYReplacesOnlyWhatCanSafelyBeReplaced) {
    const std::string LateLines = "\x1A"
                                  "231027_102000  14.074 Rx FT8 -08 0.1 1234 K1ABC W3QQ\r\n";
    struct Case {
        const char* Situation;
        std::optional<std::string> LogBefore; // nullopt: no log
        DWORD LogAttributes;                  // set on the log before the run
        std::optional<std::string> CopyBefore;
        enum { Writable, ReadOnly, Held } CopyState;
        std::optional<std::string> LogAfter, CopyAfter;
        bool Replaced;
    } cases[] = {
        {"a plain log", Log, 0, std::nullopt, Case::Writable, Selected, std::nullopt, true},
        {"an older copy beside it", Log, 0, "older copy", Case::Writable, Selected, std::nullopt,
         true},
        {"an empty log", "", 0, std::nullopt, Case::Writable, "", std::nullopt, true},
        {"no line for the call sign", "W1XYZ W2AAA\r\n", 0, std::nullopt, Case::Writable, "",
         std::nullopt, true},
        {"the log is missing: the copy takes its name", std::nullopt, 0, std::nullopt,
         Case::Writable, "", std::nullopt, true},
        {"a 0x1A partway: what follows it is never read", Log + LateLines, 0, std::nullopt,
         Case::Writable, Log + LateLines, Selected, false},
        {"a read-only log is kept", Log, FILE_ATTRIBUTE_READONLY, std::nullopt, Case::Writable, Log,
         Selected, false},
        {"a hidden log is kept", Log, FILE_ATTRIBUTE_HIDDEN, std::nullopt, Case::Writable, Log,
         Selected, false},
        {"a system log is kept", Log, FILE_ATTRIBUTE_SYSTEM, std::nullopt, Case::Writable, Log,
         Selected, false},
        {"the copy is read-only", Log, 0, "older copy", Case::ReadOnly, Log, "older copy", false},
        {"another program holds the copy", Log, 0, "older copy", Case::Held, Log, "older copy",
         false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Situation);
        Text logFolder = PrepareRun("run" + std::to_string(serial++));
        Text log = logFolder + "ALL.TXT";
        Text copy = logFolder + "ALL.TMP";
        if (c.LogBefore) WriteFileBytes(log, *c.LogBefore);
        if (c.LogAttributes != 0) {
            ASSERT_TRUE(SetFileAttributesW(Wide(log).c_str(), c.LogAttributes));
        }
        if (c.CopyBefore) WriteFileBytes(copy, *c.CopyBefore);
        if (c.CopyState == Case::ReadOnly) {
            MakeReadOnly(copy);
            if (!RefusesWriting(copy)) continue; // Wine as root writes read-only files
        }
        if (c.CopyState == Case::Held) Hold(copy);
        Type("K1ABC\rYx");

        FilterRun();

        LetGo();
        EXPECT_EQ(Exists(log) ? std::optional(FileBytes(log)) : std::nullopt, c.LogAfter);
        EXPECT_EQ(Exists(copy) ? std::optional(FileBytes(copy)) : std::nullopt, c.CopyAfter);
        EXPECT_EQ(ShowsWhereTheCopyIs(copy), !c.Replaced);
        EXPECT_EQ(KeyPressesLeft(), c.Replaced ? 1 : 0);
    }
}

// Only the keys Y and y answer yes. A code page turns some other characters into a Y (best
// fit: a y with a circumflex, a full-width Y), and those must not replace the log.
TEST_F(WholeRun, OnlyTheKeysYAndyThemselvesReplaceTheLog) {
    const struct {
        const char* key;
        WCHAR unit;
        bool replaces;
    } cases[] = {
        {"Y", u'Y', true},
        {"y", u'y', true},
        {"y with a circumflex (U+0177)", u'\u0177', false},
        {"full-width Y (U+FF39)", u'\uFF39', false},
        {"Y with an acute accent (U+00DD)", u'\u00DD', false},
        {"n", u'n', false},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Text logFolder = PrepareRun("answer" + std::to_string(serial++));
        WriteFileBytes(logFolder + "ALL.TXT", Log);
        Type("K1ABC\r");
        TypeUnits(WideText{c.unit, u'x'});

        FilterRun();

        EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), c.replaces ? Selected : Log);
        EXPECT_EQ(ShowsWhereTheCopyIs(logFolder + "ALL.TMP"), !c.replaces);
    }
}
