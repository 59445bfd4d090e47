// A selection rule for tests alone that keeps, beside the lines the program's rule keeps, every
// line that holds KD2ZQX (the demo log's own station): a change to IsLineSelected that the reader's
// sieve does not follow. Linked ahead of the core into the sieve check's tests, it stands in for
// src/filter/line_selection.cpp, which defines IsLineSelected alone, so that the copy loop, its
// sieve and the check of the sieve are the program's own.
#include "filter/line_selection.h"

bool IsLineSelected(const Text& logLine, const SelectionRule& rule) {
    if (FindText(logLine, "KD2ZQX") != 0) return true;
    if (FindText(logLine, rule.Needed) == 0) return false;
    return FindText(logLine, rule.Barred) == 0;
}
