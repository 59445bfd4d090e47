// Whole runs of the built program in a pseudo-terminal: the operator's keys go in, the screen
// is read back cell by cell, and the log folder is checked byte for byte afterwards.
#include "program_target.h"
#include "pty_session.h"
#include "terminal_run.h"
#include "whole_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// Runs whose checks hold for the native program only; each says why.
class NativeTerminalRun : public TerminalRun {};

// =============================================================================================
// The two endings
// =============================================================================================

TEST_P(TerminalRun, AnswerNKeepsTheLogAndSaysWhereTheCopyIs) {
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    ProgramRun run = Run();
    // The terminal still shows the shell's line and was left in bold blue on white.
    run.ShownBefore = "w2xyz@shack:~$ calltrim\r\n\x1b[1;34;47m";
    PtySession session;
    ASSERT_TRUE(session.Start(run)) << session.Error();

    ASSERT_TRUE(session.WaitUntil([&] {
        return session.Row(0) + " " == CallSignPrompt &&
               session.CursorColumn() == static_cast<int>(CallSignPrompt.size());
    })) << "the cursor waits behind the prompt's blank\n"
        << session.Dump();
    TypeCallSign(session, "k1abc", "k1abc");
    session.Type("n");
    ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();

    ExpectRows(session.Rows(), ScreenOf("k1abc", EveningLinesForK1ABC, true));
    EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLog));
    EXPECT_EQ(ReadFile("ALL.TMP"), WithCrLf(EveningLinesForK1ABC));
    EXPECT_TRUE(session.WaitUntil([&] {
        return session.CursorRow() == 10 && session.CursorColumn() == 0;
    })) << "the cursor waits below \"Press Any Key\", seen at "
        << session.CursorRow() << "," << session.CursorColumn();
    // Light grey on black, not bold, for text and for the cleared cells around it. Only the
    // native program draws every cell's colours on the terminal: Wine's console takes light grey
    // on black to be the terminal's default colours and never sends them, so the colours that
    // the shell left behind stay.
    if (!OnWine()) {
        for (auto [row, column] : {std::pair{0, 0}, std::pair{2, 0}, std::pair{2, 70}}) {
            EXPECT_EQ(session.ForegroundAt(row, column), "ansi7") << row << "," << column;
            EXPECT_EQ(session.BackgroundAt(row, column), "ansi0") << row << "," << column;
            EXPECT_FALSE(session.BoldAt(row, column)) << row << "," << column;
        }
        EXPECT_EQ(session.BackgroundAt(23, 0), "ansi0");
        // Paths as the system writes them: one pasted into a shell names the copy.
        EXPECT_EQ(session.Dump().find('\\'), std::string::npos) << session.Dump();
    }

    EXPECT_FALSE(session.Exited()) << "the run waits for a key after \"Press Any Key\"";
    session.Type("x");
    EXPECT_EQ(session.WaitForExit(), 0);
    ExpectRows(session.Rows(), ScreenOf("k1abc", EveningLinesForK1ABC, true));
    ExpectTerminalGivenBack(session);
}

// The rows as a console `columns` wide shows them: a row longer than the console goes on in the
// rows below, and one that fills its last cell is followed by a blank row, as the line end comes
// after the cursor has already wrapped.
std::vector<std::string> AsShownIn(int columns, const std::vector<std::string>& rows) {
    const size_t width = static_cast<size_t>(columns);
    std::vector<std::string> shown;
    for (const std::string& row : rows) {
        for (size_t start = 0; start < row.size(); start += width)
            shown.push_back(row.substr(start, width));
        if (row.size() % width == 0) shown.push_back("");
    }
    return shown;
}

// The ending in the consoles that operators have, Windows' 80x25 and Windows Terminal's 120x30,
// and in wider ones: the row of asterisks takes one row, directly followed by the copy's row,
// which goes on in the row below where it is longer than the console is wide.
TEST_P(TerminalRun, TheEndingFitsTheConsoleSizesOperatorsHave) {
    const struct {
        int rows;
        int columns;
    } sizes[] = {{25, NarrowestConsoleColumns}, {30, 120}, {24, 100}, {24, 132}};
    for (auto [rows, columns] : sizes) {
        SCOPED_TRACE(std::to_string(columns) + "x" + std::to_string(rows));
        WriteLogAlone(WithCrLf(EveningLog));
        PtySession session;
        ASSERT_TRUE(session.Start(Run(rows, columns))) << session.Error();
        TypeCallSign(session, "k1abc", "k1abc");
        session.Type("n");
        ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
        std::vector<std::string> screen = session.Rows();
        ExpectRows(screen, AsShownIn(columns, ScreenOf("k1abc", EveningLinesForK1ABC, true)));
        auto asterisks = std::find(screen.begin(), screen.end(), Asterisks);
        ASSERT_NE(asterisks, screen.end()) << session.Dump();
        ASSERT_NE(asterisks + 1, screen.end());
        EXPECT_EQ(asterisks[1].rfind(CopyMessage, 0), 0u) << "the copy's row follows the asterisks";
        session.Type("x");
        EXPECT_EQ(session.WaitForExit(), 0);
    }
}

