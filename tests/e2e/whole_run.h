// What the whole runs share: the program's own texts on the screen, the sample log, and the
// fixture base that gives each run a fresh scratch folder.
#pragma once

#include "program_target.h"
#include "support/sample_log.h"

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
