#include "support/in_process_run.h"

TEST_F(InProcessRun, KeepingTheLogShowsTheLinesAndWhereTheCopyIs) {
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

TEST_F(InProcessRun, ReplacingTheLogEndsRightAfterTheRename) {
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
TEST_F(InProcessRun, TheAnswerYReplacesOnlyWhatCanSafelyBeReplaced) {
    const std::string LateLines = "\x1A"
                                  "231027_102000  14.074 Rx FT8 -08 0.1 1234 K1ABC W3QQ\r\n";
    struct Case {
        const char* Situation;
        std::optional<std::string> LogBefore; // nullopt: no log
        DWORD LogAttributes;                  // set on the log before the run
        std::optional<std::string> CopyBefore;
        enum { Writable, ReadOnly, Held, Hidden, System } CopyState;
        std::optional<std::string> LogAfter, CopyAfter;
        bool Replaced;
    } cases[] = {
        {"a plain log", Log, 0, std::nullopt, Case::Writable, Selected, std::nullopt, true},
        {"an older copy beside it", Log, 0, "older copy", Case::Writable, Selected, std::nullopt,
         true},
        {"an empty log", "", 0, std::nullopt, Case::Writable, "", std::nullopt, true},
        {"no line for the call sign (a typo): the log is kept", "W1XYZ W2AAA\r\n", 0, std::nullopt,
         Case::Writable, "W1XYZ W2AAA\r\n", "", false},
        {"only its own CQ calls: nothing kept, the log is kept", "CQ K1ABC FN42\n", 0, std::nullopt,
         Case::Writable, "CQ K1ABC FN42\n", "", false},
        {"only empty lines: nothing kept, the log is kept", "\r\n\r\n", 0, std::nullopt,
         Case::Writable, "\r\n\r\n", "", false},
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
        // Windows refuses to overwrite a hidden or system file as a plain one; the copy would
        // pass those attributes on to the log.
        {"the copy is hidden", Log, 0, "older copy", Case::Hidden, Log, "older copy", false},
        {"the copy is a system file", Log, 0, "older copy", Case::System, Log, "older copy", false},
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
        DWORD copyAttributes = c.CopyState == Case::Hidden   ? FILE_ATTRIBUTE_HIDDEN
                               : c.CopyState == Case::System ? FILE_ATTRIBUTE_SYSTEM
                                                             : 0;
        if (copyAttributes != 0) {
            ASSERT_TRUE(SetFileAttributesW(Wide(copy).c_str(), copyAttributes));
        }
        Type("K1ABC\rYx");

        FilterRun();

        LetGo();
        EXPECT_EQ(Exists(log) ? std::optional(FileBytes(log)) : std::nullopt, c.LogAfter);
        EXPECT_EQ(Exists(copy) ? std::optional(FileBytes(copy)) : std::nullopt, c.CopyAfter);
        EXPECT_EQ(ShowsWhereTheCopyIs(copy), !c.Replaced);
        EXPECT_EQ(KeyPressesLeft(), c.Replaced ? 1 : 0);
        if (c.LogAttributes == 0 && Exists(log)) { // a run never leaves a log hidden or system
            DWORD attributes = GetFileAttributesW(Wide(log).c_str());
            EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
        }
    }
}

// Only the keys Y and y answer yes. A code page turns some other characters into a Y (best
// fit: a y with a circumflex, a full-width Y), and those must not replace the log.
TEST_F(InProcessRun, OnlyTheKeysYAndyThemselvesReplaceTheLog) {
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

// The copy is written in the log's own form: a log whose first line ends in LF alone (as WSJT-X
// writes it on Linux and macOS) stays an LF log after Y; any other log gets CR LF.
TEST_F(InProcessRun, TheCopyEndsItsLinesAsTheLogsFirstLineEnds) {
    const std::string Mine = "231027_101500  14.074 Rx FT8 -10 0.1 1234 K1ABC W1XYZ FN42";
    const std::string Theirs = "231027_101530  14.074 Rx FT8 -08 0.2 1700 W2AAA W1XYZ -05";
    const std::string Reply = "231027_101545  14.074 Tx FT8   0 0.0 1234 W1XYZ K1ABC R-10";
    const struct {
        const char* log;
        std::string bytes;
        std::string replaced;
    } cases[] = {
        {"LF", Theirs + "\n" + Mine + "\r\n" + Reply, Mine + "\n" + Reply + "\n"},
        {"CR LF", Theirs + "\r\n" + Mine + "\n" + Reply + "\n", Mine + "\r\n" + Reply + "\r\n"},
        {"CR", Mine + "\r" + Reply + "\n", Mine + "\r\n" + Reply + "\r\n"},
        {"one line without a line end", Mine, Mine + "\r\n"},
        {"an LF log whose first line is kept", Mine + "\n" + Theirs + "\n" + Reply + "\n",
         Mine + "\n" + Reply + "\n"},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.log);
        Text logFolder = PrepareRun("ends" + std::to_string(serial++));
        WriteFileBytes(logFolder + "ALL.TXT", c.bytes);
        Type("k1abc\ry");

        FilterRun();

        EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), c.replaced);
        EXPECT_FALSE(Exists(logFolder + "ALL.TMP"));
    }
}

// Six LF lines from a Linux station: the lines are told apart, its own CQ call is left out, and
// N leaves the log as it was.
TEST_F(InProcessRun, AnLfLogIsTrimmedLineByLine) {
    const std::vector<std::string> lines = {
        "241203_184500    14.074 Rx FT8    -12  0.2 1234 CQ K1ABC FN42",
        "241203_184515    14.074 Tx FT8      0  0.0 1500 K1ABC W2XYZ FN31",
        "241203_184530    14.074 Rx FT8    -08  0.1 1234 W2XYZ K1ABC -08",
        "241203_184530    14.074 Rx FT8    -15  0.3 1810 CQ DL1QRS JO62",
        "241203_184545    14.074 Tx FT8      0  0.0 1500 K1ABC W2XYZ R-10",
        "241203_184600    14.074 Rx FT8    -09  0.1 1234 W2XYZ K1ABC RR73",
    };
    std::string log;
    for (const std::string& line : lines)
        log += line + "\n";
    Text logFolder = PrepareRun("lf");
    WriteFileBytes(logFolder + "ALL.TXT", log);
    Type("k1abc\rnx");

    FilterRun();

    EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), log);
    EXPECT_EQ(FileBytes(logFolder + "ALL.TMP"),
              lines[1] + "\n" + lines[2] + "\n" + lines[4] + "\n" + lines[5] + "\n");
    std::vector<std::string> expected = AsRows({
        "Enter the Call Sign to Look For: k1abc",
        "Do you want to replace the ALL.TXT file (Y or N)?",
        lines[1],
        lines[2],
        lines[4],
        lines[5],
        Asterisks,
        "A new copy of the ALL.TXT file can be found here: " + logFolder + "ALL.TMP",
        "Press Any Key",
    });
    EXPECT_EQ(ScreenRows(), expected);
}
