// The line reader over arbitrary bytes: the file is read through AtEndOfFile and ReadTextLine,
// as the Filter run reads the log, and the lines must be exactly those of a plain framing written
// here (CR LF, CR or LF ends a line, 0x1A or the end of the file ends the reading, a last line
// without line end counts when it holds a byte), and the first line end that the reader reports
// must be the first one of that framing. Where the input asks for it, the lines without a call
// sign are passed over as the copy loop passes them (PassOverLinesWithout): then the lines that
// the selection rule keeps must be those it keeps of the plain framing, each stretch passed over
// must end where a line begins, and the first line end must still be known.
//
// The first input byte chooses how many bytes each read system call hands over (all it was
// asked for, or fewer), so that the stand-in's read-ahead window and the 128-byte blocks of
// the text layer meet the line ends at every kind of boundary. The second chooses the blocks per
// fill of the reader (1, 2, 3 or 128), whether lines are passed over, the length of the call
// sign, and a fault: none, or the first read from an offset (the next two bytes) fails or hands
// over nothing where the file goes on (a false end), once. Then come the call sign's bytes and
// the log. A fault ends the reading where the reader meets it: the lines read are then the first
// lines of the plain framing (with lines passed over, the kept lines are the first kept ones),
// never a piece of a line, and a failure is recorded; a reading that records none has read the
// whole log, and handed out every byte up to its end (or its 0x1A), once and in order.
#include "files/text/text_files.h"
#include "base/error_state.h"
#include "base/text_conversion.h"
#include "filter/line_selection.h"
#include "platform/posix/base/syscalls.h"
#include "platform/posix/wiring/wiring.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <set>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string logFolder;
std::string logName;
size_t readLimit = 0; // 0: reads are not cut short
off_t faultAt = -1;   // the first read from here fails or hands over nothing; -1: none
bool faultFails = false;
bool faulted = false;
ssize_t (*realPread)(int, void*, size_t, off_t) = nullptr;

// A read across faultAt hands over the bytes before it (a short read); the first one from
// faultAt fails or finds a false end.
ssize_t ShortPread(int fd, void* buffer, size_t count, off_t offset) {
    if (readLimit != 0 && count > readLimit) count = readLimit;
    if (faultAt >= 0 && !faulted && offset < faultAt && faultAt < offset + off_t(count))
        count = size_t(faultAt - offset);
    if (faultAt >= 0 && !faulted && offset == faultAt) {
        faulted = true;
        errno = EIO;
        return faultFails ? -1 : 0;
    }
    return realPread(fd, buffer, count, offset);
}

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    posix::WireStandIn();
    char folder[] = "/tmp/calltrim-line-reader-XXXXXX";
    if (mkdtemp(folder) == nullptr) std::abort();
    logFolder = folder;
    logName = logFolder + "/ALL.TXT";
    std::atexit([] {
        unlink(logName.c_str());
        rmdir(logFolder.c_str());
    });
    if (!CreateTextContext()) std::abort();
    realPread = posix::sys.pread;
    posix::sys.pread = ShortPread;
}

struct Framing {
    std::vector<std::string> Lines;
    LineEnd FirstEnd = LineEnd::None;
    std::set<uint64_t> LineStarts; // the offset right after each line end
};

Framing ReferenceFraming(const uint8_t* bytes, size_t size) {
    Framing framing;
    std::string line;
    bool lineOpen = false; // bytes since the last line end
    for (size_t i = 0; i < size && bytes[i] != 0x1A; i++) {
        if (bytes[i] != 0x0D && bytes[i] != 0x0A) {
            line += static_cast<char>(bytes[i]);
            lineOpen = true;
            continue;
        }
        framing.Lines.push_back(line);
        line.clear();
        lineOpen = false;
        LineEnd end = bytes[i] == 0x0A ? LineEnd::Lf : LineEnd::Cr;
        if (end == LineEnd::Cr && i + 1 < size && bytes[i + 1] == 0x0A) {
            end = LineEnd::CrLf;
            i++;
        }
        framing.LineStarts.insert(i + 1);
        if (framing.FirstEnd == LineEnd::None) framing.FirstEnd = end;
    }
    if (lineOpen) framing.Lines.push_back(line);
    return framing;
}

void WriteLog(const uint8_t* bytes, size_t size) {
    int fd = open(logName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        ssize_t written = write(fd, bytes + done, size - done);
        if (written <= 0) std::abort();
        done += static_cast<size_t>(written);
    }
    close(fd);
}

