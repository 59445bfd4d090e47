#include "files/text/text_files.h"

#include "support/temp_folder.h"
#include "base/error_numbers.h"
#include "base/operator_figures.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace std::string_literals;

namespace {

struct ReadResult {
    std::vector<Text> Lines;
    uint32_t Failures = 0;
};

// Reads a file the way the Filter run does: an end-of-file test before every read.
ReadResult ReadLikeTheRun(const Text& name, const ErrorState& errors) {
    ReadResult result;
    OpenTextInput(1, name);
    Text line;
    while (!AtEndOfFile(1)) {
        ReadTextLine(1, line);
        result.Lines.push_back(line);
    }
    CloseFile(1);
    result.Failures = errors.FailureCount;
    return result;
}

} // namespace

using TextFiles = TempFolderTest;

TEST_F(TextFiles, FramesLinesAtCrLfCrLfAndTheEnd) {
    struct Case {
        const char* situation;
        std::string bytes;
        std::vector<Text> lines;
    } cases[] = {
        {"CR LF ends", "ab\r\ncd\r\n", {"ab", "cd"}},
        {"last line without end", "ab\r\ncd", {"ab", "cd"}},
        {"CR alone ends", "ab\rcd\r", {"ab", "cd"}},
        {"LF alone ends", "ab\ncd\n", {"ab", "cd"}},
        {"LF lines mixed with CR LF lines", "ab\r\ncd\nef\r\ngh", {"ab", "cd", "ef", "gh"}},
        {"LF then CR is two line ends", "ab\n\rcd", {"ab", "", "cd"}},
        {"LF LF is an empty line", "ab\n\ncd\n", {"ab", "", "cd"}},
        {"LF before 0x1A",
         "ab\n\x1A"
         "cd\n",
         {"ab"}},
        {"CR CR LF", "ab\r\r\ncd", {"ab", "", "cd"}},
        {"trailing empty line", "ab\r\n\r\n", {"ab", ""}},
        {"0x1A ends the file",
         "ab\x1A"
         "cd\r\n",
         {"ab"}},
        {"empty file", "", {}},
        {"0x1A first", "\x1A" + std::string(1000, 'x') + "\r\n", {}},
        {"LF-only file", "a b\nc d\ne f\n", {"a b", "c d", "e f"}},
        {"LF at byte 128, the last of a block",
         std::string(127, 'a') + "\nb",
         {std::string(127, 'a'), "b"}},
        {"LF at byte 129, the first of a block",
         std::string(128, 'a') + "\nb\n",
         {std::string(128, 'a'), "b"}},
        {"CR at byte 128, LF CR LF from 129",
         std::string(127, 'a') + "\r\n\r\nb",
         {std::string(127, 'a'), "", "b"}},
        {"zero bytes pass", "a\0b\r\n"s, {"a\0b"s}},
        {"CR at byte 128, LF at 129",
         std::string(127, 'a') + "\r\nb",
         {std::string(127, 'a'), "b"}},
        {"CR at byte 128 is the last byte", std::string(127, 'a') + "\r", {std::string(127, 'a')}},
        {"LF at byte 129 after the block's CR ends only once",
         std::string(127, 'a') + "\r\n\r\nb",
         {std::string(127, 'a'), "", "b"}},
        {"a 300-byte line", std::string(300, 'x'), {std::string(300, 'x')}},
        {"control bytes then LF and CR in one sixteen-byte stretch",
         "01234\t\vcd\nEF\rgh\r\n",
         {"01234\t\vcd", "EF", "gh"}},
        {"every other control byte is text, over two sixteen-byte stretches",
         "a\x01\x02\x03\x04\x05\x06\x07\x08\t\v\f\x0E\x0F\x10\x11\x12\x13\x14\x15\x16"
         "\x17\x18\x19\x1B\x1F"
         "b\nc",
         {"a\x01\x02\x03\x04\x05\x06\x07\x08\t\v\f\x0E\x0F\x10\x11\x12\x13\x14\x15\x16"
          "\x17\x18\x19\x1B\x1F"
          "b",
          "c"}},
        {"0x1A after a tab in one sixteen-byte stretch",
         "0123\tab\x1A"
         "cdefghijklmn\r\n",
         {"0123\tab"}},
        {"high bytes are text",
         "\xE9\x8D\xFF\x9A\x81\x8D\x9A\xE9\x8D\r\n",
         {"\xE9\x8D\xFF\x9A\x81\x8D\x9A\xE9\x8D"}},
        {"lines shorter than, as long as and longer than a block, over several blocks",
         std::string(127, 'a') + "\r\n" + std::string(128, 'b') + "\r\n" + std::string(129, 'c') +
             "\r\n" + std::string(385, 'd'),
         {std::string(127, 'a'), std::string(128, 'b'), std::string(129, 'c'),
          std::string(385, 'd')}},
    };
    for (const Case& c : cases) {
        Text name = Name("ALL.TXT");
        WriteFileBytes(name, c.bytes);
        Errors = {};
        ReadResult read = ReadLikeTheRun(name, Errors);
        EXPECT_EQ(read.Lines, c.lines) << c.situation;
        EXPECT_EQ(read.Failures, 0u) << c.situation;
    }
}

