// What the environment, the file names and the message box make of bytes the POSIX side holds:
// environment values are UTF-8, and their bytes that are not UTF-8 travel as lone surrogates
// that a file name turns back into the same bytes; a message box is a line on standard error.
#include "platform/win32.h"

#include "support/temp_folder.h"

#include "support/kept_process_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The value of CALLTRIM_BYTES as GetEnvironmentVariableW gives it.
std::u16string ValueOf(const char* bytes) {
    EXPECT_EQ(setenv("CALLTRIM_BYTES", bytes, 1), 0);
    WCHAR buffer[1024] = {};
    DWORD length = GetEnvironmentVariableW(u"CALLTRIM_BYTES", buffer, 1024);
    EXPECT_EQ(length, std::u16string(buffer).size());
    return buffer;
}

} // namespace

// Each test puts the environment back as it found it.
class EnvironmentBytes : public testing::Test {
    KeptProcessState kept_;
};

// Each byte that is not part of a valid UTF-8 sequence becomes the lone surrogate U+DC80..U+DCFF
// for it (never U+FFFD, which names another folder), and setting the value back stores the same
// bytes. A valid character whose low surrogate lies in that range stays a surrogate pair.
TEST_F(EnvironmentBytes, ValuesAreUtf8AndBytesThatAreNotSurviveTheRoundTrip) {
    const struct {
        const char* bytes;
        std::u16string text;
    } cases[] = {
        {"/home/k1abc/.local", u"/home/k1abc/.local"},
        {"\xc3\x85se", u"\u00c5se"},
        {"caf\xe9", u"caf\xdce9"},
        {"a\xff"
         "b",
         u"a\xdcff"
         "b"},
        {"\xe2\x82", u"\xdce2\xdc82"},                   // a sequence cut short
        {"\xe2\x82\xc3\xa9", u"\xdce2\xdc82\u00e9"},     // cut short, then a valid one
        {"\xed\xa0\x80", u"\xdced\xdca0\xdc80"},         // a surrogate encoded as UTF-8
        {"\xc0\xaf", u"\xdcc0\xdcaf"},                   // an overlong form
        {"\xef\xbf\xbd", u"\ufffd"},                     // U+FFFD itself
        {"\xf0\x90\x82\x80", u"\xd800\xdc80"},           // U+10080
        {"\xf0\x90\x82\x80\x80", u"\xd800\xdc80\xdc80"}, // U+10080, then a stray 0x80
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ValueOf(c.bytes), c.text);
        ASSERT_TRUE(SetEnvironmentVariableW(u"CALLTRIM_BYTES_BACK", c.text.c_str()));
        EXPECT_STREQ(getenv("CALLTRIM_BYTES_BACK"), c.bytes);
    }
}

TEST_F(EnvironmentBytes, ValuesSetAreStoredAsUtf8) {
    ASSERT_TRUE(SetEnvironmentVariableW(u"CALLTRIM_BYTES", u"\u00c5se\u20ac"));
    EXPECT_STREQ(getenv("CALLTRIM_BYTES"), "\xc3\x85se\xe2\x82\xac");
}

class NameBytes : public TempFolderTest {};

// A folder whose name is not UTF-8 is the folder that a name made from the environment value
// opens and renames in; the folder whose name holds U+FFFD, where the bytes used to lead, is
// left alone.
TEST_F(NameBytes, AFolderNamedByAValueThatIsNotUtf8IsThatFolderAndNoOther) {
    namespace fs = std::filesystem;
    const std::string own = Folder.string() + "/caf\xe9";
    const std::string namesake = Folder.string() + "/caf\xef\xbf\xbd";
    fs::create_directories(own);
    fs::create_directories(namesake);
    std::ofstream(own + "/ALL.TXT") << "own";
    std::ofstream(namesake + "/ALL.TXT") << "namesake";
    std::u16string folder = ValueOf(own.c_str());

    HANDLE file = CreateFileW((folder + u"/ALL.TXT").c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char bytes[16] = {};
    DWORD count = 0;
    EXPECT_TRUE(ReadFile(file, bytes, sizeof bytes, &count, nullptr));
    EXPECT_EQ(std::string(bytes, count), "own");
    CloseHandle(file);

    EXPECT_TRUE(MoveFileExW((folder + u"/ALL.TXT").c_str(), (folder + u"/ALL.TMP").c_str(),
                            MOVEFILE_WRITE_THROUGH));
    EXPECT_TRUE(fs::exists(own + "/ALL.TMP"));
    EXPECT_TRUE(fs::exists(namesake + "/ALL.TXT"));
    EXPECT_FALSE(fs::exists(namesake + "/ALL.TMP"));
}

// A lone surrogate that carries no byte has no file name: the call fails rather than name the
// file whose name holds U+FFFD.
TEST_F(NameBytes, ALoneSurrogateThatCarriesNoByteNamesNoFile) {
    std::ofstream(Folder / "a\xef\xbf\xbd") << "namesake";
    for (std::u16string leaf : {u"a\xd800", u"a\xdc00", u"a\xdd00"}) {
        std::u16string name = Folder.u16string() + u"/" + leaf;
        SetLastError(0);
        HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
        EXPECT_FALSE(MoveFileExW(name.c_str(), (name + u"2").c_str(), MOVEFILE_WRITE_THROUGH));
    }
    EXPECT_TRUE(std::filesystem::exists(Folder / "a\xef\xbf\xbd"));
}

TEST(MessageBox, TheTextGoesToStandardErrorAndCountsAsOk) {
    testing::internal::CaptureStderr();
    int answer =
        MessageBoxA(nullptr, "Win98 No Support", nullptr, MB_OK | MB_TASKMODAL | MB_SETFOREGROUND);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Win98 No Support\n");
    EXPECT_EQ(answer, IDOK);
}

// A "\" is a character of a name here, as the file system takes it: a name with one names the
// folder "a\b", never the folder b in a, whose log stays as it was.
TEST_F(NameBytes, ABackslashIsACharacterOfAName) {
    namespace fs = std::filesystem;
    fs::create_directories(Folder / "a\\b");
    fs::create_directories(Folder / "a" / "b");
    std::ofstream(Folder / "a\\b" / "ALL.TXT") << "own";
    std::ofstream(Folder / "a" / "b" / "ALL.TXT") << "other";
    const std::u16string folder = Folder.u16string() + u"/a\\b";

    EXPECT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(MoveFileExW((folder + u"/ALL.TXT").c_str(), (folder + u"/ALL.TMP").c_str(),
                            MOVEFILE_WRITE_THROUGH));
    EXPECT_TRUE(fs::exists(Folder / "a\\b" / "ALL.TMP"));
    EXPECT_TRUE(fs::exists(Folder / "a" / "b" / "ALL.TXT"));
    EXPECT_FALSE(fs::exists(Folder / "a" / "b" / "ALL.TMP"));
}
