#include "base/operator_figures.h"
#include "filter/line_selection.h"
#include "support/in_process_run.h"

namespace {

// The two rows of the questions, the call sign typed.
std::vector<std::string> Prompts(const std::string& typed) {
    return {"Enter the Call Sign to Look For: " + typed,
            "Do you want to replace the ALL.TXT file (Y or N)?"};
}

std::vector<std::string> operator+(std::vector<std::string> rows,
                                   const std::vector<std::string>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

} // namespace

// N keeps the log: the kept lines are shown, then where the copy is. A log written with LF alone,
// as a Linux station writes it, is told apart line by line and its copy is an LF file.
TEST_F(InProcessRun, KeepingTheLogShowsTheLinesAndWhereTheCopyIs) {
    int serial = 0;
    for (auto withEnds : {WithCrLf, WithLf}) {
        SCOPED_TRACE(withEnds == WithLf ? "an LF log" : "a CR LF log");
        const std::string log = withEnds(EveningLog);
        Text logFolder = PrepareRun("keep" + std::to_string(serial++));
        WriteFileBytes(logFolder + "ALL.TXT", log);
        Type("k1abc\rnx");

        FilterRun();

        EXPECT_EQ(LogFolder, logFolder);
        EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), log);
        EXPECT_EQ(FileBytes(logFolder + "ALL.TMP"), withEnds(EveningLinesForK1ABC));
        std::vector<std::string> expected =
            AsRows(Prompts("k1abc") + EveningLinesForK1ABC +
                   std::vector<std::string>{Asterisks, CopyWrittenRow + logFolder + "ALL.TMP",
                                            "Press Any Key"});
        EXPECT_EQ(ScreenRows(), expected);
        EXPECT_EQ(KeyPressesLeft(), 0); // the last key ended the wait
    }
}

// Each run makes its copy anew: an earlier ALL.TMP is removed, never opened and emptied, so that
// two runs answered N in a row leave the second run's copy, a file of its own.
TEST_F(InProcessRun, EachRunMakesItsCopyAnew) {
    Text logFolder = PrepareRun("anew");
    Text copy = logFolder + "ALL.TMP";
    WriteFileBytes(logFolder + "ALL.TXT", Log);
    WriteFileBytes(copy,
                   "an older copy, longer than either run's, that neither may keep\r\n" + Log);
    Type("k1abc\rnx");
    FilterRun();
    std::string firstCopy = FileBytes(copy);

    PrepareRun("anew");
    Type("w2xyz\rnx");
    FilterRun();

    EXPECT_EQ(firstCopy, Selected);
    EXPECT_EQ(FileBytes(copy),
              WithCrLf({EveningLog[1], EveningLog[2], EveningLog[4], EveningLog[5]}));
    EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Log);
}

TEST_F(InProcessRun, ReplacingTheLogEndsRightAfterTheRename) {
    Text logFolder = PrepareRun("replace");
    WriteFileBytes(logFolder + "ALL.TXT", Log);
    Type("k1abc\ryx");

    FilterRun();

    EXPECT_EQ(FileBytes(logFolder + "ALL.TXT"), Selected);
    EXPECT_FALSE(Exists(logFolder + "ALL.TMP"));
    std::vector<std::string> expected = AsRows(Prompts("k1abc") + EveningLinesForK1ABC);
    EXPECT_EQ(ScreenRows(), expected); // nothing after the lines
    EXPECT_EQ(KeyPressesLeft(), 1);    // no pause: the extra key is still waiting
}

