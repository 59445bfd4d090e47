// Write-behind: what is written to a file that no other handle may open is gathered in the
// handle and passed to the OS kWriteBehindSize bytes at a time. A copy written a line at a time,
// two WriteFile calls per line, then costs one write(2) per 64 KiB instead of two per line.
//
// A held write must not turn a full disk into a late surprise: bytes are only held where disk
// space for them has been reserved beforehand (fallocate with FALLOC_FL_KEEP_SIZE, which leaves
// the file's size alone). When no space can be reserved (the disk is full, or the file system
// cannot reserve) the handle stops holding, and from then on every WriteFile goes straight to
// the OS and reports its own failure. Space reserved beyond the end is given back at close.
//
// Held bytes are passed on before anything that could see the file through the handle (a read,
// a move to the end, SetEndOfFile, CloseHandle) and when the process ends, as Windows keeps what
// WriteFile took when a process ends without closing its files. From that last flush on nothing
// is held any more: the program's thread may still write while another thread ends the process.
#include "files.h"
#include "internal/file_handle.h"
#include "internal/file_writes.h"
#include "internal/write_behind.h"

#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace posix {
namespace {

// Guards the held bytes of every handle and the list of write-behind handles: WriteFile runs on
// the program's thread, the flush at the end of the process may run on the control-event thread.
std::mutex writeBehindLock;
std::vector<FileHandle*> writeBehindFiles;
// Set while this thread holds writeBehindLock. A failed system call inside the write-behind may
// end the process (a fatal error number): the way out then finds this thread between two steps
// of its own and passes on without the lock, which it cannot take again.
thread_local bool lockedHere = false;

struct LockedWriteBehind {
    LockedWriteBehind() {
        writeBehindLock.lock();
        lockedHere = true;
    }
    ~LockedWriteBehind() {
        lockedHere = false;
        writeBehindLock.unlock();
    }
    LockedWriteBehind(const LockedWriteBehind&) = delete;
    LockedWriteBehind& operator=(const LockedWriteBehind&) = delete;
};

// Set by the flush on the way out of the process: the program's thread may still be writing
// until the process is gone, and what it writes then is held no more (it would be lost).
bool processEnding = false;

off_t HeldEnd(const FileHandle& file) {
    return file.heldStart + off_t(file.heldLength);
}

// Writes the held bytes at heldStart and lets go of them, also when the write fails; returns the
// errno of the failure or 0.
int WriteHeld(FileHandle* file, size_t* done) {
    *done = 0;
    if (file->heldLength == 0) return 0;
    int error = WriteAllAt(file, file->heldStart, file->held.data(), file->heldLength, done);
    file->heldLength = 0;
    return error;
}

// Whether a truncation that failed left nothing to do: some file systems (FUSE FAT) refuse to
// set a file's end at the length it already has (EPERM, EINVAL), where Windows succeeds.
bool EndsThereAlready(FileHandle* file, off_t end) {
    int error = errno;
    struct stat st {};
    bool there = (error == EPERM || error == EINVAL) &&
                 RetryInterrupted([&] { return sys.fstat(file->fd, &st); }) == 0 &&
                 st.st_size == end;
    errno = error;
    return there;
}

// Gives back the disk space reserved beyond the end of the file: a truncation to the file's own
// size frees the blocks past it. False with errno set.
bool GiveBackReservation(FileHandle* file) {
    if (file->reservedEnd == 0) return true;
    file->reservedStart = file->reservedEnd = 0;
    struct stat st {};
    if (RetryInterrupted([&] { return sys.fstat(file->fd, &st); }) != 0) return false;
    return RetryInterrupted([&] { return sys.ftruncate(file->fd, st.st_size); }) == 0 ||
           EndsThereAlready(file, st.st_size); // it keeps the space: the file is whole all the same
}

// The handle holds no more: it leaves the write-behind, and the space reserved for it is given
// back. Its writes go straight to the OS from now on, without the lock, so the flush at process
// exit must not touch the file (its truncation to the size it found could cut such a write).
void StopHolding(FileHandle* file) {
    file->holdsWrites = false;
    auto found = std::find(writeBehindFiles.begin(), writeBehindFiles.end(), file);
    if (found != writeBehindFiles.end()) writeBehindFiles.erase(found);
    (void)GiveBackReservation(file);
}

// WriteHeld for the program's own calls. After a failure the rest of the held bytes is lost and
// the handle stops holding; the pointer goes back to where the written part ends, so that the
// next write follows it, as after a WriteFile that failed part way. False with errno set.
bool PassOn(FileHandle* file) {
    off_t end = HeldEnd(*file);
    size_t done = 0;
    int error = WriteHeld(file, &done);
    if (error == 0) return true;
    StopHolding(file);
    if (file->position == end) file->position = file->heldStart + off_t(done);
    errno = error;
    return false;
}

// Makes sure disk space is reserved for [from, end): a reservation that reaches `from` is
// lengthened, any other is replaced, by at least kReserveStep. False when none can be made.
bool Reserve(FileHandle* file, off_t from, off_t end) {
    if (from >= file->reservedStart && end <= file->reservedEnd) return true;
    bool lengthens = from >= file->reservedStart && from <= file->reservedEnd;
    off_t start = lengthens ? file->reservedEnd : from;
    off_t length = std::max(kReserveStep, end - start);
    if (RetryInterrupted([&] { return sys.reserve_space(file->fd, start, length); }) != 0)
        return false;
    if (!lengthens) file->reservedStart = from;
    file->reservedEnd = start + length;
    return true;
}

void PassOnAtExit() {
    PassOnAllHeldWrites(true);
}

} // namespace

