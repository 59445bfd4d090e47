// Read-ahead in the background: while the program works through one window of a file, a
// thread of the stand-in reads the next window, so that the system call and the copy out of
// the page cache leave the program's own thread.
//
// At most one read is in flight, always of the window right after the one handed out last. It
// is waited for when that window is needed and thrown away when the file is written, truncated
// or read elsewhere; closing the file ends the thread. A read that failed is reported when its
// window is needed, as the same read made at that moment would have been. Where no thread can
// be started, the file is read without one: each window when it is needed (the start is tried
// again for the next window).
#include "files.h"
#include "internal/file_handle.h"
#include "internal/read_ahead.h"

#include "platform/posix/base/errors.h"
#include "platform/posix/base/syscalls.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <vector>

namespace posix {

struct ReadAhead {
    std::mutex lock;
    std::condition_variable changed;
    bool pending = false; // a read asked for and not made yet
    bool ready = false;   // the read of `offset` is done
    bool stopping = false;
    off_t offset = 0;
    ssize_t count = 0;
    int error = 0;
    std::vector<char> bytes; // the worker's alone while a read is pending
    int fd = -1;
    pthread_t worker;
};

namespace {

void* ReadWindowsAsked(void* argument) {
    auto* ahead = static_cast<ReadAhead*>(argument);
    int fd = ahead->fd;
    std::unique_lock<std::mutex> held(ahead->lock);
    for (;;) {
        ahead->changed.wait(held, [ahead] { return ahead->pending || ahead->stopping; });
        if (ahead->stopping) return nullptr;
        off_t offset = ahead->offset;
        held.unlock();
        ssize_t count = RetryInterrupted(
            [&] { return sys.pread(fd, ahead->bytes.data(), kReadAheadSize, offset); });
        int error = count < 0 ? errno : 0;
        held.lock();
        ahead->count = count;
        ahead->error = error;
        ahead->pending = false;
        ahead->ready = true;
        ahead->changed.notify_all();
    }
}

// Waits for the read in flight, if any; the lock is held on return.
std::unique_lock<std::mutex> Settled(ReadAhead* ahead) {
    std::unique_lock<std::mutex> held(ahead->lock);
    ahead->changed.wait(held, [ahead] { return !ahead->pending; });
    return held;
}

// The read-ahead with its thread started; nullptr when no thread could be had.
ReadAhead* NewReadAhead(int fd) {
    auto* ahead = new ReadAhead();
    ahead->bytes.resize(kReadAheadSize);
    ahead->fd = fd;
    if (sys.start_thread(&ahead->worker, ReadWindowsAsked, ahead) == 0) return ahead;
    delete ahead;
    return nullptr;
}

} // namespace

void StartReadAhead(FileHandle* file, off_t offset) {
    if (file->readAhead == nullptr) file->readAhead = NewReadAhead(file->fd);
    ReadAhead* ahead = file->readAhead;
    if (ahead == nullptr) return;
    std::unique_lock<std::mutex> held = Settled(ahead);
    ahead->offset = offset;
    ahead->ready = false;
    ahead->pending = true;
    ahead->changed.notify_all();
}

bool TakeReadAhead(FileHandle* file, off_t offset, bool* read) {
    ReadAhead* ahead = file->readAhead;
    if (ahead == nullptr) return false;
    std::unique_lock<std::mutex> held = Settled(ahead);
    bool usable = ahead->ready && ahead->offset == offset;
    ahead->ready = false;
    if (!usable) return false;
    file->windowLength = 0;
    *read = ahead->count >= 0;
    if (!*read) {
        errno = ahead->error;
        return true;
    }
    file->window.swap(ahead->bytes);
    ahead->bytes.resize(kReadAheadSize);
    file->windowStart = offset;
    file->windowLength = static_cast<size_t>(ahead->count);
    return true;
}

void DropReadAhead(FileHandle* file) {
    if (file->readAhead == nullptr) return;
    std::unique_lock<std::mutex> held = Settled(file->readAhead);
    file->readAhead->ready = false;
}

void StopReadAhead(FileHandle* file) {
    ReadAhead* ahead = file->readAhead;
    if (ahead == nullptr) return;
    {
        std::lock_guard<std::mutex> held(ahead->lock);
        ahead->stopping = true;
        ahead->changed.notify_all();
    }
    pthread_join(ahead->worker, nullptr);
    delete ahead;
    file->readAhead = nullptr;
}

} // namespace posix
