// The log's reader with fills of 1, 2 and 3 blocks, so that the edges of a fill meet line ends,
// 0x1A bytes and long lines everywhere; and the lines that the copy loop passes over without
// gathering them: they must be exactly lines that the selection rule would have dropped.
#include "base/operator_figures.h"
#include "files/text/text_files.h"
#include "filter/line_selection.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint32_t SmallFills[] = {1, 2, 3};
constexpr uint32_t EveryFill[] = {1, 2, 3, 128};

// The framing written out plainly: CR LF, CR or LF ends a line, 0x1A or the end of the file
// ends the reading, and a last line without a line end counts when it holds a byte.
struct Framing {
    std::vector<Text> Lines;
    LineEnd FirstEnd = LineEnd::None;
    std::set<uint64_t> LineStarts; // the offset right after each line end
};

Framing PlainFraming(const std::string& bytes) {
    Framing framing;
    Text line;
    bool lineOpen = false;
    for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1A'; i++) {
        if (bytes[i] != '\r' && bytes[i] != '\n') {
            line += bytes[i];
            lineOpen = true;
            continue;
        }
        framing.Lines.push_back(line);
        line.clear();
        lineOpen = false;
        LineEnd end = bytes[i] == '\n' ? LineEnd::Lf : LineEnd::Cr;
        if (end == LineEnd::Cr && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            end = LineEnd::CrLf;
            i++;
        }
        framing.LineStarts.insert(i + 1);
        if (framing.FirstEnd == LineEnd::None) framing.FirstEnd = end;
    }
    if (lineOpen) framing.Lines.push_back(line);
    return framing;
}

struct Reading {
    std::vector<Text> Handed;       // every line that ReadTextLine gave
    std::vector<Text> Selected;     // the lines the rule kept
    std::vector<uint64_t> PassedTo; // where each stretch passed over ended
    LineEnd FirstEnd = LineEnd::None;
    uint64_t BytesTaken = 0;
    uint64_t HandedOut = 0;
    bool StoppedAtMarker = false;
};

// Reads as the copy loop does: an end-of-file test before every step, and, when passing is on,
// the lines without the call sign passed over before each line is read.
Reading ReadLikeTheCopyLoop(const Text& name, uint32_t blocksPerFill, const Text& callSign,
                            bool passing) {
    Reading reading;
    SelectionRule rule = SelectionRuleFor(callSign);
    LineSieve sieve = SelectedLinesHold(rule);
    OpenTextInputInFills(1, name, blocksPerFill);
    Text line;
    while (!AtEndOfFile(1)) {
        if (passing && !PassOverLinesWithout(1, sieve).empty()) {
            reading.PassedTo.push_back(InputBytesTaken(1));
            continue;
        }
        ReadTextLine(1, line);
        reading.Handed.push_back(line);
        if (IsLineSelected(line, rule)) reading.Selected.push_back(line);
    }
    reading.FirstEnd = FirstLineEnd(1);
    reading.BytesTaken = InputBytesTaken(1);
    reading.HandedOut = InputBytesHandedOut(1);
    reading.StoppedAtMarker = StoppedAtEndMarker(1);
    CloseFile(1);
    return reading;
}

// Whether `part` is `whole` with some lines left out.
bool IsSubsequence(const std::vector<Text>& part, const std::vector<Text>& whole) {
    size_t at = 0;
    for (const Text& line : part) {
        while (at < whole.size() && whole[at] != line)
            at++;
        if (at == whole.size()) return false;
        at++;
    }
    return true;
}

// A made-up log of `lines` lines: call signs, CQ calls of the one looked for, near misses, empty
// lines, the three line ends, lines longer than a fill of three blocks, now and then a 0x1A.
std::string RandomLog(std::mt19937& random, size_t lines) {
    const char* pieces[] = {"K1ABC", "CQ K1ABC", "CQ DX K1ABC", "K1AB", "1ABC",  "CQ ",  "W9XYZ",
                            " -12 ", "FN42",     "RR73",        "\t",   "k1abc", "\x84", " "};
    const char* ends[] = {"\r\n", "\n", "\r", "\r\n"};
    std::string log;
    for (size_t i = 0; i < lines; i++) {
        size_t count = random() % 100 == 0 ? 120 : random() % 12;
        for (size_t p = 0; p < count; p++)
            log += pieces[random() % std::size(pieces)];
        if (random() % 400 == 0) log += '\x1A';
        log += ends[random() % std::size(ends)];
    }
    if (random() % 3 == 0) log += "K1ABC at the end without a line end";
    return log;
}

} // namespace

using ReaderFills = TempFolderTest;

TEST_F(ReaderFills, FrameTheSameLinesWhereverAFillEnds) {
    // Line ends and 0x1A bytes at every place of the first four blocks, and so at every edge of
    // fills of one, two and three blocks; lines shorter and longer than a fill.
    std::vector<std::string> logs;
    for (const char* end : {"\r\n", "\r", "\n"}) {
        for (size_t first = 100; first <= 400; first += 1) {
            logs.push_back(std::string(first, 'a') + end + "b" + end + std::string(300, 'c') + end +
                           "d");
        }
    }
    for (size_t at = 0; at <= 400; at += 7)
        logs.push_back("first\r\n" + std::string(at, 'x') + "\x1A" + "after\r\n");
    logs.push_back("");
    logs.push_back("\x1A");
    logs.push_back(std::string(1000, 'z'));
    logs.push_back(std::string(255, 'e') + "\r" + "\n" + "f");
    Text name = Name("ALL.TXT");
    for (const std::string& log : logs) {
        WriteFileBytes(name, log);
        Framing expected = PlainFraming(log);
        for (uint32_t fill : SmallFills) {
            Reading read = ReadLikeTheCopyLoop(name, fill, "", false);
            ASSERT_EQ(read.Handed, expected.Lines) << "fill of " << fill << ", log " << log;
            ASSERT_EQ(read.FirstEnd, expected.FirstEnd) << "fill of " << fill;
            ASSERT_EQ(read.BytesTaken,
                      log.find('\x1A') == std::string::npos ? log.size() : log.find('\x1A'));
            // Every byte up to the end (or the 0x1A) was handed out, once and in order.
            ASSERT_EQ(read.HandedOut, read.BytesTaken) << "fill of " << fill;
        }
    }
    EXPECT_EQ(Errors.FailureCount, 0u);
}