void StartWriteBehind(FileHandle* file) {
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(PassOnAtExit); });
    LockedWriteBehind guard;
    writeBehindFiles.push_back(file);
    file->holdsWrites = true;
}

int HoldWrite(FileHandle* file, const char* bytes, size_t count, size_t* done) {
    LockedWriteBehind guard;
    bool follows = file->heldLength == 0 || HeldEnd(*file) == file->position;
    bool fits = file->heldLength + count <= kWriteBehindSize;
    if ((!follows || !fits) && !PassOn(file)) return errno;
    bool small = count <= kWriteBehindSize;
    if (small && file->holdsWrites &&
        (processEnding || !Reserve(file, file->position, file->position + off_t(count)))) {
        if (!PassOn(file)) return errno;
        StopHolding(file); // no space set aside, or the process ends: straight through now
    }
    if (!small || !file->holdsWrites) {
        if (!PassOn(file)) return errno;
        return WriteAllAt(file, file->position, bytes, count, done);
    }
    if (file->held.empty()) file->held.resize(kWriteBehindSize);
    if (file->heldLength == 0) file->heldStart = file->position;
    std::memcpy(file->held.data() + file->heldLength, bytes, count);
    file->heldLength += count;
    *done = count;
    return 0;
}

bool PassOnHeldWrites(FileHandle* file) {
    LockedWriteBehind guard;
    return PassOn(file);
}

bool EndWriteBehind(FileHandle* file) {
    LockedWriteBehind guard;
    auto found = std::find(writeBehindFiles.begin(), writeBehindFiles.end(), file);
    if (found == writeBehindFiles.end()) return true;
    writeBehindFiles.erase(found);
    size_t done = 0;
    int error = WriteHeld(file, &done);
    if (!GiveBackReservation(file) && error == 0) error = errno;
    errno = error;
    return error == 0;
}

bool TruncateFile(FileHandle* file, off_t end) {
    LockedWriteBehind guard;
    if (!PassOn(file)) return false;
    if (RetryInterrupted([&] { return sys.ftruncate(file->fd, end); }) != 0)
        return EndsThereAlready(file, end);
    file->reservedStart = file->reservedEnd = 0; // what was reserved past the end is free again
    return true;
}

void PassOnAllHeldWrites(bool mayWait) {
    std::unique_lock<std::mutex> guard(writeBehindLock, std::defer_lock);
    if (lockedHere) {
        if (!mayWait) return; // a fatal signal inside the write-behind: held bytes may be half-new
    } else if (mayWait) {
        guard.lock();
    } else if (!guard.try_lock()) {
        return;
    }
    int savedErrno = errno;
    processEnding = true;
    for (FileHandle* file : writeBehindFiles) {
        size_t done = 0;
        (void)WriteHeld(file, &done);
        (void)GiveBackReservation(file);
    }
    errno = savedErrno;
}

} // namespace posix
