// The check of the reader's sieve against the selection rule (sieve_check.h).
#include "filter/sieve_check.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr size_t BytesShown = 200; // of the line, in the message

// The line as the message shows it: printable ASCII as it is, every other byte as \xNN, so that
// no byte of the log acts on the terminal; cut at BytesShown.
Text Shown(const Text& line) {
    Text shown;
    for (size_t i = 0; i < line.size() && i < BytesShown; ++i) {
        auto byte = static_cast<unsigned char>(line[i]);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += static_cast<char>(byte);
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        shown += escaped;
    }
    if (line.size() > BytesShown) shown += "...";
    return shown;
}

[[noreturn]] void AbortFor(const Text& line) {
    Text message = "calltrim: the reader's sieve (SelectedLinesHold) passed over a line that the "
                   "selection rule (IsLineSelected) selects; the sieve must let through every "
                   "line the rule can select. The line: \"" +
                   Shown(line) + "\"\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

} // namespace

void AbortAtSelectedLine(std::string_view lines, const SelectionRule& rule) {
    Text line;
    size_t at = 0;
    while (at < lines.size()) {
        size_t stop = lines.find_first_of("\r\n", at);
        if (stop == std::string_view::npos) stop = lines.size();
        line.assign(lines.substr(at, stop - at));
        if (IsLineSelected(line, rule)) AbortFor(line);
        at = stop + 1;
        if (stop < lines.size() && lines[stop] == CarriageReturn && at < lines.size() &&
            lines[at] == LineFeed)
            at++;
    }
}
