// The selection rule's decision for one line (line_selection.h).
#include "filter/line_selection.h"

// The call sign is looked for first: the answer is the same in either order, and almost every
// line of a log lacks the call sign, so one search settles it.
bool IsLineSelected(const Text& logLine, const SelectionRule& rule) {
    if (FindText(logLine, rule.Needed) == 0) return false;
    return FindText(logLine, rule.Barred) == 0;
}
