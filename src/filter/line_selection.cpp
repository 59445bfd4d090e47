// The selection rule: a line is selected when it holds the call sign and does not hold
// "CQ " + call sign anywhere (such a line counts as emptied, and an empty line holds nothing).
#include "filter/line_selection.h"

#include "filter/text_operations.h"

// The call sign is looked for first: the answer is the same in either order, and almost every
// line of a log lacks the call sign, so one search settles it.
bool IsLineSelected(const Text& logLine, const Text& callSign, const Text& cqMarker) {
    if (FindText(logLine, callSign) == 0) return false;
    return FindText(logLine, cqMarker) == 0;
}

LineSieve SelectedLinesHold(const Text& callSign) {
    return {&callSign, FindTextInBytes};
}
