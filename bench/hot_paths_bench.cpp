// Microbenchmarks of the operations that run once per log line or per 128-byte block: the
// substring search of the selection rule, the framing of lines from a file (in the page cache),
// the copy loop with and without the lines passed over, and the printing of a selected line into an
// off-screen console buffer.
//
//   build/bench/bench/calltrim_microbench [--benchmark_filter=...]
#include "console/console_output.h"
#include "files/text/text_files.h"
#include "filter/line_selection.h"
#include "filter/text_operations.h"
#include "base/error_state.h"
#include "platform/posix/wiring/wiring.h"
#include "text_search_variants.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const Text LineWithout = "241203_184515    14.074 Rx FT8    -12  0.2 1234 KD6Y KB3MNP RR73";
const Text LineWith = "241203_184515    14.074 Rx FT8    -12  0.2 1234 W9FGH K1ABC -09";
const Text LineWithCq = "241203_184515    14.074 Rx FT8    -12  0.2 1234 CQ K1ABC FN42";
// One of the longer lines: a free-text message with the decoder's extra columns.
const Text LongLine = "241203_184515    14.074 Rx FT8    -12  0.2 1234 KD6Y KB3MNP RR73 "
                      "241203_184530 14.074 Tx FT8 W9FGH KD6Y -09 ~ QSO KB3MNP";
const Text CallSign = "K1ABC";
const Text CqMarker = "CQ K1ABC";
const SelectionRule Rule = SelectionRuleFor(CallSign);

// --- FindText and the selection rule -----------------------------------------------------------

using FindFunction = size_t (*)(const Text&, const Text&);

void FindTextInLine(benchmark::State& state, FindFunction find, const Text& line,
                    const Text& pattern) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(find(line, pattern));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK_CAPTURE(FindTextInLine, call_absent, FindText, LineWithout, CallSign);
BENCHMARK_CAPTURE(FindTextInLine, call_present, FindText, LineWith, CallSign);
BENCHMARK_CAPTURE(FindTextInLine, marker_absent, FindText, LineWithout, CqMarker);
BENCHMARK_CAPTURE(FindTextInLine, marker_present, FindText, LineWithCq, CqMarker);
BENCHMARK_CAPTURE(FindTextInLine, long_call_absent, FindText, LongLine, CallSign);
// The same without the 32-byte masks, as on processors that lack them.
BENCHMARK_CAPTURE(FindTextInLine, narrow_call_absent, FindTextWithoutWideMasks, LineWithout,
                  CallSign);
BENCHMARK_CAPTURE(FindTextInLine, narrow_call_present, FindTextWithoutWideMasks, LineWith,
                  CallSign);
BENCHMARK_CAPTURE(FindTextInLine, narrow_long_call_absent, FindTextWithoutWideMasks, LongLine,
                  CallSign);

void SelectLine(benchmark::State& state, const Text& line) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsLineSelected(line, Rule));
    }
}
BENCHMARK_CAPTURE(SelectLine, dropped, LineWithout);
BENCHMARK_CAPTURE(SelectLine, selected, LineWith);
BENCHMARK_CAPTURE(SelectLine, own_cq, LineWithCq);

// --- framing lines with ReadTextLine -------------------------------------------------------------

// A file of typical log lines (CR LF), written once; reading it again finds it in the page cache.
// Every `every`-th line mentions the call sign (in turn kept and a CQ call), the others do not;
// every = 1 makes a third of each kind.
struct CachedLog {
    std::string Path;
    size_t Bytes = 0;
    explicit CachedLog(size_t every = 1) {
        char name[] = "/tmp/calltrim-microbench-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) std::abort();
        Path = name;
        std::string block;
        const Text lines[] = {LineWithout, LineWith, LineWithCq};
        for (size_t i = 0; block.size() < (8u << 20); i++) {
            if (every == 1)
                block += lines[i % 3] + "\r\n";
            else
                block += (i % every != 0 ? LineWithout : lines[1 + i / every % 2]) + "\r\n";
        }
        Bytes = block.size();
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
            std::abort();
        close(fd);
    }
    ~CachedLog() { std::remove(Path.c_str()); }
};

// Reads the whole cached log line by line per iteration; perLine gets each line and gives a
// count that is kept from being optimised away.
template <class PerLine> void ReadWholeLog(benchmark::State& state, PerLine perLine) {
    static CachedLog log;
    ErrorState errors;
    AttachErrorState(&errors);
    Text line;
    for (auto _ : state) {
        OpenTextInput(1, log.Path);
        size_t counted = 0;
        while (!AtEndOfFile(1)) {
            ReadTextLine(1, line);
            counted += perLine(line);
        }
        CloseFile(1);
        benchmark::DoNotOptimize(counted);
    }
    AttachErrorState(nullptr);
    if (errors.FailureCount != 0) state.SkipWithError("the file could not be read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.Bytes));
}

void FrameLines(benchmark::State& state) {
    ReadWholeLog(state, [](const Text&) { return size_t(1); });
}
BENCHMARK(FrameLines)->Unit(benchmark::kMillisecond);

// Framing plus the selection rule: the copy loop without its output.
void FrameAndSelect(benchmark::State& state) {
    ReadWholeLog(state, [](const Text& line) { return size_t(IsLineSelected(line, Rule)); });
}
BENCHMARK(FrameAndSelect)->Unit(benchmark::kMillisecond);

// The copy loop without its output on a log where one line in 300 mentions the call sign (about
// as in a real log): every line framed and handed to the rule, or the lines before each place
// where the call sign stands passed over a buffer at a time.
void CopyLoopOnARealShare(benchmark::State& state, bool passing) {
    static CachedLog log(300);
    ErrorState errors;
    AttachErrorState(&errors);
    Text line;
    LineSieve sieve = SelectedLinesHold(Rule);
    for (auto _ : state) {
        OpenTextInput(1, log.Path);
        size_t kept = 0;
        while (!AtEndOfFile(1)) {
            if (passing && !PassOverLinesWithout(1, sieve).empty()) continue;
            ReadTextLine(1, line);
            kept += IsLineSelected(line, Rule);
        }
        CloseFile(1);
        benchmark::DoNotOptimize(kept);
    }
    AttachErrorState(nullptr);
    if (errors.FailureCount != 0) state.SkipWithError("the file could not be read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * log.Bytes));
}
BENCHMARK_CAPTURE(CopyLoopOnARealShare, every_line, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CopyLoopOnARealShare, passing_over, true)->Unit(benchmark::kMillisecond);

// --- PrintText into an off-screen buffer ---------------------------------------------------------

// A 132 x 50 screen buffer that console output writes to; the cursor starts on the last row, so
// every line end scrolls, as it does once the screen has filled during a run.
HANDLE OffScreenBuffer() {
    AllocConsole();
    HANDLE buffer =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    SMALL_RECT window = {0, 0, 79, 24};
    SetConsoleWindowInfo(buffer, TRUE, &window);
    SetConsoleScreenBufferSize(buffer, COORD{132, 50});
    SetConsoleCursorPosition(buffer, COORD{0, 49});
    ConsoleOutput = ConsoleOutputState{};
    ConsoleOutput.OutputHandle = buffer;
    return buffer;
}

void PrintLine(benchmark::State& state) {
    HANDLE buffer = OffScreenBuffer();
    for (auto _ : state) {
        PrintText(LineWith);
        PrintLineEnd();
    }
    CloseHandle(buffer);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(PrintLine);

} // namespace

int main(int argc, char** argv) {
    posix::WireStandIn(); // as the program's entry does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
