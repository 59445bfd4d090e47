// The check of the reader's sieve against the selection rule, made in checked builds (the dev,
// asan and tsan presets define CALLTRIM_CHECKED): every line that the reader passed over for the
// sieve (SelectedLinesHold) is put to the whole rule (IsLineSelected), and a line that the rule
// selects ends the run at once, naming both, so that a change to the rule which the sieve does
// not follow cannot drop lines unseen. Other builds make no check and pay nothing for it.
#pragma once

#include "filter/line_selection.h"

#include <string_view>

#ifdef CALLTRIM_CHECKED
constexpr bool SieveChecked = true;
#else
constexpr bool SieveChecked = false;
#endif

// Puts each of the lines (each with its line end: CR LF, CR or LF) to the rule, and aborts the
// process with a message on standard error at the first line that the rule selects.
void AbortAtSelectedLine(std::string_view lines, const SelectionRule& rule);

// In checked builds, AbortAtSelectedLine for the lines that the reader passed over.
inline void CheckLinesPassedOver(std::string_view lines, const SelectionRule& rule) {
    if constexpr (SieveChecked) AbortAtSelectedLine(lines, rule);
}
