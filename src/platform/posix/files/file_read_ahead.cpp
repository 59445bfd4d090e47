// Read-ahead in the background: while the program works through one window of a file, a
// thread of the stand-in reads the windows after it, so that the system calls and the copy out
// of the page cache leave the program's own thread, and the program seldom waits for them.
//
// The windows asked for are a queue of at most kReadAheadDepth, always those right after the
// window handed out last, read one at a time and in order. A window is waited for when it is
// needed; the queue is thrown away when the file is written, truncated or read elsewhere, and
// closing the file ends the thread. A window shorter than its size (the end of the file) or a
// read that failed ends the queue: nothing after it is read. A failed read is reported when its
// window is needed, as the same read made at that moment would have been. A window is read
// as Windows reads a file: a short read is followed by the next until the window is full or a
// read hands over nothing, so that a window ends short only where a read found an end. Where no
// thread can be started, the file is read without one: each window when it is needed (the start is
// tried again for the next window).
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
    struct Window {
        std::vector<char> bytes; // the worker's alone while it reads this window
        ssize_t count = 0;
        int error = 0;
    };
    std::mutex lock;
    std::condition_variable asked; // the worker waits for windows to read
    std::condition_variable done;  // the program waits for a window read
    Window windows[kReadAheadDepth];
    off_t first = 0;      // the file offset of the oldest window asked for
    size_t head = 0;      // its place in windows
    size_t wanted = 0;    // windows asked for and not handed out, from first on
    size_t read = 0;      // of those, the ones read: always the first ones
    bool ended = false;   // the last one read ends the queue (the file's end, or a failure)
    bool reading = false; // the worker is reading the window after the ones read
    bool stopping = false;
    int fd = -1;
    pthread_t worker;
};

namespace {

void* ReadWindowsAsked(void* argument) {
    auto* ahead = static_cast<ReadAhead*>(argument);
    std::unique_lock<std::mutex> held(ahead->lock);
    for (;;) {
        ahead->asked.wait(held, [ahead] { return ahead->read < ahead->wanted || ahead->stopping; });
        if (ahead->stopping) return nullptr;
        ReadAhead::Window& window = ahead->windows[(ahead->head + ahead->read) % kReadAheadDepth];
        off_t offset = ahead->first + off_t(ahead->read * kReadAheadSize);
        ahead->reading = true;
        held.unlock();
        ssize_t count = ReadWindowAt(ahead->fd, window.bytes.data(), offset);
        int error = count < 0 ? errno : 0;
        held.lock();
        ahead->reading = false;
        window.count = count;
        window.error = error;
        ahead->read++;
        if (count < ssize_t(kReadAheadSize)) { // nothing after this window is read
            ahead->wanted = ahead->read;
            ahead->ended = true;
        }
        ahead->done.notify_all();
    }
}

// Throws the queue away, once the window being read (if any) is done; the lock is held.
void EmptyQueue(ReadAhead* ahead, std::unique_lock<std::mutex>& held) {
    ahead->done.wait(held, [ahead] { return !ahead->reading; });
    ahead->wanted = 0;
    ahead->read = 0;
    ahead->ended = false;
}

// The read-ahead with its thread started; nullptr when no thread could be had.
ReadAhead* NewReadAhead(int fd) {
    auto* ahead = new ReadAhead();
    for (ReadAhead::Window& window : ahead->windows)
        window.bytes.resize(kReadAheadSize);
    ahead->fd = fd;
    if (sys.start_thread(&ahead->worker, ReadWindowsAsked, ahead) == 0) return ahead;
    delete ahead;
    return nullptr;
}

} // namespace

ssize_t ReadWindowAt(int fd, char* bytes, off_t offset) {
    size_t done = 0;
    while (done < kReadAheadSize) {
        ssize_t count = RetryInterrupted([&] {
            return sys.pread(fd, bytes + done, kReadAheadSize - done, offset + off_t(done));
        });
        if (count < 0 && done == 0) return -1;
        if (count <= 0) break;
        done += static_cast<size_t>(count);
    }
    return static_cast<ssize_t>(done);
}

void StartReadAhead(FileHandle* file, off_t offset) {
    if (file->readAhead == nullptr) file->readAhead = NewReadAhead(file->fd);
    ReadAhead* ahead = file->readAhead;
    if (ahead == nullptr) return;
    std::unique_lock<std::mutex> held(ahead->lock);
    if (ahead->wanted > 0 && ahead->first != offset) EmptyQueue(ahead, held);
    if (ahead->wanted == 0) {
        ahead->first = offset;
        ahead->ended = false;
    }
    if (ahead->ended || ahead->wanted == kReadAheadDepth) return;
    ahead->wanted = kReadAheadDepth;
    ahead->asked.notify_all();
}

bool TakeReadAhead(FileHandle* file, off_t offset, bool* read) {
    ReadAhead* ahead = file->readAhead;
    if (ahead == nullptr) return false;
    std::unique_lock<std::mutex> held(ahead->lock);
    if (ahead->wanted == 0 || ahead->first != offset) {
        if (ahead->wanted > 0) EmptyQueue(ahead, held);
        return false;
    }
    ahead->done.wait(held, [ahead] { return ahead->read > 0; });
    ReadAhead::Window& window = ahead->windows[ahead->head];
    ahead->head = (ahead->head + 1) % kReadAheadDepth;
    ahead->first += off_t(kReadAheadSize);
    ahead->wanted--;
    ahead->read--;
    file->windowLength = 0;
    *read = window.count >= 0;
    if (!*read) {
        errno = window.error;
        return true;
    }
    file->window.swap(window.bytes);
    window.bytes.resize(kReadAheadSize);
    file->windowStart = offset;
    file->windowLength = static_cast<size_t>(window.count);
    return true;
}

void DropReadAhead(FileHandle* file) {
    if (file->readAhead == nullptr) return;
    std::unique_lock<std::mutex> held(file->readAhead->lock);
    EmptyQueue(file->readAhead, held);
}

void StopReadAhead(FileHandle* file) {
    ReadAhead* ahead = file->readAhead;
    if (ahead == nullptr) return;
    {
        std::lock_guard<std::mutex> held(ahead->lock);
        ahead->stopping = true;
        ahead->asked.notify_all();
    }
    pthread_join(ahead->worker, nullptr);
    delete ahead;
    file->readAhead = nullptr;
}

} // namespace posix
