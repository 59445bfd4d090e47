// The line reader over arbitrary bytes: the file is read through OpenTextInput, AtEndOfFile and
// ReadTextLine, as the Filter run reads the log, and the lines must be exactly those of a plain
// framing written here (CR LF, CR or LF ends a line, 0x1A or the end of the file ends the
// reading, a last line without line end counts when it holds a byte), and the first line end
// that the reader reports must be the first one of that framing.
//
// The first input byte chooses how many bytes each read system call hands over (all it was
// asked for, or fewer), so that the stand-in's read-ahead window and the 128-byte blocks of
// the text layer meet the line ends at every kind of boundary.
#include "files/text_files.h"
#include "base/error_state.h"
#include "base/text_conversion.h"
#include "platform/posix/base/syscalls.h"
#include "platform/posix/wiring/wiring.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string logFolder;
std::string logName;
size_t readLimit = 0; // 0: reads are not cut short
ssize_t (*realPread)(int, void*, size_t, off_t) = nullptr;

ssize_t ShortPread(int fd, void* buffer, size_t count, off_t offset) {
    return realPread(fd, buffer, readLimit != 0 && count > readLimit ? readLimit : count, offset);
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    if (size == 0) return 0;
    readLimit = data[0] < 128 ? 0 : data[0] - 127u; // half the inputs: short reads of 1..128
    WriteLog(data + 1, size - 1);

    ErrorState errors;
    AttachErrorState(&errors);
    OpenTextInput(1, logName);
    std::vector<std::string> lines;
    Text line;
    while (!AtEndOfFile(1)) {
        ReadTextLine(1, line);
        lines.push_back(line);
        if (lines.size() > size) std::abort(); // more lines than bytes: the reader is stuck
    }
    LineEnd firstEnd = FirstLineEnd(1);
    CloseFile(1);
    AttachErrorState(nullptr);

    if (errors.FailureCount != 0) std::abort();
    Framing reference = ReferenceFraming(data + 1, size - 1);
    if (lines != reference.Lines || firstEnd != reference.FirstEnd) std::abort();
    return 0;
}