// The answer Y replaces the log by the copy and ends the run at once. A log written with LF
// alone is read line by line, and after Y it is still an LF log.
TEST_P(TerminalRun, AnswerYReplacesTheLogByTheCopyAndEndsAtOnce) {
    for (auto withEnds : {WithCrLf, WithLf}) {
        SCOPED_TRACE(withEnds == WithLf ? "an LF log" : "a CR LF log");
        WriteFile("ALL.TXT", withEnds(EveningLog));
        PtySession session;
        ASSERT_TRUE(session.Start(Run())) << session.Error();

        TypeCallSign(session, "k1abc", "k1abc");
        session.Type("y");
        EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();

        EXPECT_EQ(ReadFile("ALL.TXT"), withEnds(EveningLinesForK1ABC));
        EXPECT_EQ(ReadFile("ALL.TMP"), "(no file)");
        ExpectRows(session.Rows(), ScreenOf("k1abc", EveningLinesForK1ABC, false));
        ExpectTerminalGivenBack(session);
    }
}

// A call sign that is in no line of the log (one wrong letter) and Y: the log stays whole, the
// empty copy beside it, and the ending says where the copy is.
TEST_P(TerminalRun, AnswerYWithACallSignInNoLineKeepsTheLog) {
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    PtySession session;
    ASSERT_TRUE(session.Start(Run())) << session.Error();

    TypeCallSign(session, "k1abx", "k1abx");
    session.Type("y");
    ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
    ExpectRows(session.Rows(), ScreenOf("k1abx", {}, true, "no line holds K1ABX"));
    EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLog));
    EXPECT_EQ(ReadFile("ALL.TMP"), "");

    session.Type("x");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLog));
}

// Without LOCALAPPDATA the native program looks where WSJT-X keeps its log on Linux: in
// $XDG_DATA_HOME, or else in ~/.local/share.
TEST_P(NativeTerminalRun, WithoutLocalAppDataTheLogIsFoundInThePerUserDataFolder) {
    const struct {
        const char* situation;
        bool dataHome; // XDG_DATA_HOME set to a folder of its own
        char answer;
    } cases[] = {
        {"~/.local/share, N", false, 'n'},
        {"~/.local/share, Y", false, 'y'},
        {"XDG_DATA_HOME, N", true, 'n'},
        {"XDG_DATA_HOME, Y", true, 'y'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        const fs::path home = scratch_ / "home";
        const fs::path dataFolder = c.dataHome ? scratch_ / "data" : home / ".local" / "share";
        fs::remove_all(home);
        fs::remove_all(scratch_ / "data");
        ASSERT_TRUE(fs::create_directories(dataFolder / "WSJT-X"));
        const fs::path log = dataFolder / "WSJT-X" / "ALL.TXT";
        const fs::path copy = dataFolder / "WSJT-X" / "ALL.TMP";
        std::ofstream(log, std::ios::binary) << WithLf(EveningLog);
        ProgramRun run = Run();
        run.Environment = RunEnvironment(std::nullopt);
        std::erase_if(run.Environment, [](const std::string& variable) {
            return variable.starts_with("HOME=") || variable.starts_with("XDG_DATA_HOME=");
        });
        run.Environment.push_back("HOME=" + home.string());
        if (c.dataHome) run.Environment.push_back("XDG_DATA_HOME=" + dataFolder.string());
        PtySession session;
        ASSERT_TRUE(session.Start(run)) << session.Error();

        TypeCallSign(session, "k1abc", "k1abc");
        session.Type(std::string(1, c.answer));
        if (c.answer == 'n') {
            ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
            EXPECT_TRUE(session.WaitForText(dataFolder.string() + "/WSJT-X/ALL.TMP"))
                << session.Dump();
            session.Type("x");
        }
        EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();
        std::ifstream logIn(log, std::ios::binary), copyIn(copy, std::ios::binary);
        std::string logAfter(std::istreambuf_iterator<char>(logIn), {});
        EXPECT_EQ(logAfter, WithLf(c.answer == 'y' ? EveningLinesForK1ABC : EveningLog));
        EXPECT_EQ(fs::exists(copy), c.answer == 'n');
    }
}

// =============================================================================================
// Keys
// =============================================================================================

TEST_P(TerminalRun, KeysTypedBeforeTheProgramStartsAreTakenInOrder) {
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    ProgramRun run = Run();
    // The call sign, Enter, the answer and the key for "Press Any Key", all typed while the
    // terminal is still in its line mode (which echoes them and, natively, turns Enter into LF).
    run.TypedAhead = "k1abc\rnx";
    PtySession session;
    ASSERT_TRUE(session.Start(run)) << session.Error();

    EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();
    ExpectRows(session.Rows(), ScreenOf("k1abc", EveningLinesForK1ABC, true));
    EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLog));
    EXPECT_EQ(ReadFile("ALL.TMP"), WithCrLf(EveningLinesForK1ABC));
    ExpectTerminalGivenBack(session);
}

