// Which log lines go into the copy and onto the screen, and which lines the reader of the log may
// pass over unread: both from one rule.
#pragma once

#include "base/text.h"
#include "files/text/text_files.h"
#include "filter/text_operations.h"

// The rule for one call sign: a line is selected when it holds Needed and does not hold Barred
// anywhere (such a line counts as emptied, and an empty line holds nothing).
struct SelectionRule {
    Text Needed; // the call sign, upper-cased: every selected line holds it
    Text Barred; // "CQ " + the call sign
};

// The rule for a call sign that has been upper-cased.
inline SelectionRule SelectionRuleFor(const Text& callSign) {
    return {callSign, "CQ " + callSign};
}
bool IsLineSelected(const Text& logLine, const SelectionRule& rule);
// What the reader of the log may pass over lines for: the text that every selected line holds,
// so that a line without it need not be handed to IsLineSelected. Made from the rule itself, so
// that a rule that needs another text is passed over for that text. The sieve refers to the
// rule, which must outlive it. In checked builds the copy loop puts every line passed over to
// the whole rule (sieve_check.h), so that a rule that selects a line without Needed stops the
// run rather than losing the line.
inline LineSieve SelectedLinesHold(const SelectionRule& rule) {
    return {&rule.Needed, FindTextInBytes};
}
