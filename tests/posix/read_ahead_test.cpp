// The stand-in's background read-ahead: while a file is read window by window, the next
// window is read by another thread. What it read must never stand in for bytes written since,
// and its failure belongs to the read that needs its window.
#include "platform/posix/testing/fault_injection.h"
#include "platform/posix/files/files.h"
#include "platform/posix/base/syscalls.h"
#include "platform/win32.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace faults = posix::faults;

std::atomic<int> preadsDone{0};
ssize_t (*realPread)(int, void*, size_t, off_t) = nullptr;

ssize_t CountedPread(int fd, void* buffer, size_t count, off_t offset) {
    ssize_t result = realPread(fd, buffer, count, offset);
    ++preadsDone;
    return result;
}

class ReadAhead : public TempFolderTest {
  protected:
    std::filesystem::path file;

    void SetUp() override {
        TempFolderTest::SetUp();
        file = Folder / "log.txt";
        std::string bytes(3 * posix::kReadAheadSize, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 23);
        std::ofstream(file, std::ios::binary) << bytes;
        Bytes = bytes;
    }

    void TearDown() override {
        faults::Disarm();
        TempFolderTest::TearDown();
    }

    HANDLE Open(DWORD access) {
        return CreateFileW(file.u16string().c_str(), access, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Reads the file to its end, 128 bytes at a time as the text layer reads, each read expected
    // to succeed, and closes it.
    static std::string ReadToTheEndAndClose(HANDLE handle) {
        std::string read;
        for (;;) {
            char block[128];
            DWORD count = 0;
            if (!ReadFile(handle, block, sizeof block, &count, nullptr)) {
                ADD_FAILURE() << "a read failed after " << read.size() << " bytes";
                break;
            }
            if (count == 0) break;
            read.append(block, count);
        }
        CloseHandle(handle);
        return read;
    }

    std::string Bytes;
};

// A window after the one in use has been read in the background (the test waits for that
// read: the next window, then the one after it) before the program writes into it through the
// same handle; reading there gives the new bytes.
TEST_F(ReadAhead, BytesWrittenAfterAWindowAheadWasReadAreReadBack) {
    for (size_t ahead : {1u, 2u}) {
        if (ahead > posix::kReadAheadDepth) continue;
        SCOPED_TRACE(std::to_string(ahead) + " window(s) ahead");
        HANDLE handle = Open(GENERIC_READ | GENERIC_WRITE);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        realPread = posix::sys.pread;
        posix::sys.pread = CountedPread;
        preadsDone = 0;
        char block[128];
        DWORD count = 0;
        ASSERT_TRUE(ReadFile(handle, block, sizeof block, &count, nullptr));
        // This window, then those ahead in the background, up to the read that finds the end
        // of the file's three windows: after that the background thread calls nothing more,
        // and the table may be put back.
        int quiet = 1 + static_cast<int>(std::min<size_t>(posix::kReadAheadDepth, 3));
        while (preadsDone < quiet)
            std::this_thread::yield();
        posix::sys.pread = realPread;
        auto there = static_cast<LONG>(ahead * posix::kReadAheadSize);
        ASSERT_EQ(SetFilePointer(handle, there, nullptr, FILE_BEGIN), DWORD(there));
        ASSERT_TRUE(WriteFile(handle, "XYZ", 3, &count, nullptr));
        ASSERT_EQ(SetFilePointer(handle, there, nullptr, FILE_BEGIN), DWORD(there));
        ASSERT_TRUE(ReadFile(handle, block, 4, &count, nullptr));
        EXPECT_EQ(std::string(block, count), "XYZ" + Bytes.substr(size_t(there) + 3, 1));
        CloseHandle(handle);
    }
}

// Read 128 bytes at a time, as the text layer reads: the background read of the second or the
// third window fails; the read that needs that window reports it, once, and the read tried
// again gets the bytes.
TEST_F(ReadAhead, AFailedReadIsReportedWhereItsWindowIsNeeded) {
    for (unsigned long failing : {2ul, 3ul}) {
        SCOPED_TRACE("read " + std::to_string(failing) + " fails");
        HANDLE handle = Open(GENERIC_READ);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        faults::Arm({failing, EIO, false, faults::Pread}); // the windows before it come
        std::string read;
        int failures = 0;
        while (read.size() < Bytes.size() && failures < 2) {
            char block[128];
            DWORD count = 0;
            if (!ReadFile(handle, block, sizeof block, &count, nullptr)) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
                EXPECT_EQ(read.size(), (failing - 1) * posix::kReadAheadSize)
                    << "failed before its window";
                ++failures;
                continue;
            }
            if (count == 0) break;
            read.append(block, count);
        }
        // Closed before the real calls come back: the close ends the background read, which
        // may still be calling through the table.
        CloseHandle(handle);
        faults::Disarm();
        EXPECT_TRUE(faults::Fired());
        EXPECT_EQ(failures, 1);
        EXPECT_TRUE(read == Bytes) << "bytes differ, " << read.size() << " read";
    }
}

std::atomic<off_t> faultAt{-1};
std::atomic<bool> faultShort{false}; // the read hands over half it was asked for, else nothing
std::atomic<bool> faulted{false};

// A read across faultAt hands over the bytes before it; the first read from faultAt is short or
// hands over nothing.
ssize_t FaultyPread(int fd, void* buffer, size_t count, off_t offset) {
    if (!faulted && offset < faultAt && faultAt < offset + off_t(count))
        count = size_t(faultAt - offset);
    if (offset == faultAt && !faulted.exchange(true))
        return faultShort ? realPread(fd, buffer, count / 2, offset) : 0;
    return realPread(fd, buffer, count, offset);
}

// A read system call that hands over fewer bytes than asked is followed by the next, as
// Windows reads a file: every 128-byte ReadFile before the end is whole. One that hands over
// nothing where the file goes on (a false end, which a faulty file system gives) ends that
// ReadFile there, at the right place; the next ReadFile reads on from there, never from the
// window after.
TEST_F(ReadAhead, AShortReadIsReadOnAndAFalseEndEndsOneReadWhereItIs) {
    const off_t edge = off_t(posix::kReadAheadSize);
    for (bool shortRead : {true, false}) {
        for (off_t at : {edge, edge + 5000, 2 * edge}) {
            SCOPED_TRACE(std::string(shortRead ? "a short read" : "a false end") + " at " +
                         std::to_string(at));
            HANDLE handle = Open(GENERIC_READ);
            ASSERT_NE(handle, INVALID_HANDLE_VALUE);
            realPread = posix::sys.pread;
            faultAt = at;
            faultShort = shortRead;
            faulted = false;
            posix::sys.pread = FaultyPread;
            std::string read;
            std::vector<size_t> cutAt; // where a ReadFile before the end came back short
            for (int empty = 0; read.size() < Bytes.size() && empty < 3;) {
                char block[128];
                DWORD count = 0;
                ASSERT_TRUE(ReadFile(handle, block, sizeof block, &count, nullptr));
                if (count < sizeof block && read.size() + count < Bytes.size())
                    cutAt.push_back(read.size() + count);
                empty = count == 0 ? empty + 1 : 0;
                read.append(block, count);
            }
            CloseHandle(handle);
            posix::sys.pread = realPread;
            EXPECT_TRUE(faulted);
            EXPECT_TRUE(read == Bytes) << "bytes differ, " << read.size() << " read";
            if (shortRead) {
                EXPECT_TRUE(cutAt.empty()) << "a read came back short at " << cutAt.front();
            } else {
                EXPECT_EQ(cutAt, std::vector<size_t>{size_t(at)});
            }
        }
    }
}

// The windows read ahead stop at the end of the file: a file of three whole windows is read
// with one read each and one more that finds the end, however deep the read-ahead goes.
TEST_F(ReadAhead, ReadsNothingPastTheEndOfTheFile) {
    HANDLE handle = Open(GENERIC_READ);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    faults::Arm({0, 0, false, faults::Pread}); // counts only
    std::string read = ReadToTheEndAndClose(handle);
    faults::Disarm();
    EXPECT_EQ(faults::CountedCalls(), 4u);
    EXPECT_TRUE(read == Bytes) << "bytes differ, " << read.size() << " read";
}

// No thread can be had for the read-ahead (the first start fails, or every start does): the
// file is read all the same, window by window on the reading thread, and nothing is lost.
TEST_F(ReadAhead, WithoutAThreadTheFileIsReadWhole) {
    for (bool everyStart : {false, true}) {
        SCOPED_TRACE(everyStart ? "every start fails" : "the first start fails");
        HANDLE handle = Open(GENERIC_READ);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        faults::Arm({1, EAGAIN, everyStart, faults::StartThread});
        std::string read = ReadToTheEndAndClose(handle);
        faults::Disarm();
        EXPECT_TRUE(faults::Fired());
        // A start is tried after each whole window while there is no thread: after the first
        // and the second (which then starts), or after each of the three.
        EXPECT_EQ(faults::CountedCalls(), everyStart ? 3u : 2u);
        EXPECT_TRUE(read == Bytes) << "bytes differ, " << read.size() << " read";
    }
}

// Closing the file while its next window is being read, and reading a file again from the
// start, leave nothing behind that a later open could see.
TEST_F(ReadAhead, ClosingWhileTheNextWindowIsReadIsClean) {
    for (int round = 0; round < 20; ++round) {
        HANDLE handle = Open(GENERIC_READ);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        char block[128];
        DWORD count = 0;
        ASSERT_TRUE(ReadFile(handle, block, sizeof block, &count, nullptr));
        EXPECT_EQ(std::string(block, count), Bytes.substr(0, 128));
        ASSERT_TRUE(CloseHandle(handle));
    }
}

} // namespace
