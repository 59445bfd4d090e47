// The fixture of the whole runs in a terminal: a fresh WSJT-X folder in the program's
// LOCALAPPDATA, the program started in the harness's terminal, and the screens the program's
// runs show, with the helpers that compare them.
#pragma once

#include "program_target.h"
#include "pty_session.h"
#include "whole_run.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

template <typename T> std::string Joined(const std::vector<T>& rows) {
    std::string text;
    for (const auto& row : rows)
        text += "  |" + std::string(row) + "\n";
    return text;
}

// Compares a screen (or transcript) with the rows expected at its top; rows below them must be
// empty.
inline void ExpectRows(const std::vector<std::string>& seen,
                       const std::vector<std::string>& expected) {
    std::vector<std::string> top(seen.begin(), seen.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                  seen.size(), expected.size())));
    EXPECT_EQ(top, expected) << "seen:\n" << Joined(seen) << "expected:\n" << Joined(expected);
    for (size_t row = expected.size(); row < seen.size(); ++row) {
        EXPECT_EQ(seen[row], "") << "row " << row << " should be empty; seen:\n" << Joined(seen);
    }
}

inline std::vector<std::string> WithoutEmptyEnds(std::vector<std::string> rows) {
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    size_t first = 0;
    while (first < rows.size() && rows[first].empty())
        ++first;
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(first));
    return rows;
}

// The fixture: a fresh WSJT-X folder in the program's LOCALAPPDATA.
class TerminalRun : public WholeRun {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(WholeRun::SetUp());
        target_ = RunOn(GetParam(), scratch_);
        // Under Wine the folder is the prefix's own and outlives the test: one that an
        // interrupted run left behind goes first.
        std::error_code ignored;
        fs::remove_all(LogFolder(), ignored);
        ASSERT_TRUE(fs::create_directories(LogFolder())) << LogFolder();
    }

    void TearDown() override {
        std::error_code ignored;
        if (!target_.LocalAppData.empty()) fs::remove_all(LogFolder(), ignored);
        WholeRun::TearDown();
    }

    bool OnWine() const { return GetParam() == Target::Wine; }

    fs::path LogFolder() const { return target_.LocalAppData / "WSJT-X"; }
    fs::path PathOf(const std::string& name) const { return LogFolder() / name; }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream(PathOf(name), std::ios::binary) << bytes;
    }

    // A fresh start for a case of a table: the log holds the bytes, and no copy is there.
    void WriteLogAlone(const std::string& bytes) const {
        WriteFile("ALL.TXT", bytes);
        std::error_code ignored;
        fs::remove(PathOf("ALL.TMP"), ignored);
    }

    // The file's bytes, or "(no file)".
    std::string ReadFile(const std::string& name) const {
        if (!fs::exists(PathOf(name))) return "(no file)";
        std::ifstream in(PathOf(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    ProgramRun Run(int rows = 24, int columns = 132) const {
        ProgramRun run = target_.Run;
        run.Rows = rows;
        run.Columns = columns;
        return run;
    }

    // The copy's name as the program shows it: the folder as it holds it, with the
    // separators of the system.
    std::string CopyNameShown() const { return target_.FolderShown + "ALL.TMP"; }

    // The ending of a run that keeps the log: after Y the reason, then where the copy is or
    // that none could be written.
    std::vector<std::string> KeepEnding(const std::string& reason = "",
                                        bool copyWritten = true) const {
        std::vector<std::string> rows;
        if (!reason.empty()) rows.push_back("ALL.TXT was not replaced: " + reason);
        rows.push_back(Asterisks);
        rows.push_back((copyWritten ? CopyMessage : NoCopyMessage) + CopyNameShown());
        rows.push_back("Press Any Key");
        return rows;
    }

    // The screen of a run: the prompt with what was typed, the question, the shown lines, and
    // for a kept log the ending, led by the reason after Y.
    std::vector<std::string> ScreenOf(const std::string& typed,
                                      const std::vector<std::string>& shown, bool kept,
                                      const std::string& reason = "",
                                      bool copyWritten = true) const {
        std::vector<std::string> rows = {CallSignPrompt + typed, ReplaceQuestion};
        rows.insert(rows.end(), shown.begin(), shown.end());
        if (kept) {
            std::vector<std::string> ending = KeepEnding(reason, copyWritten);
            rows.insert(rows.end(), ending.begin(), ending.end());
        }
        return rows;
    }

    // A run of k1abc and Y on the evening log in the folder, where ALL.TMP cannot be the copy:
    // the lines are shown, the ending gives the reason and claims no copy, the log stays whole
    // and the terminal is given back.
    void ExpectYKeepsTheLogWithoutACopy(const std::string& reason) const {
        PtySession session;
        ASSERT_TRUE(session.Start(Run())) << session.Error();
        TypeCallSign(session, "k1abc", "k1abc");
        session.Type("y");
        ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
        ExpectRows(session.Rows(), ScreenOf("k1abc", EveningLinesForK1ABC, true, reason, false));
        session.Type("x");
        EXPECT_EQ(session.WaitForExit(), 0);
        EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(EveningLog));
        ExpectTerminalGivenBack(session);
    }

    // A run of k1abc and Y on the log in the folder, allowed `limit` to end: it ends with exit
    // code 0, the log is the kept lines and no copy is left.
    void ExpectYReplacesTheLogBy(const std::vector<std::string>& kept,
                                 std::chrono::milliseconds limit) const {
        PtySession session;
        ASSERT_TRUE(session.Start(Run())) << session.Error();
        TypeCallSign(session, "k1abc", "k1abc");
        session.Type("y");
        EXPECT_EQ(session.WaitForExit(limit), 0) << session.Dump();
        EXPECT_EQ(ReadFile("ALL.TXT"), WithCrLf(kept));
        EXPECT_EQ(ReadFile("ALL.TMP"), "(no file)");
        ExpectRows(session.Rows(), ScreenOf("k1abc", kept, false));
    }

    // The run of the evening log as the operator answers it most often: k1abc and N, the
    // lines and the ending on the screen, a key, and the end with exit code 0.
    void AnswerNForK1ABC(PtySession& session) const {
        TypeCallSign(session, "k1abc", "k1abc");
        session.Type("n");
        ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
        ExpectRows(session.Rows(), ScreenOf("k1abc", EveningLinesForK1ABC, true));
        session.Type("x");
        EXPECT_EQ(session.WaitForExit(), 0);
    }

    static void ExpectTerminalGivenBack(const PtySession& session) {
        EXPECT_TRUE(SameTerminalSettings(session.StartSettings(), session.CurrentSettings()))
            << "before: " << DescribeTerminalSettings(session.StartSettings())
            << "\nafter:  " << DescribeTerminalSettings(session.CurrentSettings());
        EXPECT_TRUE(session.CursorVisible());
    }

    TargetRun target_;
};
