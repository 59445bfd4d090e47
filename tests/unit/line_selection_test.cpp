// The selection rule: which lines of the log are kept for a call sign.
#include "filter/line_selection.h"

#include <gtest/gtest.h>

TEST(LineSelection, CopiesLinesWithTheCallSignButNoCqMarker) {
    struct Case {
        Text line, callSign;
        bool selected;
    } cases[] = {
        {"231027_101500  14.074 Rx FT8 -10 0.1 1234 K1ABC W1XYZ FN42", "K1ABC", true},
        {"231027_101500  14.074 Rx FT8 -10 0.1 1234 CQ K1ABC FN42", "K1ABC", false},
        {"CQ K1ABC FN42 ... W1XYZ K1ABC -05", "K1ABC", false}, // marker anywhere drops it
        {"W1XYZ K1ABC", "K1AB", true},                         // substring match
        {"CQ K1ABC FN42", "K1AB", false},                      // the marker for K1AB matches too
        {"CQ DX K1ABC FN42", "K1ABC", true},                   // only "CQ " + call is a marker
        {"w1xyz k1abc", "K1ABC", false},                       // the line is never upper-cased
        {"", "K1ABC", false},
        {"", "", false},           // empty lines never
        {"W1XYZ K2DEF", "", true}, // empty call: every non-empty line
        {"CQ W1XYZ", "", false},   // ... except those with "CQ "
        {"CQW1XYZ", "", true},
    };
    for (const Case& c : cases) {
        SelectionRule rule = SelectionRuleFor(c.callSign);
        EXPECT_EQ(IsLineSelected(c.line, rule), c.selected) << c.line << " / " << c.callSign;
        // The reader passes over the lines without the sieve's text: a selected line holds it.
        LineSieve sieve = SelectedLinesHold(rule);
        if (c.selected) {
            EXPECT_NE(sieve.Find(c.line, *sieve.Held), 0u) << c.line << " / " << c.callSign;
        }
    }
}