// The log is replaced only when the copy surely holds all of it. Otherwise the run says why,
// names a log that is not there, and says where the copy is, or that none could be written.
TEST_F(InProcessRun, TheAnswerYReplacesOnlyWhatCanSafelyBeReplacedAndSaysWhyNot) {
    const std::string LateLines = "\x1A"
                                  "231027_102000  14.074 Rx FT8 -08 0.1 1234 K1ABC W3QQ\r\n";
    enum Where { WithFolder, NoFolder };
    enum CopyState { Writable, ReadOnly, CopyHeld, AFolder, Hidden, System, SecondName };
    enum LogState { Free, LogHeld };
    struct Case {
        const char* Situation;
        Where Place;
        std::optional<std::string> LogBefore; // nullopt: no log
        DWORD LogAttributes;                  // set on the log before the run
        LogState LogHolder;
        std::optional<std::string> CopyBefore;
        CopyState Copy;
        std::optional<std::string> LogAfter, CopyAfter;
        const char* Reason; // nullptr: replaced
        bool CopyWritten;   // the ending names the copy as written
    } cases[] = {
        {"a plain log", WithFolder, Log, 0, Free, std::nullopt, Writable, Selected, std::nullopt,
         nullptr, true},
        {"an older copy beside it", WithFolder, Log, 0, Free, "older copy", Writable, Selected,
         std::nullopt, nullptr, true},
        {"an empty log", WithFolder, "", 0, Free, std::nullopt, Writable, "", std::nullopt, nullptr,
         true},
        // Y makes no log where there was none: the folder stays as it was but for the copy.
        {"the log is missing", WithFolder, std::nullopt, 0, Free, std::nullopt, Writable,
         std::nullopt, "", "there is no log in that folder", true},
        {"no line for the call sign (a typo)", WithFolder, "W1XYZ W2AAA\r\n", 0, Free, std::nullopt,
         Writable, "W1XYZ W2AAA\r\n", "", "no line holds K1ABC", true},
        {"only its own CQ calls: nothing kept", WithFolder, "CQ K1ABC FN42\n", 0, Free,
         std::nullopt, Writable, "CQ K1ABC FN42\n", "", "no line holds K1ABC", true},
        {"only empty lines: nothing kept", WithFolder, "\r\n\r\n", 0, Free, std::nullopt, Writable,
         "\r\n\r\n", "", "no line holds K1ABC", true},
        {"no folder: nothing is created", NoFolder, std::nullopt, 0, Free, std::nullopt, Writable,
         std::nullopt, std::nullopt, "its folder does not exist", false},
        {"another program holds the log", WithFolder, Log, 0, LogHeld, std::nullopt, Writable, Log,
         "", "another program holds it (close WSJT-X first)", true},
        {"a 0x1A partway: what follows it is never read", WithFolder, Log + LateLines, 0, Free,
         std::nullopt, Writable, Log + LateLines, Selected,
         "an end-of-file mark (Ctrl+Z) stopped the reading before its end", true},
        {"a read-only log", WithFolder, Log, FILE_ATTRIBUTE_READONLY, Free, std::nullopt, Writable,
         Log, Selected, "it is read-only, hidden or a system file", true},
        {"a hidden log", WithFolder, Log, FILE_ATTRIBUTE_HIDDEN, Free, std::nullopt, Writable, Log,
         Selected, "it is read-only, hidden or a system file", true},
        {"a system log", WithFolder, Log, FILE_ATTRIBUTE_SYSTEM, Free, std::nullopt, Writable, Log,
         Selected, "it is read-only, hidden or a system file", true},
        {"the copy is read-only", WithFolder, Log, 0, Free, "older copy", ReadOnly, Log,
         "older copy", "ALL.TMP is read-only", false},
        {"another program holds the copy", WithFolder, Log, 0, Free, "older copy", CopyHeld, Log,
         "older copy", "another program holds ALL.TMP (close it first)", false},
        {"a folder named ALL.TMP", WithFolder, Log, 0, Free, std::nullopt, AFolder, Log,
         std::nullopt, CopyNotOwnReason, false},
        // Windows refuses to overwrite a hidden or system file as a plain one; the copy would
        // pass those attributes on to the log.
        {"the copy is hidden", WithFolder, Log, 0, Free, "older copy", Hidden, Log, "older copy",
         "ALL.TMP is hidden or a system file", false},
        {"the copy is a system file", WithFolder, Log, 0, Free, "older copy", System, Log,
         "older copy", "ALL.TMP is hidden or a system file", false},
        // Emptying it would empty the other file too.
        {"the copy is a second name of another file", WithFolder, Log, 0, Free, "older copy",
         SecondName, Log, "older copy", CopyNotOwnReason, false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Situation);
        std::string leaf = "run" + std::to_string(serial++);
        Text logFolder = PrepareRun(leaf);
        if (c.Place == NoFolder) std::filesystem::remove(PathOf(logFolder));
        Text log = logFolder + "ALL.TXT";
        Text copy = logFolder + "ALL.TMP";
        if (c.LogBefore) WriteFileBytes(log, *c.LogBefore);
        if (c.LogAttributes != 0) {
            ASSERT_TRUE(SetFileAttributesW(Wide(log).c_str(), c.LogAttributes));
        }
        if (c.CopyBefore) WriteFileBytes(copy, *c.CopyBefore);
        if (c.Copy == ReadOnly) {
            MakeReadOnly(copy);
            if (!RefusesWriting(copy)) continue; // Wine as root writes read-only files
        }
        if (c.Copy == AFolder) std::filesystem::create_directory(PathOf(copy));
        if (c.Copy == CopyHeld) Hold(copy);
        if (c.Copy == SecondName) {
            ASSERT_TRUE(
                CreateHardLinkW(Wide(logFolder + "keep.TXT").c_str(), Wide(copy).c_str(), nullptr));
        }
        DWORD copyAttributes = c.Copy == Hidden   ? FILE_ATTRIBUTE_HIDDEN
                               : c.Copy == System ? FILE_ATTRIBUTE_SYSTEM
                                                  : 0;
        if (copyAttributes != 0) {
            ASSERT_TRUE(SetFileAttributesW(Wide(copy).c_str(), copyAttributes));
        }
        if (c.LogHolder == LogHeld) Hold(log);
        Type("K1ABC\rYx");

        FilterRun();

        LetGo();
        EXPECT_EQ(Exists(log) ? std::optional(FileBytes(log)) : std::nullopt, c.LogAfter);
        bool copyIsFile = Exists(copy) && c.Copy != AFolder;
        EXPECT_EQ(copyIsFile ? std::optional(FileBytes(copy)) : std::nullopt, c.CopyAfter);
        if (c.Copy == SecondName) {
            EXPECT_EQ(FileBytes(logFolder + "keep.TXT"), *c.CopyBefore);
        }
        if (c.Place == NoFolder) {
            EXPECT_FALSE(Exists(logFolder)) << "a folder was created";
        }
        EXPECT_EQ(KeyPressesLeft(), c.Reason == nullptr ? 1 : 0);
        if (c.LogAttributes == 0 && Exists(log)) { // a run never leaves a log hidden or system
            DWORD attributes = GetFileAttributesW(Wide(log).c_str());
            EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
        }
        if (c.Reason == nullptr) continue;
        std::vector<std::string> ending = {std::string("ALL.TXT was not replaced: ") + c.Reason,
                                           Asterisks};
        if (!c.LogBefore) ending.push_back("ALL.TXT was not found in " + logFolder);
        ending.push_back((c.CopyWritten ? CopyWrittenRow : CopyNotWrittenRow) + copy);
        ending.push_back("Press Any Key");
        EXPECT_TRUE(EndsWith(ending)) << ScreenText();
    }
}

