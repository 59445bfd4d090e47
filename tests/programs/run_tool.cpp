// The program's own run (start-up, the Filter run, the exit sequence), for the terminal tests
// in tests/posix, with one way to end it that the program itself cannot be made to take from
// outside: a fatal error number in the middle of the copy loop, or once the log has been read.
//
//   run_tool [fatal-on-read | fatal-on-copy-close]
//
// With "fatal-on-read", the first read of a file records error number 241, as a corrupt
// memory arena would, which ends the process at once with exit code 255. With
// "fatal-on-copy-close" the same happens when ALL.TMP is closed after the whole log was read
// (its second truncation: the first empties it as it is opened).
#include "filter/filter_run.h"
#include "base/error_state.h"
#include "frame/exit_sequence.h"
#include "frame/startup.h"
#include "platform/posix/base/syscalls.h"
#include "support/test_platform.h"

#include <cstring>
#include <unistd.h>

namespace {

ssize_t FatalRead(int, void*, size_t, off_t) {
    RecordFailure(241);
    return -1;
}

int FatalSecondTruncate(int fd, off_t length) {
    static int truncations = 0;
    if (++truncations == 2) RecordFailure(241);
    return ftruncate(fd, length);
}

} // namespace

int main(int argc, char** argv) {
    ReadyTestPlatform();
    if (argc > 1 && std::strcmp(argv[1], "fatal-on-read") == 0) posix::sys.pread = FatalRead;
    if (argc > 1 && std::strcmp(argv[1], "fatal-on-copy-close") == 0)
        posix::sys.ftruncate = FatalSecondTruncate;
    StartUp();
    FilterRun();
    RunExitSequence();
}
