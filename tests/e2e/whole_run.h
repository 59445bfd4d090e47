// What the whole runs share: the program's own texts on the screen, a short sample log, and the
// fixture base that gives each run a fresh scratch folder.
#pragma once

#include "program_target.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

inline const std::string CallSignPrompt = "Enter the Call Sign to Look For: ";
inline const std::string ReplaceQuestion = "Do you want to replace the ALL.TXT file (Y or N)?";
inline const std::string CopyMessage = "A new copy of the ALL.TXT file can be found here: ";
inline const std::string NoCopyMessage = "No copy of the ALL.TXT file could be written here: ";
inline const std::string Asterisks(66, '*');

// A short evening on 20 m FT8, from the log of W2XYZ, who worked K1ABC.
inline const std::vector<std::string> EveningLog = {
    "241203_184500    14.074 Rx FT8    -12  0.2 1234 CQ K1ABC FN42",
    "241203_184515    14.074 Tx FT8      0  0.0 1500 K1ABC W2XYZ FN31",
    "241203_184530    14.074 Rx FT8    -08  0.1 1234 W2XYZ K1ABC -08",
    "241203_184530    14.074 Rx FT8    -15  0.3 1810 CQ DL1QRS JO62",
    "241203_184545    14.074 Tx FT8      0  0.0 1500 K1ABC W2XYZ R-10",
    "241203_184600    14.074 Rx FT8    -09  0.1 1234 W2XYZ K1ABC RR73",
    "241203_184615    14.074 Rx FT8    -11  0.2 1611 CQ DX K1ABC FN42",
    "241203_184630    14.074 Rx FT8    -07  0.2 1234 k1abc w2xyz 73",
};
// The lines of EveningLog for K1ABC: its own CQ call and the lower-case line are left out.
inline const std::vector<std::string> EveningLinesForK1ABC = {
    EveningLog[1], EveningLog[2], EveningLog[4], EveningLog[5], EveningLog[6],
};

// The lines, each ended by CR LF, as the Windows WSJT-X writes its log.
inline std::string WithCrLf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// The prompt, and the program reading keys. Wine's console takes the terminal over only after
// it has drawn the prompt: keys typed before that would be echoed by the terminal.
inline void WaitForPrompt(PtySession& session) {
    ASSERT_TRUE(session.WaitForRow(0, "Enter the Call Sign to Look For:")) << session.Dump();
    ASSERT_TRUE(session.WaitForKeyByKeyInput())
        << DescribeTerminalSettings(session.CurrentSettings());
}

// The call sign typed at the prompt, seen echoed, then Enter and the question.
inline void TypeCallSign(PtySession& session, const std::string& keys, const std::string& echo) {
    ASSERT_NO_FATAL_FAILURE(WaitForPrompt(session));
    session.Type(keys);
    ASSERT_TRUE(session.WaitForRow(0, CallSignPrompt + echo)) << session.Dump();
    session.Type("\r");
    ASSERT_TRUE(session.WaitForRow(1, ReplaceQuestion)) << session.Dump();
}

// The base of the whole-run fixtures: a fresh scratch folder, removed afterwards, and the
// target's program and Wine prefix at hand.
class WholeRun : public testing::TestWithParam<Target> {
  protected:
    void SetUp() override {
        // Under /tmp rather than TMPDIR: the native program's path is shown on one screen row.
        char pattern[] = "/tmp/calltrim-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch_ = pattern;
        ASSERT_EQ(MissingForTarget(GetParam()), "");
    }

    void TearDown() override {
        std::error_code ignored;
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_, ignored);
    }

    std::filesystem::path scratch_;
};
