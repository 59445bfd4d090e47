// The log's reader when a read fails partway through a fill of its buffer: the failure is
// reported when the bytes before it have been taken, so the lines come, the line the failure
// cuts is dropped and the failures are recorded exactly as when each block is read on its own.
// The failure ends the reading, whether or not the reads after it would fail too: the lines
// handed out are the first lines of the log, and the count of the bytes handed out stops short
// of the log's length.
#include "files/text/text_files.h"
#include "filter/line_selection.h"
#include "platform/posix/files/files.h"
#include "platform/posix/testing/fault_injection.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

namespace faults = posix::faults;

struct Outcome {
    std::vector<Text> Selected;
    uint32_t Failures = 0;
    ErrorNumberValue LastError = 0;
    uint64_t HandedOut = 0;
};

bool operator==(const Outcome& a, const Outcome& b) {
    return a.Selected == b.Selected && a.Failures == b.Failures && a.LastError == b.LastError &&
           a.HandedOut == b.HandedOut;
}

class ReadFaults : public TempFolderTest {
  protected:
    void TearDown() override {
        faults::Disarm();
        TempFolderTest::TearDown();
    }

    // Reads as the copy loop does, with the second window of the stand-in's read-ahead failing
    // (once, or that read and every one after it).
    Outcome ReadWithFailure(const Text& name, uint32_t blocksPerFill, bool passing,
                            bool persistent) {
        Errors = {};
        const Text callSign = "K1ABC";
        const SelectionRule rule = SelectionRuleFor(callSign);
        LineSieve sieve = SelectedLinesHold(rule);
        Outcome outcome;
        faults::Arm({2, EIO, persistent, faults::Pread}); // the first window comes with the open
        OpenTextInputInFills(1, name, blocksPerFill);
        Text line;
        while (!AtEndOfFile(1)) {
            if (passing && !PassOverLinesWithout(1, sieve).empty()) continue;
            ReadTextLine(1, line);
            if (IsLineSelected(line, rule)) outcome.Selected.push_back(line);
        }
        outcome.HandedOut = InputBytesHandedOut(1);
        CloseFile(1);
        faults::Disarm();
        EXPECT_TRUE(faults::Fired());
        outcome.Failures = Errors.FailureCount;
        outcome.LastError = Errors.ErrorNumber;
        return outcome;
    }
};

} // namespace

// The window boundary falls on the third block of a fill of three blocks, inside a line that
// holds the call sign.
TEST_F(ReadFaults, AReadThatFailsMidFillEndsLinesAsReadingBlockByBlockDoes) {
    std::string log;
    for (int i = 0; log.size() < 2 * posix::kReadAheadSize + 1000; i++) {
        log += i % 7 == 0 ? "231215_101530    14.074 Rx FT8    -12  0.2 1234 K1ABC W9XYZ FN42"
                          : "231215_101530    14.074 Rx FT8    -12  0.2 1234 CQ W9XYZ EN61";
        log += "\r\n";
    }
    ASSERT_EQ((posix::kReadAheadSize / 128) % 3, 2u); // block 2048 is the third of its fill
    Text name = Name("ALL.TXT");
    WriteFileBytes(name, log);
    size_t kept = 0; // the lines that a reading without failure keeps
    for (size_t at = 0; (at = log.find(" K1ABC ", at)) != std::string::npos; at++)
        kept++;
    Outcome once = ReadWithFailure(name, 1, false, false);
    for (bool persistent : {false, true}) {
        Outcome blockByBlock = ReadWithFailure(name, 1, false, persistent);
        EXPECT_TRUE(blockByBlock == once) << "a failure that persists reads no more";
        EXPECT_EQ(blockByBlock.Failures, 1u);
        EXPECT_EQ(blockByBlock.LastError, 72); // ERROR_GEN_FAILURE, from EIO
        EXPECT_GT(blockByBlock.Selected.size(), 0u);
        EXPECT_LT(blockByBlock.Selected.size(), kept);
        EXPECT_LT(blockByBlock.HandedOut, posix::kReadAheadSize);
        for (uint32_t fill : {2u, 3u, 128u}) {
            for (bool passing : {false, true}) {
                SCOPED_TRACE("fill of " + std::to_string(fill) + (passing ? ", passing" : "") +
                             (persistent ? ", every read after fails" : ""));
                EXPECT_TRUE(ReadWithFailure(name, fill, passing, persistent) == blockByBlock);
            }
        }
    }
}