// Natively Ctrl+C is a key press (the program turns the terminal's signal keys off) which the
// call-sign entry ignores. Under Wine the terminal's signal keys stay on: Ctrl+C raises a
// control event, which the program's handler ignores. Either way the run goes on as before.
TEST_P(TerminalRun, CtrlCAtThePromptNeitherEndsTheRunNorChangesTheCallSign) {
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    PtySession session;
    ASSERT_TRUE(session.Start(Run())) << session.Error();

    // Each key only once the one before is shown: a signal key makes the terminal drop the keys
    // that the program has not read yet, and the output that the harness has not read yet.
    // Wine's console draws a key as the letter, a backspace and a move to the right in separate
    // writes, so the letter alone on the screen is not enough: the cursor must be behind it too,
    // or the dropped move leaves the next letter over the last one.
    ASSERT_NO_FATAL_FAILURE(WaitForPrompt(session));
    session.Type("k1");
    ASSERT_TRUE(session.WaitUntil([&] {
        return session.Row(0) == CallSignPrompt + "k1" && session.CursorVisible() &&
               session.CursorColumn() == static_cast<int>(CallSignPrompt.size() + 2);
    })) << session.Dump();
    session.Type("\x03");
    session.Type("abc");
    ASSERT_TRUE(session.WaitForRow(0, CallSignPrompt + "k1abc")) << session.Dump();
    session.Type("\r");
    ASSERT_TRUE(session.WaitForRow(1, ReplaceQuestion)) << session.Dump();
    session.Type("n");
    ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
    ExpectRows(session.Rows(), ScreenOf("k1abc", EveningLinesForK1ABC, true));
    EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLog));
    EXPECT_EQ(ReadFile("ALL.TMP"), WithCrLf(EveningLinesForK1ABC));

    session.Type("x");
    EXPECT_EQ(session.WaitForExit(), 0);
    ExpectTerminalGivenBack(session);
}

// Natively only: Wine 8's console never hands Ctrl+C on as a key press. With the terminal's
// signal keys on it raises a control event (see above); with them off, its terminal reader
// stops at the byte 3 and drops it together with the keys read in the same batch.
TEST_P(NativeTerminalRun, CtrlCIsAKeyPressThatAnswersNoAndEndsPressAnyKey) {
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    PtySession session;
    ASSERT_TRUE(session.Start(Run())) << session.Error();

    TypeCallSign(session,
                 "k1\x03"
                 "abc",
                 "k1abc");
    session.Type("\x03");
    ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
    ExpectRows(session.Rows(), ScreenOf("k1abc", EveningLinesForK1ABC, true));
    EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLog));
    EXPECT_EQ(ReadFile("ALL.TMP"), WithCrLf(EveningLinesForK1ABC));

    session.Type("\x03");
    EXPECT_EQ(session.WaitForExit(), 0) << "Ctrl+C is the key that ends \"Press Any Key\"";
    ExpectTerminalGivenBack(session);
}

// =============================================================================================
// Screen
// =============================================================================================

TEST_P(TerminalRun, MoreLinesThanRowsScrollTheScreenAndAllReachTheCopy) {
    std::vector<std::string> log;
    std::vector<std::string> forW2XYZ;
    for (int minute = 0; minute < 30; ++minute) {
        std::ostringstream reply, other;
        reply << "241204_19" << (minute < 10 ? "0" : "") << minute << "15    7.074 Rx FT8    -"
              << 10 + minute % 9 << "  0.1 " << 800 + 17 * minute << " W2XYZ K" << minute % 10
              << "QRP -" << 10 + minute % 7;
        other << "241204_19" << (minute < 10 ? "0" : "") << minute
              << "30    7.074 Rx FT8    -20  0.4 2210 CQ EA8" << char('A' + minute % 26)
              << "B IL18";
        log.push_back(reply.str());
        log.push_back(other.str());
        forW2XYZ.push_back(reply.str());
    }
    WriteFile("ALL.TXT", WithCrLf(log));
    PtySession session;
    ASSERT_TRUE(session.Start(Run(10, 132))) << session.Error();

    TypeCallSign(session, "W2XYZ", "W2XYZ");
    session.Type("n");
    ASSERT_TRUE(session.WaitForRow(8, "Press Any Key")) << session.Dump();

    // The screen shows the end of the run, with the cursor on the empty row below it.
    const std::vector<std::string> expected = ScreenOf("W2XYZ", forW2XYZ, true);
    const std::vector<std::string> lastRows(expected.end() - 9, expected.end());
    ExpectRows(session.Rows(), lastRows);
    EXPECT_TRUE(session.WaitUntil([&] { return session.CursorRow() == 9; })) << session.CursorRow();
    EXPECT_EQ(ReadFile("ALL.TMP"), WithCrLf(forW2XYZ));
    // Natively, what scrolled off the top went to the terminal's scrollback, in order. Wine's
    // console redraws the scrolled rows in place, so its terminal keeps no scrollback.
    if (!OnWine()) {
        std::vector<std::string> transcript = session.Scrollback();
        std::vector<std::string> screen = session.Rows();
        transcript.insert(transcript.end(), screen.begin(), screen.end());
        EXPECT_EQ(WithoutEmptyEnds(transcript), expected) << Joined(transcript);
    }

    session.Type(" ");
    EXPECT_EQ(session.WaitForExit(), 0);
    EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(log));
    ExpectTerminalGivenBack(session);
}

