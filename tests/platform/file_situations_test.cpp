// The file situations that the program relies on, through the Win32 file calls only: which
// last-error code each failure gives, and what the successful calls leave behind.
#include "support/test_platform.h"
#include "platform/win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using WideName = std::basic_string<WCHAR>;

WideName Wide(const std::filesystem::path& path) {
    std::u16string units = path.u16string();
    return WideName(units.begin(), units.end());
}

class FileSituations : public testing::Test {
  public:
    std::filesystem::path folder; // the test's own folder
    std::filesystem::path base;   // where names are resolved: the folder, or a case's part of it
    std::vector<HANDLE> held;

    void SetUp() override {
        static std::atomic<int> serial{0};
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf =
            std::string("calltrim-files-") + test->name() + "-" + std::to_string(serial++);
        for (char& c : leaf)
            if (c == '/') c = '-';
        folder = base = std::filesystem::temp_directory_path() / leaf;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }

    void TearDown() override {
        ReleaseHeld();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            SetFileAttributesW(Wide(entry.path()).c_str(), FILE_ATTRIBUTE_NORMAL);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void ReleaseHeld() {
        for (HANDLE handle : held)
            CloseHandle(handle);
        held.clear();
    }

    WideName Name(const std::string& relative) const { return Wide(base / relative); }

    void WriteBytes(const std::string& relative, const std::string& bytes) const {
        std::ofstream out(base / relative, std::ios::binary);
        out << bytes;
    }

    std::string ReadBytes(const std::string& relative) const {
        std::ifstream in(base / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    HANDLE Open(const std::string& relative, DWORD access, DWORD disposition, DWORD share = 0) {
        return CreateFileW(Name(relative).c_str(), access, share, nullptr, disposition,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Another open of the file with share mode 0, as another program would hold it.
    void Hold(const std::string& relative) {
        HANDLE handle = Open(relative, GENERIC_READ, OPEN_EXISTING);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        held.push_back(handle);
    }

    void MakeReadOnly(const std::string& relative) {
        ASSERT_TRUE(SetFileAttributesW(Name(relative).c_str(), FILE_ATTRIBUTE_READONLY));
    }

    // Opens, and closes again when it worked; true when the open succeeded.
    bool OpenSucceeds(const std::string& relative, DWORD access, DWORD disposition) {
        HANDLE handle = Open(relative, access, disposition);
        if (handle == INVALID_HANDLE_VALUE) return false;
        CloseHandle(handle);
        return true;
    }

    // The move that puts the copy in the log's place, without replacing an existing name.
    bool MoveSucceeds(const std::string& from, const std::string& to) {
        return MoveFileExW(Name(from).c_str(), Name(to).c_str(), MOVEFILE_WRITE_THROUGH) != FALSE;
    }
};

struct FailureCase {
    const char* situation;
    std::function<void(FileSituations&)> arrange;
    std::function<bool(FileSituations&)> act; // true when the call succeeded
    DWORD expected;
};

void Nothing(FileSituations&) {}
void HoldLog(FileSituations& t) {
    t.Hold("log.txt");
}
void LogReadOnly(FileSituations& t) {
    t.MakeReadOnly("log.txt");
}

// Each case starts from a folder with the log, a copy and a sub-folder; whatever fails, the
// log keeps its content.
TEST_F(FileSituations, EachFailureGivesTheLastErrorTheProgramMaps) {
    const FailureCase cases[] = {
        {"missing file opened for reading", Nothing,
         [](FileSituations& t) { return t.OpenSucceeds("none.txt", GENERIC_READ, OPEN_EXISTING); },
         ERROR_FILE_NOT_FOUND},
        {"file in a missing folder", Nothing,
         [](FileSituations& t) {
             return t.OpenSucceeds("gone/log.txt", GENERIC_WRITE, OPEN_ALWAYS);
         },
         ERROR_PATH_NOT_FOUND},
        {"open of a file held with share mode 0", HoldLog,
         [](FileSituations& t) { return t.OpenSucceeds("log.txt", GENERIC_READ, OPEN_EXISTING); },
         ERROR_SHARING_VIOLATION},
        {"rename of a file held with share mode 0", HoldLog,
         [](FileSituations& t) { return t.MoveSucceeds("log.txt", "new.txt"); },
         ERROR_SHARING_VIOLATION},
        {"read-only file opened for writing", LogReadOnly,
         [](FileSituations& t) { return t.OpenSucceeds("log.txt", GENERIC_WRITE, OPEN_ALWAYS); },
         ERROR_ACCESS_DENIED},
        {"rename onto an existing name", Nothing,
         [](FileSituations& t) { return t.MoveSucceeds("copy.txt", "log.txt"); },
         ERROR_ALREADY_EXISTS},
        {"rename of a missing file", Nothing,
         [](FileSituations& t) { return t.MoveSucceeds("none.txt", "new.txt"); },
         ERROR_FILE_NOT_FOUND},
        {"rename into a missing folder", Nothing,
         [](FileSituations& t) { return t.MoveSucceeds("copy.txt", "gone/new.txt"); },
         ERROR_PATH_NOT_FOUND},
        {"folder opened as a file", Nothing,
         [](FileSituations& t) { return t.OpenSucceeds("sub", GENERIC_READ, OPEN_EXISTING); },
         ERROR_ACCESS_DENIED},
    };
    int number = 0;
    for (const FailureCase& row : cases) {
        base = folder / ("case" + std::to_string(number++));
        std::filesystem::create_directories(base / "sub");
        WriteBytes("log.txt", "old content");
        WriteBytes("copy.txt", "copy");
        row.arrange(*this);
        SetLastError(0);
        bool succeeded = row.act(*this);
        DWORD error = GetLastError();
        ReleaseHeld();
        auto* arranged = row.arrange.target<void (*)(FileSituations&)>();
        if (succeeded && arranged != nullptr && *arranged == LogReadOnly && RunningUnderWine()) {
            // Wine run by root lets root write a read-only file (it still refuses to delete it).
            std::cout << "Not checked under Wine as root: " << row.situation << "\n";
            EXPECT_EQ(ReadBytes("log.txt"), "old content") << row.situation;
            continue;
        }
        EXPECT_FALSE(succeeded) << row.situation;
        EXPECT_EQ(error, row.expected) << row.situation;
        EXPECT_EQ(ReadBytes("log.txt"), "old content") << row.situation;
    }
}

TEST_F(FileSituations, ClosingTheHolderLetsTheFileBeOpenedAgain) {
    WriteBytes("log.txt", "x");
    HANDLE first = Open("log.txt", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    EXPECT_EQ(Open("log.txt", GENERIC_WRITE, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    ASSERT_TRUE(CloseHandle(first));
    HANDLE second = Open("log.txt", GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
}

TEST_F(FileSituations, OpenAlwaysOnAnExistingFileGivesAValidHandleAndAlreadyExists) {
    WriteBytes("copy.txt", "older and longer");
    SetLastError(12345);
    HANDLE existing = Open("copy.txt", GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(existing, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    CloseHandle(existing);
    EXPECT_EQ(ReadBytes("copy.txt"), "older and longer");

    SetLastError(12345);
    HANDLE created = Open("new.txt", GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(GetFileType(created), FILE_TYPE_DISK);
    CloseHandle(created);
    EXPECT_TRUE(std::filesystem::exists(folder / "new.txt"));
}

TEST_F(FileSituations, ReadOnlyFileCanStillBeRenamed) {
    WriteBytes("ro.txt", "kept");
    MakeReadOnly("ro.txt");
    ASSERT_TRUE(MoveSucceeds("ro.txt", "moved.txt"));
    EXPECT_EQ(ReadBytes("moved.txt"), "kept");
    EXPECT_NE(GetFileAttributesW(Name("moved.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(FileSituations, PositionedReadsReturnTheFileAcrossTheReadAheadWindow) {
    std::string content;
    for (int i = 0; content.size() < 3 * 1024 * 1024 + 77; ++i)
        content += std::to_string(i) + ",";
    WriteBytes("big.txt", content);
    HANDLE file = Open("big.txt", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    // The program's own pattern: an explicit SetFilePointer before each 128-byte read.
    std::string read;
    for (LONG offset = 0;; offset += 128) {
        LONG high = 0;
        ASSERT_EQ(SetFilePointer(file, offset, &high, FILE_BEGIN), DWORD(offset));
        char block[128];
        DWORD count = 0;
        ASSERT_TRUE(ReadFile(file, block, sizeof block, &count, nullptr));
        if (count == 0) break;
        read.append(block, count);
    }
    EXPECT_EQ(read, content);

    // Backwards, and reads that straddle the window's edges.
    struct Span {
        LONG offset;
        DWORD length;
    };
    for (Span span : {Span{65536 - 3, 10}, Span{5, 70000}, Span{131072 - 1, 2}, Span{0, 1},
                      Span{262144 - 3, 10}, Span{5, 600000}, Span{1048576 - 1, 2}}) {
        ASSERT_EQ(SetFilePointer(file, span.offset, nullptr, FILE_BEGIN), DWORD(span.offset));
        std::string buffer(span.length, '\0');
        DWORD count = 0;
        ASSERT_TRUE(ReadFile(file, buffer.data(), span.length, &count, nullptr));
        EXPECT_EQ(buffer.substr(0, count), content.substr(size_t(span.offset), span.length));
    }
    CloseHandle(file);
}

// Bytes written through the handle that reads the file are what a later read returns, also
// where the read had already gone past them: a reader that holds the next stretch of the file
// in advance (at any of the usual sizes) must let it go.
TEST_F(FileSituations, BytesWrittenThroughTheReadingHandleAreReadBack) {
    WriteBytes("big.txt", std::string(3 * 1024 * 1024, '.'));
    for (LONG place : {65536, 131072, 262144, 524288, 1048576}) {
        HANDLE file = Open("big.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        char block[128];
        DWORD count = 0;
        ASSERT_TRUE(ReadFile(file, block, sizeof block, &count, nullptr));
        ASSERT_EQ(SetFilePointer(file, place, nullptr, FILE_BEGIN), DWORD(place));
        ASSERT_TRUE(WriteFile(file, "XYZ", 3, &count, nullptr));
        ASSERT_EQ(SetFilePointer(file, place, nullptr, FILE_BEGIN), DWORD(place));
        ASSERT_TRUE(ReadFile(file, block, 4, &count, nullptr));
        EXPECT_EQ(std::string(block, count), "XYZ.") << "at " << place;
        CloseHandle(file);
    }
}

TEST_F(FileSituations, FilePointerRulesForNegativeAndFullWidthPositions) {
    WriteBytes("f.txt", "0123456789");
    HANDLE file = Open("f.txt", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_EQ(SetFilePointer(file, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(file, -3, nullptr, FILE_END), 7u);

    // With a high part, 0xFFFFFFFF is a position like any other: last error 0.
    LONG high = 0;
    SetLastError(12345);
    EXPECT_EQ(SetFilePointer(file, LONG(-1), &high, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(high, 0);

    // Reading at or past the end succeeds with no bytes.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 10u);
    char byte;
    DWORD count = 99;
    EXPECT_TRUE(ReadFile(file, &byte, 1, &count, nullptr));
    EXPECT_EQ(count, 0u);
    CloseHandle(file);
}

TEST_F(FileSituations, SetEndOfFileEmptiesTheFileAndEndsItAtThePointer) {
    WriteBytes("copy.txt", "older and longer content");
    HANDLE file = Open("copy.txt", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[8];
    DWORD count = 0;
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr)); // fills the window
    ASSERT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(std::filesystem::file_size(folder / "copy.txt"), 0u);

    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, "new\r\nline", 9, &written, nullptr));
    EXPECT_EQ(written, 9u);
    ASSERT_EQ(SetFilePointer(file, 3, nullptr, FILE_BEGIN), 3u);
    ASSERT_TRUE(SetEndOfFile(file));
    ASSERT_EQ(SetFilePointer(file, 0, nullptr, FILE_BEGIN), 0u);
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "new"); // what was written, not the old window
    CloseHandle(file);
    EXPECT_EQ(ReadBytes("copy.txt"), "new");
}

} // namespace