struct Choices {
    uint32_t BlocksPerFill = 1;
    bool Passing = false;
    off_t FaultAt = -1;
    bool FaultFails = false;
    Text CallSign;
};

// The second input byte, the fault's offset and the call sign after it; the rest of the input is
// the log.
Choices TakeChoices(const uint8_t*& data, size_t& size) {
    Choices choices;
    if (size == 0) return choices;
    uint8_t byte = *data++;
    size--;
    const uint32_t fills[] = {1, 2, 3, 128};
    choices.BlocksPerFill = fills[byte & 3];
    choices.Passing = (byte & 4) != 0;
    uint8_t fault = byte >> 6; // 1: a failed read, 2: a false end
    if ((fault == 1 || fault == 2) && size >= 2) {
        choices.FaultAt = off_t(data[0]) | off_t(data[1]) << 8;
        choices.FaultFails = fault == 1;
        data += 2;
        size -= 2;
    }
    size_t length = std::min<size_t>(byte >> 3 & 7, size);
    choices.CallSign.assign(reinterpret_cast<const char*>(data), length);
    data += length;
    size -= length;
    return choices;
}

struct Reading {
    std::vector<std::string> Lines; // every line handed to ReadTextLine
    std::vector<uint64_t> PassedTo; // where each stretch passed over ended
    LineEnd FirstEnd = LineEnd::None;
    uint64_t HandedOut = 0;
};

// A ReadTextLine that records a failure hands over no line: its empty text is the neutral
// result of a failed operation.
Reading ReadLog(const Choices& choices, size_t limit, const ErrorState& errors) {
    Reading reading;
    const SelectionRule rule = SelectionRuleFor(choices.CallSign);
    LineSieve sieve = SelectedLinesHold(rule);
    OpenTextInputInFills(1, logName, choices.BlocksPerFill);
    Text line;
    for (size_t steps = 1; !AtEndOfFile(1); steps++) {
        if (choices.Passing && !PassOverLinesWithout(1, sieve).empty()) {
            reading.PassedTo.push_back(InputBytesTaken(1));
        } else {
            uint32_t failures = errors.FailureCount;
            ReadTextLine(1, line);
            if (errors.FailureCount == failures) reading.Lines.push_back(line);
        }
        if (steps > limit) std::abort(); // stuck
    }
    reading.FirstEnd = FirstLineEnd(1);
    reading.HandedOut = InputBytesHandedOut(1);
    CloseFile(1);
    return reading;
}

std::vector<std::string> Selected(const std::vector<std::string>& lines, const Text& callSign) {
    std::vector<std::string> selected;
    const SelectionRule rule = SelectionRuleFor(callSign);
    for (const std::string& line : lines) {
        if (IsLineSelected(line, rule)) selected.push_back(line);
    }
    return selected;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (size == 0) return 0;
    readLimit = data[0] < 128 ? 0 : data[0] - 127u; // half the inputs: short reads of 1..128
    data++;
    size--;
    Choices choices = TakeChoices(data, size);
    WriteLog(data, size);
    faultAt = choices.FaultAt;
    faultFails = choices.FaultFails;
    faulted = false;

    ErrorState errors;
    AttachErrorState(&errors);
    Reading reading = ReadLog(choices, size + 2, errors);
    AttachErrorState(nullptr);

    bool whole = errors.FailureCount == 0;
    if (!whole && !faulted) std::abort(); // a failure that no fault explains
    Framing reference = ReferenceFraming(data, size);
    const uint8_t* marker = static_cast<const uint8_t*>(std::memchr(data, 0x1A, size));
    if (whole && reading.HandedOut != (marker != nullptr ? size_t(marker - data) : size))
        std::abort();
    for (uint64_t to : reading.PassedTo) {
        if (reference.LineStarts.count(to) == 0) std::abort();
    }
    if (whole && reading.FirstEnd != reference.FirstEnd) std::abort();
    std::vector<std::string> read = reading.Lines;
    std::vector<std::string> expected = reference.Lines;
    if (choices.Passing) {
        read = Selected(reading.Lines, choices.CallSign);
        expected = Selected(reference.Lines, choices.CallSign);
    }
    // What a fault leaves are the first lines, and only a recorded failure leaves fewer.
    bool first =
        read.size() <= expected.size() && std::equal(read.begin(), read.end(), expected.begin());
    if (!first || (whole && read.size() != expected.size())) std::abort();
    return 0;
}