// The answer N keeps the log: the ending names a log that is not there, and the copy only where
// it was written.
TEST_F(InProcessRun, TheAnswerNNamesAMissingLogAndOnlyACopyThatIsThere) {
    enum Where { WithFolder, NoFolder };
    const struct {
        const char* Situation;
        Where Place;
        bool LogThere;
        bool CopyWritten;
    } cases[] = {
        {"a log", WithFolder, true, true},
        {"no log in the folder: an empty copy", WithFolder, false, true},
        {"no folder: no copy, no folder created", NoFolder, false, false},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Situation);
        Text logFolder = PrepareRun("n" + std::to_string(serial++));
        if (c.Place == NoFolder) std::filesystem::remove(PathOf(logFolder));
        if (c.LogThere) WriteFileBytes(logFolder + "ALL.TXT", Log);
        Type("k1abc\rnx");

        FilterRun();

        EXPECT_EQ(Exists(logFolder), c.Place == WithFolder);
        EXPECT_EQ(Exists(logFolder + "ALL.TMP"), c.CopyWritten);
        std::vector<std::string> ending = {Asterisks};
        if (!c.LogThere) ending.push_back("ALL.TXT was not found in " + logFolder);
        ending.push_back((c.CopyWritten ? CopyWrittenRow : CopyNotWrittenRow) + logFolder +
                         "ALL.TMP");
        ending.push_back("Press Any Key");
        std::vector<std::string> screen = Prompts("k1abc");
        if (c.LogThere) screen = screen + EveningLinesForK1ABC;
        EXPECT_EQ(ScreenRows(), AsRows(screen + ending));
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

// The copy of the demo log holds, for each station in it, exactly the lines that the rule
// selects when each line is put to it on its own. The copy loop passes over the lines without
// the call sign unread: a rule that selects any of those (and a checked build stops the run
// there) fails here.
TEST_F(InProcessRun, TheCopyOfTheDemoLogHoldsEveryLineThatTheRuleSelects) {
    std::ifstream in(CALLTRIM_DEMO_LOG, std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(log.empty()) << CALLTRIM_DEMO_LOG;
    std::vector<std::string> lines;
    for (size_t at = 0, end; at < log.size(); at = end + 2) {
        end = log.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "the demo log ends its lines with CR LF";
        lines.push_back(log.substr(at, end - at));
    }
    for (const char* callSign : {"K1ABC", "DL1QRS", "G4JKL", "JA1XYZ", "N5QT", "KD2ZQX"}) {
        SCOPED_TRACE(callSign);
        SelectionRule rule = SelectionRuleFor(callSign);
        std::string selected;
        for (const std::string& line : lines)
            if (IsLineSelected(line, rule)) selected += line + "\r\n";
        Text logFolder = PrepareRun(std::string("demo-") + callSign);
        WriteFileBytes(logFolder + "ALL.TXT", log);
        Type(std::string(callSign) + "\rnx");

        FilterRun();

        EXPECT_NE(selected, "");
        EXPECT_EQ(FileBytes(logFolder + "ALL.TMP"), selected);
    }
}

// A folder name that leaves no room for the file names is named as such, not as a missing log,
// and no copy is claimed; one that leaves just room for them is not.
TEST_F(InProcessRun, AFolderNameTooLongForTheFileNamesIsNamedAsSuch) {
    // LOCALAPPDATA in the temporary folder for a log folder of `length` characters, its last
    // separator included: WSJT-X and the two separators that the run puts after it.
    auto LocalAppDataForFolderOf = [&](size_t length) {
        const size_t around = Name("").size() + std::string("/WSJT-X/").size();
        return Name(std::string(length - around, 'x'));
    };
    PrepareRun("short");
    Text fits = LocalAppDataForFolderOf(LogFolderNameCapacity);
    ASSERT_TRUE(SetEnvironmentVariableW(Wide("LOCALAPPDATA").c_str(), Wide(fits).c_str()));
    Type("k1abc\ryx");
    FilterRun();
    EXPECT_EQ(LogFolder.size(), LogFolderNameCapacity);
    EXPECT_EQ(ScreenText().find("too long"), std::string::npos) << ScreenText();

    PrepareRun("short");
    Text localAppData = LocalAppDataForFolderOf(LogFolderNameCapacity + 1);
    ASSERT_TRUE(SetEnvironmentVariableW(Wide("LOCALAPPDATA").c_str(), Wide(localAppData).c_str()));
    Type("k1abc\ryx");

    FilterRun();

    EXPECT_EQ(LogFolder.size(), LogFolderNameCapacity + 1);
    EXPECT_TRUE(EndsWith({"ALL.TXT was not replaced: the folder's name is too long", Asterisks,
                          "The folder's name is too long for ALL.TXT: " + LogFolder,
                          CopyNotWrittenRow + LogFolder + "ALL.TMP", "Press Any Key"}))
        << ScreenText();
    EXPECT_EQ(KeyPressesLeft(), 0);
}

// The answer N tells too when the log was not read to its end: the copy then holds only the
// lines read, and one line before the asterisks says so, and why.
TEST_F(InProcessRun, TheAnswerNSaysWhenTheLogWasNotReadToItsEnd) {
    const std::string LateLine = "231027_102000  14.074 Rx FT8 -08 0.1 1234 K1ABC W3QQ\r\n";
    enum Make { PlainLog, HeldLog, MarkMidway, FolderAsLog };
    const struct {
        const char* Situation;
        Make What;
        const char* Lead; // nullptr: no line before the asterisks
        std::string Copy;
    } cases[] = {
        {"a log read to its end", PlainLog, nullptr, Selected},
        {"another program holds the log", HeldLog,
         "ALL.TXT could not be read: another program holds it (close WSJT-X first)", ""},
        {"a 0x1A byte midway", MarkMidway,
         "ALL.TXT was read only in part: an end-of-file mark (Ctrl+Z) stopped the reading "
         "before its end",
         Selected},
        {"a folder named ALL.TXT", FolderAsLog,
         "ALL.TXT could not be read: it is a folder, not a file", ""},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Situation);
        Text logFolder = PrepareRun("partly" + std::to_string(serial++));
        Text log = logFolder + "ALL.TXT";
        if (c.What == FolderAsLog) std::filesystem::create_directory(PathOf(log));
        if (c.What == MarkMidway) WriteFileBytes(log, Log + "\x1A" + LateLine);
        if (c.What == PlainLog || c.What == HeldLog) WriteFileBytes(log, Log);
        if (c.What == HeldLog) Hold(log);
        Type("k1abc\rnx");

        FilterRun();

        LetGo();
        EXPECT_EQ(FileBytes(logFolder + "ALL.TMP"), c.Copy);
        std::vector<std::string> ending;
        if (c.Lead != nullptr) ending.push_back(c.Lead);
        ending.insert(ending.end(),
                      {Asterisks, CopyWrittenRow + logFolder + "ALL.TMP", "Press Any Key"});
        EXPECT_TRUE(EndsWith(ending)) << ScreenText();
        // The row above the ending is the question or a copied line: one line tells of the log.
        std::vector<std::string> rows = ScreenRows();
        size_t endingRows = AsRows(ending).size();
        ASSERT_GT(rows.size(), endingRows);
        EXPECT_NE(rows[rows.size() - endingRows - 1].rfind("ALL.TXT", 0), 0u) << ScreenText();
    }
}