// Passing over lines gives the very lines, selected and not, that reading each line gives; only
// lines without the call sign are left out of those handed to the rule; the first line end, the
// bytes taken and the stop at a 0x1A stay as they were.
TEST_F(ReaderFills, PassingOverKeepsTheLinesThatReadingEveryLineKeeps) {
    std::mt19937 random(30);
    const Text callSigns[] = {"K1ABC", "K1AB", "", "C", "CQ K1ABC", "\r\nK1", "NOWHERE-IN-IT"};
    Text name = Name("ALL.TXT");
    for (int log = 0; log < 120; log++) {
        std::string bytes = RandomLog(random, 20 + random() % 300);
        WriteFileBytes(name, bytes);
        for (const Text& callSign : callSigns) {
            for (uint32_t fill : EveryFill) {
                SCOPED_TRACE("log " + std::to_string(log) + ", call sign '" + callSign +
                             "', fill of " + std::to_string(fill));
                Reading every = ReadLikeTheCopyLoop(name, fill, callSign, false);
                Reading passing = ReadLikeTheCopyLoop(name, fill, callSign, true);
                Framing framing = PlainFraming(bytes);
                ASSERT_EQ(every.Handed, framing.Lines);
                for (uint64_t to : passing.PassedTo) // each pass ends where a line begins
                    ASSERT_TRUE(framing.LineStarts.count(to) == 1) << "passed over to " << to;
                ASSERT_EQ(passing.Selected, every.Selected);
                ASSERT_TRUE(IsSubsequence(passing.Handed, every.Handed));
                for (const Text& line : every.Handed) {
                    if (line.find(callSign) != Text::npos && !line.empty()) {
                        ASSERT_TRUE(IsSubsequence({line}, passing.Handed)) << line;
                    }
                }
                EXPECT_EQ(passing.FirstEnd, every.FirstEnd);
                EXPECT_EQ(passing.BytesTaken, every.BytesTaken);
                EXPECT_EQ(passing.HandedOut, every.BytesTaken); // the passed over lines count
                EXPECT_EQ(every.HandedOut, every.BytesTaken);
                EXPECT_EQ(passing.StoppedAtMarker, every.StoppedAtMarker);
                if (callSign.empty()) {
                    EXPECT_TRUE(passing.PassedTo.empty());
                }
            }
        }
    }
    EXPECT_EQ(Errors.FailureCount, 0u);
}

// The first line is never passed over, so that how it ends is known when the first kept line is
// written; after it, a fill's lines without the call sign go in one step.
TEST_F(ReaderFills, TheFirstLineIsReadAndTheLinesAfterItArePassedOver) {
    Text name = Name("ALL.TXT");
    WriteFileBytes(name, "no call here\nnor here\nnor here\r\nK1ABC 73\r\nlast\n");
    Reading read = ReadLikeTheCopyLoop(name, 128, "K1ABC", true);
    EXPECT_EQ(read.Handed, (std::vector<Text>{"no call here", "K1ABC 73", "last"}));
    EXPECT_EQ(read.PassedTo, (std::vector<uint64_t>{32}));
    EXPECT_EQ(read.FirstEnd, LineEnd::Lf);
    EXPECT_EQ(Errors.FailureCount, 0u);
}

// The proof of a copy made from the whole log: every byte, from the first to the last, was
// handed out once and in order. A reading that stops early, a line dropped as too long, or a
// 0x1A before the end leaves bytes that were not.
TEST_F(ReaderFills, OnlyAReadingThatHandedOutEveryByteProvesTheWholeLog) {
    const std::string lines = "K1ABC W1XYZ FN42\r\nW1XYZ K1ABC -10\nK1ABC W1XYZ R-10\rlast";
    const struct {
        const char* situation;
        std::string log;
        size_t linesLeft; // lines the reading leaves unread
        bool whole;
    } cases[] = {
        {"read to its end", lines, 0, true},
        {"an empty log", "", 0, true},
        {"one line left unread", lines, 1, false},
        {"a line longer than the limit",
         lines + "\r\n" + std::string(LineLengthLimit + 1, 'x') + "\r\nend", 0, false},
        {"a 0x1A before the end", lines + "\r\n\x1A" + "after\r\n", 0, false},
    };
    Text name = Name("ALL.TXT");
    for (const auto& c : cases) {
        for (bool passing : {false, true}) {
            SCOPED_TRACE(std::string(c.situation) + (passing ? ", passing over" : ""));
            WriteFileBytes(name, c.log);
            size_t total = PlainFraming(c.log).Lines.size();
            const SelectionRule rule = SelectionRuleFor("W1XYZ K1ABC");
            LineSieve sieve = SelectedLinesHold(rule);
            OpenTextInput(1, name);
            Text line;
            for (size_t read = 0; read + c.linesLeft < total && !AtEndOfFile(1); read++) {
                if (!passing || PassOverLinesWithout(1, sieve).empty()) ReadTextLine(1, line);
            }
            EXPECT_EQ(InputHandedOutWhole(1), c.whole);
            CloseFile(1);
        }
    }
}