// Line ends and 0x1A bytes at every place of the 128-byte blocks and of the 16-byte stretches
// within them.
TEST_F(TextFiles, FramesLinesWhereverTheirEndsFallInABlock) {
    std::string bytes;
    std::vector<Text> lines;
    for (size_t length = 0; length <= 140; ++length) {
        lines.push_back(std::string(length, static_cast<char>('a' + length % 26)));
        const char* ends[] = {"\r\n", "\n", "\r\n", "\r"};
        bytes += lines.back() + ends[length % 4];
    }
    Text name = Name("ALL.TXT");
    WriteFileBytes(name, bytes);
    EXPECT_EQ(ReadLikeTheRun(name, Errors).Lines, lines);
    for (size_t at = 0; at <= 140; ++at) {
        WriteFileBytes(name, std::string(at, 'a') + "\x1A" + "b\r\n");
        std::vector<Text> before = at == 0 ? std::vector<Text>{} : std::vector<Text>{Text(at, 'a')};
        EXPECT_EQ(ReadLikeTheRun(name, Errors).Lines, before) << "0x1A at " << at;
    }
    EXPECT_EQ(Errors.FailureCount, 0u);
}

// The last, short block leaves the bytes of the block before in the rest of the buffer; their
// line ends are not the file's.
TEST_F(TextFiles, ALastShortBlockEndsWhereTheFileEnds) {
    std::string first = std::string(10, 'x') + "\r\n" + std::string(114, 'y') + "\r\n";
    ASSERT_EQ(first.size(), 128u);
    Text name = Name("ALL.TXT");
    WriteFileBytes(name, first + "abcde");
    std::vector<Text> lines = {std::string(10, 'x'), std::string(114, 'y'), "abcde"};
    EXPECT_EQ(ReadLikeTheRun(name, Errors).Lines, lines);
    EXPECT_EQ(Errors.FailureCount, 0u);
}

// The copy loop's lookups are quick while nothing is opened or closed; any open or close, on
// any thread, is seen by the next lookup.
TEST_F(TextFiles, ANumberClosedOrOpenedAgainIsSeenAtOnce) {
    Text first = Name("ALL.TXT"), second = Name("OTHER.TXT");
    WriteFileBytes(first, "first\r\n");
    WriteFileBytes(second, "second\r\n");
    Text line;
    OpenTextInput(1, first);
    ReadTextLine(1, line);
    CloseFile(1);
    EXPECT_TRUE(AtEndOfFile(1));
    EXPECT_EQ(Errors.ErrorNumber, FileNotFoundError);
    OpenTextInput(1, second);
    ReadTextLine(1, line);
    EXPECT_EQ(line, "second");
    std::thread([] { CloseFile(1); }).join();
    ReadTextLine(1, line);
    EXPECT_EQ(Errors.ErrorNumber, BadFileNumberError); // not open any more
    EXPECT_EQ(line, "");
}

