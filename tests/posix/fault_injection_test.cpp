// System-call faults through the injector: what the Win32 calls report when the disk is full,
// the device fails or a folder vanishes, and the injector's own counting.
#include "platform/posix/base/errors.h"
#include "platform/posix/testing/fault_injection.h"
#include "platform/posix/base/syscalls.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace faults = posix::faults;

std::u16string Wide(const std::filesystem::path& path) {
    return path.u16string();
}

class SystemCallFaults : public testing::Test {
  protected:
    std::filesystem::path folder;

    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("calltrim-faults-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "log.txt") << "first line\r\n";
    }

    void TearDown() override {
        faults::Disarm();
        std::filesystem::remove_all(folder);
    }

    // Share mode 0 by default: the writes of such a handle are held while disk space for them
    // can be reserved. A shared handle writes straight through to the OS.
    HANDLE Open(const char* name, DWORD access, DWORD disposition, DWORD share = 0) {
        return CreateFileW(Wide(folder / name).c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
};

// Arming swaps a counting wrapper into every entry of the table, and disarming puts every real
// call back: a call added to the list and forgotten by the injector would keep its real entry.
TEST(SystemCallTable, ArmingReplacesEveryEntryAndDisarmingRestoresIt) {
    posix::ResetSystemCalls();
    const posix::SystemCalls real = posix::sys;
    faults::Arm({0, 0, false, faults::kAllCalls});
    const posix::SystemCalls armed = posix::sys;
    faults::Disarm();
#define CHECK_ENTRY(Kind, member, Signature, realCall)                                             \
    EXPECT_NE(armed.member, real.member) << #member " kept its real call when armed";              \
    EXPECT_EQ(posix::sys.member, real.member) << #member " did not get its real call back";
    POSIX_SYSTEM_CALLS(CHECK_ENTRY)
#undef CHECK_ENTRY
    EXPECT_EQ(sizeof(posix::SystemCalls), faults::kCallCount * sizeof(void*))
        << "every entry of the table is in the list";
}

struct IoFault {
    const char* what;
    uint64_t calls;
    int error;
    DWORD expected;
};

TEST_F(SystemCallFaults, ReadAndWriteFailuresGiveTheirWin32Codes) {
    const IoFault cases[] = {
        {"disk full on write", faults::Write, ENOSPC, ERROR_DISK_FULL},
        {"quota exhausted on write", faults::Write, EDQUOT, ERROR_DISK_FULL},
        {"I/O error on write", faults::Write, EIO, ERROR_GEN_FAILURE},
        {"I/O error on read", faults::Pread, EIO, ERROR_GEN_FAILURE},
    };
    for (const IoFault& row : cases) {
        HANDLE file = Open("log.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        faults::Arm({1, row.error, false, row.calls});
        char buffer[16] = "new text";
        DWORD count = 99;
        BOOL ok = row.calls == faults::Write ? WriteFile(file, buffer, 8, &count, nullptr)
                                             : ReadFile(file, buffer, 8, &count, nullptr);
        faults::Disarm();
        EXPECT_FALSE(ok) << row.what;
        EXPECT_EQ(GetLastError(), row.expected) << row.what;
        EXPECT_EQ(posix::LastErrno(), row.error) << row.what;
        EXPECT_EQ(count, 0u) << row.what;
        EXPECT_TRUE(faults::Fired()) << row.what;
        CloseHandle(file);
    }
}

TEST_F(SystemCallFaults, DiskFullAfterPartOfAWriteReportsTheBytesThatFit) {
    HANDLE file = Open("copy.txt", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // The first write call takes 4 bytes only; the second finds the disk full, which has no
    // space to set aside for held writes either.
    posix::sys.reserve_space = [](int, off_t, off_t) {
        errno = ENOSPC;
        return -1;
    };
    static ssize_t (*realWrite)(int, const void*, size_t) = posix::sys.write;
    posix::sys.write = [](int fd, const void* bytes, size_t count) {
        return realWrite(fd, bytes, count < 4 ? count : 4);
    };
    faults::Arm({2, ENOSPC, false, faults::Write});
    DWORD written = 0;
    EXPECT_FALSE(WriteFile(file, "0123456789", 10, &written, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 4u);
    faults::Disarm();
    posix::ResetSystemCalls();
    CloseHandle(file);
}

TEST_F(SystemCallFaults, VanishedFolderGivesPathNotFound) {
    // The folder is gone for every look at it: the open's stat and the check of the folder.
    faults::Arm({1, ENOENT, true, faults::Stat | faults::Open});
    EXPECT_EQ(Open("log.txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    faults::Disarm();

    // Only the file is missing: the folder check finds the folder.
    faults::Arm({1, ENOENT, false, faults::Stat});
    EXPECT_EQ(Open("log.txt", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SystemCallFaults, InterruptedCallsAreRetriedButNotForever) {
    HANDLE file = Open("log.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, FILE_SHARE_READ);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    faults::Arm({1, EINTR, false, faults::Write});
    EXPECT_TRUE(WriteFile(file, "ab", 2, &count, nullptr));
    EXPECT_TRUE(faults::Fired());

    faults::Arm({1, EINTR, true, faults::Pread});
    char buffer[4];
    EXPECT_FALSE(ReadFile(file, buffer, 4, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(faults::CountedCalls(), static_cast<unsigned long>(posix::kMaxCallAttempts));
    CloseHandle(file);
}

TEST_F(SystemCallFaults, CountingOnlyLeavesTheCallsWorkingAndDisarmRestoresTheTable) {
    auto realOpen = posix::sys.open;
    faults::Arm({0, 0, false, faults::kAllCalls});
    EXPECT_NE(posix::sys.open, realOpen);
    HANDLE file = Open("log.txt", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_GE(faults::CountedCalls(), 3u); // stat, open, flock, close at least
    EXPECT_FALSE(faults::Fired());
    faults::Disarm();
    EXPECT_EQ(posix::sys.open, realOpen);
}

// Every system call of the program's output sequence (open or create, empty, write a line,
// end the file, close) failed once in turn: each failure is reported, none is swallowed. A
// failed reservation of disk space is the exception: the write then goes straight to the OS
// and reports what the OS says (write_behind_test.cpp).
TEST_F(SystemCallFaults, EveryFailingCallOfTheOutputSequenceIsReported) {
    unsigned long failAt = 1;
    for (;; ++failAt) {
        faults::Arm({failAt, EIO, false, faults::kAllCalls & ~faults::ReserveSpace});
        bool reported = false;
        HANDLE file = Open("copy.txt", GENERIC_WRITE, OPEN_ALWAYS);
        if (file == INVALID_HANDLE_VALUE) {
            reported = true;
        } else {
            DWORD written = 0;
            reported |= SetFilePointer(file, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER;
            reported |= !SetEndOfFile(file);
            reported |= !WriteFile(file, "line\r\n", 6, &written, nullptr);
            reported |= !SetEndOfFile(file);
            reported |= !CloseHandle(file);
        }
        bool fired = faults::Fired();
        unsigned long calls = faults::CountedCalls();
        faults::Disarm();
        EXPECT_EQ(reported, fired) << "failing call " << failAt;
        if (calls < failAt) break;
    }
    EXPECT_GT(failAt, 4u);
}

} // namespace
