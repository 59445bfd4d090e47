// What the whole runs share: the program's own texts on the screen, the sample log, and the
// fixture base that gives each run a fresh scratch folder.
#pragma once

#include "base/operator_figures.h"
#include "program_target.h"
#include "support/sample_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

inline const std::string CallSignPrompt = "Enter the Call Sign to Look For: ";
inline const std::string ReplaceQuestion = "Do you want to replace the ALL.TXT file (Y or N)?";
inline const std::string CopyMessage = "A new copy of the ALL.TXT file can be found here: ";
inline const std::string NoCopyMessage = "No copy of the ALL.TXT file could be written here: ";
inline const std::string Asterisks(AsteriskRowWidth, '*');

// The file's bytes, or "(no file)".
inline std::string FileBytesAt(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return "(no file)";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the file, its folders made first.
inline void WriteFileAt(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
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