TEST_F(TextFiles, ReadingPastTheEndRecords62AndGivesTheEmptyText) {
    Text name = Name("ALL.TXT");
    WriteFileBytes(name, "ab\x1A"
                         "cd");
    OpenTextInput(1, name);
    Text line = "left over";
    ReadTextLine(1, line);
    EXPECT_EQ(line, "ab");
    EXPECT_TRUE(AtEndOfFile(1));
    EXPECT_TRUE(AtEndOfFile(1)); // the 0x1A is never consumed
    ReadTextLine(1, line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(Errors.ErrorNumber, InputPastEndError);
    CloseFile(1);
}

TEST_F(TextFiles, OutputEmptiesAnOlderCopyAndWritesEachLineWithCrLf) {
    Text name = Name("ALL.TMP");
    WriteFileBytes(name, std::string(1000, 'o'));
    OpenTextOutput(2, name);
    EXPECT_EQ(FileBytes(name), ""); // emptied at once, before anything is written
    EXPECT_FALSE(AtEndOfFile(2));
    WriteTextLine(2, "K1ABC W1XYZ");
    WriteTextLine(2, "");
    WriteTextLine(2, "a\0b"s);
    CloseFile(2);
    EXPECT_EQ(FileBytes(name), "K1ABC W1XYZ\r\n\r\na\0b\r\n"s);
    EXPECT_EQ(Errors.FailureCount, 0u);
}

// The first line end met is remembered; nothing before it counts, nothing after it changes it.
TEST_F(TextFiles, TellsHowTheFirstLineEnded) {
    struct Case {
        const char* situation;
        std::string bytes;
        LineEnd first;
    } cases[] = {
        {"CR LF", "ab\r\ncd\n", LineEnd::CrLf},
        {"LF", "ab\ncd\r\n", LineEnd::Lf},
        {"CR", "ab\rcd\n", LineEnd::Cr},
        {"an empty first line ended by LF", "\nab\r\n", LineEnd::Lf},
        {"CR at the end of the first block, LF at the start of the next",
         std::string(127, 'a') + "\r\n", LineEnd::CrLf},
        {"no line end", "ab", LineEnd::None},
        {"0x1A before any line end", "ab\x1A\n", LineEnd::None},
    };
    for (const Case& c : cases) {
        Text name = Name("ALL.TXT");
        WriteFileBytes(name, c.bytes);
        OpenTextInput(1, name);
        EXPECT_EQ(FirstLineEnd(1), LineEnd::None) << c.situation << ": nothing read yet";
        Text line;
        while (!AtEndOfFile(1))
            ReadTextLine(1, line);
        EXPECT_EQ(FirstLineEnd(1), c.first) << c.situation;
        CloseFile(1);
    }
    EXPECT_EQ(FirstLineEnd(1), LineEnd::None); // not open
    EXPECT_EQ(Errors.FailureCount, 0u);
}

TEST_F(TextFiles, AnOutputFileToldSoEndsItsLinesWithLfAlone) {
    Text name = Name("ALL.TMP");
    OpenTextOutput(2, name);
    WriteTextLine(2, "first");
    SetLineEnd(2, LineEnd::Lf);
    WriteTextLine(2, "K1ABC W1XYZ");
    WriteTextLine(2, "");
    SetLineEnd(2, LineEnd::Cr); // anything but LF is CR LF
    WriteTextLine(2, "last");
    CloseFile(2);
    EXPECT_EQ(FileBytes(name), "first\r\nK1ABC W1XYZ\n\nlast\r\n");
    EXPECT_EQ(Errors.FailureCount, 0u);
    SetLineEnd(2, LineEnd::Lf);
    EXPECT_EQ(Errors.ErrorNumber, BadFileNumberError); // not open
}

TEST_F(TextFiles, TheOpenLogIsNobodyElses) {
    Text name = Name("ALL.TXT");
    WriteFileBytes(name, "ab\r\n");
    OpenTextInput(1, name);
    HANDLE other = CreateFileW(Wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    CloseFile(1);
    EXPECT_EQ(Errors.FailureCount, 0u);
}

TEST_F(TextFiles, ClosingANumberThatIsNotOpenDoesNothing) {
    Text name = Name("ALL.TMP");
    OpenTextOutput(2, name);
    CloseFile(2);
    CloseFile(2);
    CloseFile(7);
    EXPECT_EQ(Errors.FailureCount, 0u);
    EXPECT_TRUE(Exists(name));
}

TEST_F(TextFiles, AnExistingReadOnlyCopyIsNotOpenedAndKeepsItsContent) {
    Text name = Name("ALL.TMP");
    WriteFileBytes(name, "older copy");
    MakeReadOnly(name);
    if (!RefusesWriting(name)) GTEST_SKIP() << "read-only files are writable here";
    OpenTextOutput(2, name);
    EXPECT_EQ(Errors.ErrorNumber, PermissionDeniedError);
    WriteTextLine(2, "K1ABC");
    EXPECT_EQ(Errors.ErrorNumber, BadFileNumberError); // the number never became open
    EXPECT_EQ(FileBytes(name), "older copy");
}

// A line is held up to the limit; a longer one (a damaged log with a long run of zero bytes,
// say) is passed over whole with error 14, a number of its own so that it is never taken for
// running out of memory (7), and reading goes on with the line after it.
TEST_F(TextFiles, ALineTooLongToHoldIsPassedOverWithError14) {
    constexpr size_t Limit = LineLengthLimit;
    const struct {
        const char* situation;
        std::string bytes;
        std::vector<Text> lines;
        uint32_t failures;
    } cases[] = {
        {"exactly the limit",
         std::string(Limit, 'a') + "\r\nb\r\n",
         {std::string(Limit, 'a'), "b"},
         0},
        {"one byte over, then a line", std::string(Limit + 1, '\0') + "\r\nb\r\n", {"", "b"}, 1},
        {"over the limit up to a 0x1A", std::string(Limit + 300, 'a') + "\x1A" + "b\r\n", {""}, 1},
        {"over the limit up to the end", "a\r\n" + std::string(3 * Limit, 'z'), {"a", ""}, 1},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        Text name = Name("long" + std::to_string(serial++));
        WriteFileBytes(name, c.bytes);
        uint32_t before = Errors.FailureCount;
        ReadResult result = ReadLikeTheRun(name, Errors);
        EXPECT_EQ(result.Lines, c.lines);
        EXPECT_EQ(result.Failures - before, c.failures);
        if (c.failures != 0) {
            EXPECT_EQ(Errors.ErrorNumber, LineTooLongError);
        }
    }
}