// Control bytes of a log line go into the console's cells as the glyphs a console window shows
// for them, so that whatever shows the cells (the stand-in's renderer, or Wine's console drawing
// them on the terminal) shows text: no sequence in the line clears the screen, colours text,
// sets the title or switches screens.
TEST_P(TerminalRun, ControlBytesInALogLineAreShownAsGlyphsAndNeverActOnTheTerminal) {
    const std::string head = "241203_184700    14.074 Rx FT8    -10  0.1 1234 W2XYZ K1ABC";
    const std::string line =
        head + "\tR-10\x1b[2J\x1b[31mred\x1b]0;owned\x07\x1b[?1049h\x08\x7f end";
    WriteFile("ALL.TXT", WithCrLf({EveningLog[0], line}));
    PtySession session;
    ASSERT_TRUE(session.Start(Run())) << session.Error();

    TypeCallSign(session, "k1abc", "k1abc");
    session.Type("n");
    ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();

    EXPECT_EQ(session.Row(0), CallSignPrompt + "k1abc") << "nothing cleared the screen";
    EXPECT_EQ(session.Row(2),
              head + "\u25CBR-10\u2190[2J\u2190[31mred\u2190]0;owned\u2022\u2190[?1049h"
                     "\u25D8\u2302 end")
        << session.Dump();
    EXPECT_EQ(session.Row(3), Asterisks);
    EXPECT_EQ(ReadFile("ALL.TMP"), WithCrLf({line}));

    session.Type("x");
    EXPECT_EQ(session.WaitForExit(), 0);
    ExpectTerminalGivenBack(session);
}

TEST_P(TerminalRun, RedirectedStandardOutputStaysEmptyWhileTheScreenShowsTheRun) {
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    const fs::path output = scratch_ / "output.txt";
    ProgramRun run = Run();
    run.StandardOutputFile = output.string();
    PtySession session;
    ASSERT_TRUE(session.Start(run)) << session.Error();
    ASSERT_NO_FATAL_FAILURE(AnswerNForK1ABC(session));
    EXPECT_EQ(fs::file_size(output), 0u);
    EXPECT_EQ(ReadFile("ALL.TMP"), WithCrLf(EveningLinesForK1ABC));
    ExpectTerminalGivenBack(session);
}

// =============================================================================================
// When the log must not be replaced, or nothing can be asked
// =============================================================================================

TEST_P(TerminalRun, AnswerYWithAReadOnlyCopyInTheWayKeepsTheLogAndSaysNoCopyWasWritten) {
    const std::string oldCopy =
        "241201_000000    14.074 Rx FT8    -10  0.1 1234 K1ABC W2XYZ 73\r\n";
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    WriteFile("ALL.TMP", oldCopy);
    fs::permissions(PathOf("ALL.TMP"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    if (OnWine() && geteuid() == 0) {
        GTEST_SKIP() << "Wine lets root write to a file without write permission, so no "
                        "read-only copy can be put in the way";
    }
    ExpectYKeepsTheLogWithoutACopy("ALL.TMP is read-only");
    EXPECT_EQ(ReadFile("ALL.TMP"), oldCopy);
}

// No WSJT-X folder (WSJT-X never ran, or LOCALAPPDATA names another folder): the ending names
// the folder in which ALL.TXT was not found and claims no copy, and no folder is created.
TEST_P(TerminalRun, NoLogFolderIsNamedAndNoneIsCreated) {
    fs::remove_all(LogFolder());
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        PtySession session;
        ASSERT_TRUE(session.Start(Run())) << session.Error();
        TypeCallSign(session, "k1abc", "k1abc");
        session.Type(answer);
        ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
        std::vector<std::string> expected = {CallSignPrompt + "k1abc", ReplaceQuestion};
        if (answer[0] == 'y')
            expected.push_back("ALL.TXT was not replaced: its folder does not exist");
        expected.insert(expected.end(),
                        {Asterisks, "ALL.TXT was not found in " + target_.FolderShown,
                         NoCopyMessage + CopyNameShown(), "Press Any Key"});
        ExpectRows(session.Rows(), expected);
        session.Type("x");
        EXPECT_EQ(session.WaitForExit(), 0);
        EXPECT_FALSE(fs::exists(LogFolder())) << "a folder was created";
    }
}

// A folder named ALL.TMP is no copy: Y keeps the log, says why, and names no copy.
TEST_P(TerminalRun, AFolderInTheCopysPlaceKeepsTheLogAndNoCopyIsClaimed) {
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    ASSERT_TRUE(fs::create_directory(PathOf("ALL.TMP")));
    ExpectYKeepsTheLogWithoutACopy(
        "ALL.TMP is not a file of its own (a folder, a link, a device or a second name of a "
        "file)");
    EXPECT_TRUE(fs::is_directory(PathOf("ALL.TMP")));
}

// Another program (a virus scanner, a backup tool, WSJT-X) opens the log the moment the
// program has read and closed it, and holds it for 150 ms, while the program is about to put
// the copy in its place. The log is replaced once the holder lets go, or kept whole; the folder
// is never without it.
TEST_P(TerminalRun, AnswerYWhileAnotherProgramHoldsTheLogForAMomentNeverLosesIt) {
    std::vector<std::string> log;
    while (log.size() < 800)
        log.insert(log.end(), EveningLog.begin(), EveningLog.end());
    std::vector<std::string> selected;
    for (size_t i = 0; i < log.size(); i += EveningLog.size())
        selected.insert(selected.end(), EveningLinesForK1ABC.begin(), EveningLinesForK1ABC.end());
    WriteFile("ALL.TXT", WithCrLf(log));
    const std::string folderShown = target_.FolderShown;
    pid_t holder = StartWithoutTerminal(ToolRunOn(
        GetParam(), "hold_after_close",
        {folderShown + "ALL.TXT", folderShown + "ALL.TMP", "150", folderShown + "holder.ready"}));
    ASSERT_GT(holder, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(PathOf("holder.ready")) && std::chrono::steady_clock::now() < deadline)
        usleep(10000);
    ASSERT_TRUE(fs::exists(PathOf("holder.ready"))) << "the holder did not start";

    PtySession session;
    ASSERT_TRUE(session.Start(Run())) << session.Error();
    TypeCallSign(session, "k1abc", "k1abc");
    session.Type("y");
    // The screen is read all along, so that the program never waits for the terminal.
    std::optional<int> held;
    bool kept = false; // the run then waits for a key
    bool ended = session.WaitUntil(
        [&] {
            int status = 0;
            if (!held && waitpid(holder, &status, WNOHANG) == holder)
                held = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            kept = session.Dump().find("Press Any Key") != std::string::npos;
            return held && (kept || session.Exited());
        },
        std::chrono::seconds(60));
    if (!held) {
        kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
    }
    ASSERT_TRUE(ended) << session.Dump();
    if (kept) session.Type("x");
    EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();

    std::string after = ReadFile("ALL.TXT");
    EXPECT_TRUE(after == WithCrLf(selected) || after == WithCrLf(log))
        << "the log is " << (after == "(no file)" ? "gone" : "neither the log nor the copy");
    // A holder that had the log for 150 ms is waited out: the log is replaced.
    if (held == 0) {
        EXPECT_EQ(after, WithCrLf(selected));
    }
    std::printf("the holder %s the log\n", held == 0 ? "held" : "never had");
}

// Started with no console or terminal at all (a new session, standard input from /dev/null, as a
// job of cron or of a service manager is): no key can be read. The program says so in one line
// on standard error where that takes it, writes nothing else, ends with 255 and touches no file.
TEST_P(TerminalRun, WithoutAnyTerminalTheProgramSaysSoEndsWith255AndTouchesNoFile) {
    const std::string line = std::string("calltrim: no console or terminal to read the keys from") +
                             (OnWine() ? "\r\n" : "\n");
    const fs::path output = scratch_ / "output.txt";
    const fs::path errors = scratch_ / "errors.txt";
    const struct {
        const char* what;
        std::string errorsTo; // empty: /dev/null
        std::vector<std::string> arguments;
    } cases[] = {
        {"standard output and error to files", errors.string(), {}},
        {"with the instance's name", errors.string(), {"-r", "IC7300"}},
        {"standard error takes nothing", "/dev/full", {}},
        {"everything on /dev/null", "", {}},
    };
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(errors, ignored);
        ProgramRun run = Run();
        run.Arguments.insert(run.Arguments.end(), c.arguments.begin(), c.arguments.end());
        run.StandardOutputFile = output.string();
        run.StandardErrorFile = c.errorsTo;
        EXPECT_EQ(RunWithoutTerminal(run), 255);
        EXPECT_EQ(FileBytesAt(output), "");
        EXPECT_EQ(FileBytesAt(errors), c.errorsTo == errors.string() ? line : "(no file)");
        EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLog));
        EXPECT_EQ(ReadFile("ALL.TMP"), "(no file)");
        EXPECT_FALSE(fs::exists(target_.LocalAppData / "WSJT-X - IC7300"));
    }
}

