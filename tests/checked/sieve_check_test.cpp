// The check of the reader's sieve in the checked builds, with a rule that selects more than the
// sieve lets through (seams/wider_selection_rule.cpp stands in for the program's rule in this
// test program alone): the run stops at the first such line passed over, naming the rule, the
// sieve and the line, rather than leaving the line out of the copy unseen.
#include "support/in_process_run.h"

namespace {

using SieveCheckDeathTest = InProcessRun;

TEST_F(SieveCheckDeathTest, ALinePassedOverThatTheRuleSelectsStopsTheRunNamingBoth) {
    // The test is run again from its start in a process of its own: the stand-in's threads are
    // never forked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first line is read on its own (its line end is not known before); the second, which
    // lacks K1ABC but holds KD2ZQX, lies before the next K1ABC and is passed over.
    const std::string log = "241203_183015    14.074 Rx FT8    -07  0.1 1234 KD2ZQX K1ABC FN20\r\n"
                            "241203_183030    14.074 Tx FT8      0  0.0 1590 DL1QRS KD2ZQX R-18\r\n"
                            "241203_183045    14.074 Rx FT8    -09  0.1 1234 KD2ZQX K1ABC RR73\r\n";
    Text logFolder = PrepareRun("wider-rule");
    WriteFileBytes(logFolder + "ALL.TXT", log);
    Type("k1abc\rnx");

    EXPECT_DEATH(FilterRun(),
                 "sieve \\(SelectedLinesHold\\) passed over a line that the selection rule "
                 "\\(IsLineSelected\\) selects.*DL1QRS KD2ZQX R-18");
}

} // namespace
