// The stand-in's write-behind: writes to a file that no other handle may open are held and
// passed on in large pieces, where disk space for them is reserved first. Whatever happens, the
// file ends up as the same writes made one by one would leave it, and a failure is reported by
// a call of the handle that made the writes.
#include "platform/posix/testing/fault_injection.h"
#include "platform/posix/files/files.h"
#include "platform/posix/files/internal/write_behind.h"
#include "platform/posix/base/syscalls.h"
#include "platform/win32.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace faults = posix::faults;

const std::string Line = "231027_101500  14.074 Rx FT8 -10 0.1 1234 K1ABC W1XYZ FN42";

class WriteBehind : public TempFolderTest {
  protected:
    std::filesystem::path file;

    void SetUp() override {
        TempFolderTest::SetUp();
        file = Folder / "copy.txt";
    }

    void TearDown() override {
        faults::Disarm();
        posix::ResetSystemCalls();
        TempFolderTest::TearDown();
    }

    HANDLE Open(DWORD access, DWORD share = 0) {
        return CreateFileW(file.u16string().c_str(), access, share, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    std::string Contents() const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

bool Write(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    return ok && written == bytes.size();
}

// Lines written as the copy is written (text, then CR LF) until at least `size` bytes; counts
// the WriteFile calls.
std::string WriteLines(HANDLE file, size_t size, unsigned long* calls = nullptr) {
    std::string expected;
    for (int number = 0; expected.size() < size; ++number) {
        std::string text = Line + " " + std::to_string(number);
        EXPECT_TRUE(Write(file, text));
        EXPECT_TRUE(Write(file, "\r\n"));
        expected += text + "\r\n";
        if (calls != nullptr) *calls += 2;
    }
    return expected;
}

void NoSpaceCanBeReserved() {
    posix::sys.reserve_space = [](int, off_t, off_t) {
        errno = ENOSPC;
        return -1;
    };
}

TEST_F(WriteBehind, ManyLinesTakeFewWritesAndTheReservedSpaceIsGivenBack) {
    HANDLE handle = Open(GENERIC_WRITE);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    faults::Arm({0, 0, false, faults::Write});
    std::string expected = WriteLines(handle, 3 * posix::kWriteBehindSize + 100);
    EXPECT_TRUE(CloseHandle(handle));
    unsigned long writes = faults::CountedCalls();
    faults::Disarm();

    EXPECT_EQ(Contents(), expected);
    EXPECT_LE(writes, 4u); // three full pieces and the rest at the close
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_LT(off_t(st.st_blocks) * 512, st.st_size + posix::kReserveStep / 2);
}

// A shared handle, and a share-mode-0 handle on a disk that cannot set space aside, write every
// call straight through.
TEST_F(WriteBehind, WritesGoStraightThroughWhereTheyCannotBeHeld) {
    struct Case {
        const char* what;
        DWORD share;
        bool reservable;
    };
    for (const Case& row :
         {Case{"shared handle", FILE_SHARE_READ, true}, Case{"no space to reserve", 0, false}}) {
        std::filesystem::remove(file);
        if (!row.reservable) NoSpaceCanBeReserved();
        HANDLE handle = Open(GENERIC_WRITE, row.share);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE) << row.what;
        faults::Arm({0, 0, false, faults::Write});
        unsigned long calls = 0;
        std::string expected = WriteLines(handle, 1000, &calls);
        unsigned long writes = faults::CountedCalls();
        faults::Disarm();
        EXPECT_TRUE(CloseHandle(handle)) << row.what;
        EXPECT_EQ(writes, calls) << row.what;
        EXPECT_EQ(Contents(), expected) << row.what;
        posix::ResetSystemCalls();
    }
}

// What the handle holds is seen through the handle at once: by a read, by a move to the end, by
// SetEndOfFile, and by a write elsewhere in the file.
TEST_F(WriteBehind, HeldBytesAreSeenByTheHandlesOwnCalls) {
    HANDLE handle = Open(GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(handle, "0123456789"));
    ASSERT_EQ(SetFilePointer(handle, 2, nullptr, FILE_BEGIN), 2u);
    char read[4] = {};
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(handle, read, 3, &count, nullptr));
    EXPECT_EQ(std::string(read, count), "234");

    ASSERT_EQ(SetFilePointer(handle, 10, nullptr, FILE_BEGIN), 10u);
    ASSERT_TRUE(Write(handle, "AB"));
    EXPECT_EQ(SetFilePointer(handle, 0, nullptr, FILE_END), 12u);

    ASSERT_EQ(SetFilePointer(handle, 1, nullptr, FILE_BEGIN), 1u);
    ASSERT_TRUE(Write(handle, "X"));
    ASSERT_EQ(SetFilePointer(handle, 8, nullptr, FILE_BEGIN), 8u);
    ASSERT_TRUE(Write(handle, "cd")); // elsewhere: what was held goes first
    ASSERT_EQ(SetFilePointer(handle, 9, nullptr, FILE_BEGIN), 9u);
    EXPECT_TRUE(SetEndOfFile(handle));
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(Contents(), "0X234567c");
}

// The held lines could not be written when the held piece filled up: that WriteFile fails with
// the device's error, the handle stops holding, and the next line follows what did get written,
// without a gap.
TEST_F(WriteBehind, AHeldPieceThatCannotBeWrittenFailsTheWriteThatPassesItOn) {
    HANDLE handle = Open(GENERIC_WRITE);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    std::string piece(1024, 'x');
    faults::Arm({1, EIO, false, faults::Write});
    size_t held = 0;
    while (Write(handle, piece))
        held += piece.size();
    EXPECT_EQ(GetLastError(), ERROR_GEN_FAILURE);
    EXPECT_EQ(held, posix::kWriteBehindSize);
    faults::Arm({0, 0, false, faults::Write});
    EXPECT_TRUE(Write(handle, "tail\r\n"));
    EXPECT_EQ(faults::CountedCalls(), 1u); // straight through now
    faults::Disarm();
    EXPECT_TRUE(CloseHandle(handle));
    EXPECT_EQ(Contents(), "tail\r\n");
}

TEST_F(WriteBehind, HeldBytesThatCannotBeWrittenAtTheCloseFailTheClose) {
    HANDLE handle = Open(GENERIC_WRITE);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(Write(handle, Line));
    faults::Arm({1, ENOSPC, true, faults::Write});
    EXPECT_FALSE(CloseHandle(handle));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    faults::Disarm();
    EXPECT_FALSE(CloseHandle(handle)); // closed all the same
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A process that ends without closing its file keeps what WriteFile took, as on Windows.
TEST_F(WriteBehind, HeldBytesSurviveTheEndOfTheProcess) {
    for (bool byExitProcess : {true, false}) {
        std::filesystem::remove(file);
        std::fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HANDLE handle = Open(GENERIC_WRITE);
            if (handle == INVALID_HANDLE_VALUE || !Write(handle, Line)) _exit(2);
            if (byExitProcess) ExitProcess(0);
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(Contents(), Line) << (byExitProcess ? "ExitProcess" : "exit");
    }
}

// Another thread may end the process (a shut-down event) while the program's thread goes on
// writing: what WriteFile takes after the flush on the way out reaches the file at once, as it
// would be lost with the process; and the space reserved ahead is given back by that flush.
TEST_F(WriteBehind, WritesAfterTheFlushOnTheWayOutAreNotHeld) {
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) { // ends with _exit: only what reached the OS is in the file
        HANDLE handle = Open(GENERIC_WRITE);
        if (handle == INVALID_HANDLE_VALUE || !Write(handle, Line)) _exit(2);
        posix::PassOnAllHeldWrites(true);
        if (!Write(handle, "\r\n") || !Write(handle, Line)) _exit(3);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Contents(), Line + "\r\n" + Line);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_LT(off_t(st.st_blocks) * 512, st.st_size + posix::kReserveStep / 2);
}

} // namespace