// =============================================================================================
// The console title
// =============================================================================================

// While the log is read the title says how far the run is; however the run ends, the title the
// terminal had before is back. The native program pushes the terminal's title before its first
// title and pops it on the way out. Wine's console knows nothing of the terminal's title: it
// reports an empty console title at the start, and sends that (an empty title) when the
// program puts it back, so under Wine the check is that no progress title is left.
TEST_P(TerminalRun, EveryWayOutOfTheRunPutsTheTerminalsTitleBack) {
    const std::string ShellTitle = "w2xyz@shack: ~";
    const std::string LastFigures = "calltrim: 100% of ALL.TXT read, 5 lines kept";
    const struct {
        const char* way;
        std::string log;
        const char* answer;
        int signal;          // sent at "Press Any Key", when not 0
        const char* lastKey; // typed at "Press Any Key", when not null
        int exitCode;
        bool nativeOnly; // Wine turns no signal into a console event
    } cases[] = {
        {"answer N, then a key", WithCrLf(EveningLog), "n", 0, "x", 0, false},
        {"answer Y", WithCrLf(EveningLog), "y", 0, nullptr, 0, false},
        {"answer Y, but bytes after a 0x1A keep the log", WithCrLf(EveningLog) + "\x1a" + "more",
         "y", 0, "x", 0, false},
        {"Ctrl+Break at Press Any Key, then a key", WithCrLf(EveningLog), "n", SIGQUIT, "x", 0,
         true},
        {"the terminal closed at Press Any Key", WithCrLf(EveningLog), "n", SIGHUP, nullptr, 255,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        if (c.nativeOnly && OnWine()) continue;
        WriteLogAlone(c.log);
        ProgramRun run = Run();
        run.ShownBefore = "\x1b]0;" + ShellTitle + "\x07";
        PtySession session;
        ASSERT_TRUE(session.Start(run)) << session.Error();
        ASSERT_EQ(session.Title(), ShellTitle);
        TypeCallSign(session, "k1abc", "k1abc");
        session.Type(c.answer);
        if (c.lastKey != nullptr || c.signal != 0) {
            ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
            // The title keeps the last figures while the run waits for the key.
            EXPECT_TRUE(session.WaitUntil([&] {
                return session.Title().rfind("calltrim: ", 0) == 0 &&
                       session.Title().find(" 5 lines kept") != std::string::npos;
            })) << session.Title();
            if (c.signal != 0) kill(session.Pid(), c.signal);
            if (c.lastKey != nullptr) session.Type(c.lastKey);
        }
        EXPECT_EQ(session.WaitForExit(), c.exitCode) << session.Dump();
        // Natively the terminal is brought up to date at most once a frame interval while the
        // program works: a run that ends at once after the answer Y may be over before its
        // progress title was ever drawn. A run that then waits for a key shows it.
        bool waitedForKey = c.lastKey != nullptr || c.signal != 0;
        const std::vector<std::string>& titles = session.TitlesSet();
        if (waitedForKey || OnWine()) {
            EXPECT_NE(
                std::find_if(titles.begin(), titles.end(),
                             [](const std::string& t) { return t.rfind("calltrim: ", 0) == 0; }),
                titles.end())
                << "no progress title was shown";
            if (c.log == WithCrLf(EveningLog)) {
                EXPECT_NE(std::find(titles.begin(), titles.end(), LastFigures), titles.end());
            }
        }
        if (OnWine()) {
            EXPECT_EQ(session.Title().rfind("calltrim: ", 0), std::string::npos) << session.Title();
        } else {
            EXPECT_EQ(session.Title(), ShellTitle);
            EXPECT_EQ(session.TitlePushes(), session.TitlePops());
            EXPECT_LE(session.TitlePushes(), 1);
            if (waitedForKey) {
                EXPECT_EQ(session.TitlePushes(), 1);
            }
        }
    }
}

// Natively only (Wine turns no signal into a console event). A shut-down or close event ends
// the run on the control-event thread while the program's thread pours lines onto the screen
// and the terminal's window changes size under it: the final frame is drawn from whole console
// calls only (under the thread sanitizer a race ends the program with its own exit code), the
// terminal gets its settings and its cursor back, and the log the operator answered Y for is
// left as it was, since the run never reached its end.
TEST_P(NativeTerminalRun, ShutDownOrCloseWhileLinesPourInAndTheWindowResizesGivesTheTerminalBack) {
    // Far more lines than the run can pour out while the window changes size, also where frames
    // take in many lines at once and the program is slowed down by a sanitizer.
    std::string log;
    for (int line = 0; line < 240000; ++line) {
        std::ostringstream text;
        text << "241205_" << 100000 + line % 86400 << "    14.074 Rx FT8    -1" << line % 10
             << "  0.1 " << 200 + line % 2800 << " W2XYZ K" << line % 10 << "ABC R-1" << line % 9
             << " a long free-text message so the line fills more of the row "
             << std::string(static_cast<size_t>(line % 40), '.') << "\r\n";
        log += text.str();
    }
    const struct {
        const char* event;
        int signal;
    } cases[] = {
        {"shut-down (SIGTERM)", SIGTERM},
        {"close (SIGHUP)", SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        WriteLogAlone(log);
        PtySession session;
        ASSERT_TRUE(session.Start(Run(24, 132))) << session.Error();
        TypeCallSign(session, "W2XYZ", "W2XYZ");
        session.Type("y");
        // Read piece by piece: the lines come only as fast as the terminal takes them, so the
        // run stays far from its end while the window changes size again and again.
        while (session.Scrollback().size() <= 100)
            ASSERT_TRUE(session.ReadMoreOutput()) << session.Dump();
        for (int change = 0; change < 12; ++change) {
            bool tall = change % 2 == 0;
            session.Resize(tall ? 40 : 20, tall ? 100 : 140);
            for (int piece = 0; piece < 4; ++piece)
                ASSERT_TRUE(session.ReadMoreOutput()) << session.Dump();
        }
        ASSERT_FALSE(session.Exited()) << session.Dump();
        kill(session.Pid(), c.signal);
        EXPECT_EQ(session.WaitForExit(), 255) << session.Dump();
        EXPECT_EQ(session.Output().find("ThreadSanitizer"), std::string::npos)
            << session.Output().substr(session.Output().find("ThreadSanitizer"), 4000);
        EXPECT_TRUE(ReadFile("ALL.TXT") == log) << "ALL.TXT changed";
        ExpectTerminalGivenBack(session);
    }
}

// Natively only (Wine turns no signal into a console event). While the terminal reads nothing (a
// frozen window, a stalled remote session) and kept lines are waiting to go out, the program's
// write to the terminal blocks. A shut-down, a close or any other signal that ends a process
// still ends it within about a second (its own bound is 0.75 s: half a second for the console,
// a quarter for the terminal to take the last bytes), with the exit code or signal it always
// has, the terminal's settings given back, and the log, answered Y for, as it was.
TEST_P(NativeTerminalRun, ASignalEndsTheRunAtOnceWhileTheTerminalReadsNothing) {
    std::string log;
    for (int line = 0; line < 60000; ++line) {
        log += "241205_" + std::to_string(100000 + line % 86400) +
               "    14.074 Rx FT8    -12  0.1 1234 W2XYZ K1ABC R-07 a message to fill the row\r\n";
    }
    const struct {
        const char* signal;
        int number;
        int exitCode;
    } cases[] = {
        {"SIGTERM", SIGTERM, 255},
        {"SIGHUP", SIGHUP, 255},
        {"SIGUSR1", SIGUSR1, 128 + SIGUSR1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        WriteLogAlone(log);
        PtySession session;
        ASSERT_TRUE(session.Start(Run(24, 132))) << session.Error();
        TypeCallSign(session, "W2XYZ", "W2XYZ");
        session.Type("y");
        ASSERT_TRUE(session.WaitUntilOutputStalls()) << session.Dump();
        ASSERT_FALSE(session.Exited());

        kill(session.Pid(), c.number);
        EXPECT_EQ(session.WaitForExitWithoutReading(std::chrono::seconds(2)), c.exitCode);
        if (!session.Exited()) kill(session.Pid(), SIGKILL);
        EXPECT_TRUE(ReadFile("ALL.TXT") == log) << "ALL.TXT changed";
        EXPECT_TRUE(SameTerminalSettings(session.StartSettings(), session.CurrentSettings()))
            << "before: " << DescribeTerminalSettings(session.StartSettings())
            << "\nafter:  " << DescribeTerminalSettings(session.CurrentSettings());
    }
}

// The run started through the shell, which first runs `setUp` (a limit, a redirection) and then
// replaces itself by the program, so that the program keeps the shell's process.
ProgramRun ThroughShell(ProgramRun run, const std::string& setUp) {
    std::vector<std::string> arguments = {"-c", setUp + "; exec \"$0\" \"$@\"", run.Program};
    arguments.insert(arguments.end(), run.Arguments.begin(), run.Arguments.end());
    run.Program = "/bin/sh";
    run.Arguments = arguments;
    return run;
}

// Natively only (Wine turns none of these signals into anything the program sees). Every signal
// whose default action ends a process first gives the terminal back (its settings, the cursor,
// the title it had), then ends the process as that signal does, so that the shell sees the
// signal. The log stays as it was. A signal the program raises itself by writing past the file
// size limit (ulimit -f) while it flushes the copy does the same.
TEST_P(NativeTerminalRun, EverySignalThatEndsTheProcessGivesTheTerminalBackFirst) {
    const std::string ShellTitle = "w2xyz@shack: ~";
    // A copy of about 32 KiB, beyond the limit of ulimit -f 16 (8 KiB in the 512-byte blocks of
    // dash, 16 KiB in the 1 KiB blocks of bash).
    std::vector<std::string> longLog;
    for (int line = 0; line < 500; ++line)
        longLog.push_back(EveningLog[static_cast<size_t>(1 + line % 2)]);
    const struct {
        const char* way;
        int signal;
        bool sizeLimit; // raised by the program's own write; otherwise sent at "Press Any Key"
    } cases[] = {
        {"SIGXFSZ from the file size limit", SIGXFSZ, true},
        {"SIGXFSZ", SIGXFSZ, false},
        {"SIGXCPU", SIGXCPU, false},
        {"SIGUSR1", SIGUSR1, false},
        {"SIGUSR2", SIGUSR2, false},
        {"SIGALRM", SIGALRM, false},
        {"SIGVTALRM", SIGVTALRM, false},
        {"SIGPROF", SIGPROF, false},
        {"SIGPIPE", SIGPIPE, false},
        {"SIGRTMIN", SIGRTMIN, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        const std::string log = WithCrLf(c.sizeLimit ? longLog : EveningLog);
        WriteLogAlone(log);
        ProgramRun run = c.sizeLimit ? ThroughShell(Run(), "ulimit -f 16") : Run();
        run.ShownBefore = "\x1b]0;" + ShellTitle + "\x07";
        PtySession session;
        ASSERT_TRUE(session.Start(run)) << session.Error();
        TypeCallSign(session, "k1abc", "k1abc");
        if (c.sizeLimit) {
            session.Type("y");
        } else {
            session.Type("n");
            ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
            ASSERT_TRUE(session.WaitUntil([&] { return session.TitlePushes() == 1; }));
            kill(session.Pid(), c.signal);
        }
        EXPECT_EQ(session.WaitForExit(), 128 + c.signal) << session.Dump();
        ExpectTerminalGivenBack(session);
        EXPECT_EQ(session.Title(), ShellTitle);
        // A run cut short before its first frame has shown no title of its own: a signal
        // handler draws none (the title's text would need memory of its own), so then nothing
        // was pushed and nothing is popped.
        EXPECT_EQ(session.TitlePops(), session.TitlePushes());
        EXPECT_LE(session.TitlePushes(), 1);
        if (!c.sizeLimit) {
            EXPECT_EQ(session.TitlePushes(), 1);
        }
        EXPECT_TRUE(ReadFile("ALL.TXT") == log) << "ALL.TXT changed";
    }
}

// With standard input redirected the keys still come from the terminal, but its signal keys
// stay on (the program can switch off only the input mode of a console standard input): Ctrl+C
// is then a control event, which the program ignores, and never a key. Ctrl+C at the question
// answers nothing; the Y typed after it does.
TEST_P(NativeTerminalRun, WithStandardInputRedirectedCtrlCIsIgnoredRatherThanAnAnswer) {
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    PtySession session;
    ASSERT_TRUE(session.Start(ThroughShell(Run(), "exec </dev/null"))) << session.Error();
    ASSERT_NO_FATAL_FAILURE(WaitForPrompt(session));
    EXPECT_TRUE(session.CurrentSettings().c_lflag & ISIG);
    session.Type("k1abc");
    ASSERT_TRUE(session.WaitForRow(0, CallSignPrompt + "k1abc")) << session.Dump();
    session.Type("\r");
    ASSERT_TRUE(session.WaitForRow(1, ReplaceQuestion)) << session.Dump();
    session.Type("\x03");
    session.Type("y");
    EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();
    EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLinesForK1ABC));
    ExpectTerminalGivenBack(session);
}

// Natively only (a POSIX session). Started in a session of its own (setsid), the program has no
// controlling terminal, but its standard handles are the terminal: the keys come from that
// terminal, so the questions can be answered.
TEST_P(NativeTerminalRun, WithoutAControllingTerminalTheKeysComeFromTheStandardHandlesTerminal) {
    WriteFile("ALL.TXT", WithCrLf(EveningLog));
    ProgramRun run = Run();
    run.Arguments.insert(run.Arguments.begin(), {"--wait", run.Program});
    run.Program = "/usr/bin/setsid";
    PtySession session;
    ASSERT_TRUE(session.Start(run)) << session.Error();
    TypeCallSign(session, "k1abc", "k1abc");
    session.Type("y");
    EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();
    EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLinesForK1ABC));
    ExpectTerminalGivenBack(session);
}

// =============================================================================================
// A log over 4 GiB
// =============================================================================================

// Runs of the Windows programs alone, where a 32-bit program must handle file offsets and sizes
// past 32 bits as the 64-bit one does.
class WineTerminalRun : public TerminalRun {};

// Writes a sparse log of `lines` (each ended by CR LF) at the offsets given, the room between
// them filled by lines of zero bytes (holes, each line 512 KiB at most: a log line may hold any
// byte, and these stay below the length that the reading refuses).
void WriteSparseLog(const fs::path& path,
                    const std::vector<std::pair<uint64_t, std::string>>& lines) {
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0) << path;
    constexpr uint64_t HoleLine = uint64_t{512} << 10;
    auto put = [&](uint64_t at, const std::string& bytes) {
        ASSERT_EQ(pwrite(file, bytes.data(), bytes.size(), static_cast<off_t>(at)),
                  static_cast<ssize_t>(bytes.size()));
    };
    uint64_t at = 0;
    for (const auto& [start, line] : lines) {
        for (; start - at > HoleLine; at += HoleLine)
            ASSERT_NO_FATAL_FAILURE(put(at + HoleLine - 2, "\r\n"));
        ASSERT_NE(start - at, 1u) << "no room for a line end before " << start;
        if (start > at) {
            ASSERT_NO_FATAL_FAILURE(put(start - 2, "\r\n"));
        }
        ASSERT_NO_FATAL_FAILURE(put(start, line + "\r\n"));
        at = start + line.size() + 2;
    }
    close(file);
}

// The call sign's lines lie at the start, across the 4 GiB mark (offset 2^32 falls inside the
// line, and inside one 128-byte block of the reading) and past it up to the end: every one is
// shown and copied, and after Y the log is the copy.
TEST_P(WineTerminalRun, ALogOverFourGiBIsReadToItsEndAndReplacedByItsLines) {
    constexpr uint64_t FourGiB = uint64_t{1} << 32;
    const std::vector<std::string>& kept = EveningLinesForK1ABC;
    WriteSparseLog(PathOf("ALL.TXT"), {{0, kept[0]},
                                       {FourGiB - 20, kept[1]},
                                       {FourGiB + (uint64_t{1} << 20), kept[2]},
                                       {FourGiB + (uint64_t{3} << 20), kept[3]},
                                       {FourGiB + (uint64_t{3} << 20) + 66, kept[4]}});
    ASSERT_GT(fs::file_size(PathOf("ALL.TXT")), FourGiB + (uint64_t{3} << 20));
    // Reading 4 GiB under Wine, two system calls per 128 bytes, takes minutes (3.5 on a busy
    // 2-core machine).
    ExpectYReplacesTheLogBy(kept, std::chrono::minutes(14));
}

// Natively too a log past 4 GiB is read to its end, where the call sign stands only past the
// 4 GiB mark: a reader that kept its position in 32 bits would read the log's start again there
// and never see those lines (or never end). The log is sparse, so it costs seconds; it is dated
// an hour back, so that the run does not read it a second time as a log written just before it.
TEST_P(NativeTerminalRun, ALogOverFourGiBWithTheCallSignOnlyPastTheMarkIsCopiedAndReplaced) {
    constexpr uint64_t FourGiB = uint64_t{1} << 32;
    const std::vector<std::string> kept(EveningLinesForK1ABC.begin(),
                                        EveningLinesForK1ABC.begin() + 2);
    WriteSparseLog(PathOf("ALL.TXT"),
                   {{FourGiB + 100, kept[0]}, {FourGiB + (uint64_t{1} << 20), kept[1]}});
    fs::last_write_time(PathOf("ALL.TXT"),
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_GT(fs::file_size(PathOf("ALL.TXT")), FourGiB + (uint64_t{1} << 20));
    // About 30 s in the debug build, a few in the optimised one; a reader that goes back to the
    // log's start at the mark never ends.
    ExpectYReplacesTheLogBy(kept, std::chrono::seconds(100));
}

INSTANTIATE_TEST_SUITE_P(Program, TerminalRun, testing::ValuesIn(BuiltTargets()), TestNameOf);
INSTANTIATE_TEST_SUITE_P(Program, NativeTerminalRun, testing::Values(Target::Native), TestNameOf);
INSTANTIATE_TEST_SUITE_P(Program, WineTerminalRun, testing::ValuesIn(WineTargets()), TestNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WineTerminalRun);

} // namespace
