// Whole runs for an operator whose profile folder holds a letter that the ANSI code page lacks
// ("Łukasz", "Michał" on a Windows set to code page 1252). Under Wine, in a prefix made for a
// user of such a name, the program reaches the operator's own log: through the UTF-8 code page
// that its manifest asks for, or, run without that declaration, through the folder's short
// name. Natively (LANG=C, code page 1252) there are no short names: the program touches no
// file, not even those of the folder that the best-fit name ("Lukasz") would be.
#include "program_target.h"
#include "pty_session.h"
#include "whole_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const std::string Log = WithCrLf(EveningLog);
const std::string CopyForK1ABC = WithCrLf(EveningLinesForK1ABC);

// What a program writes to its standard output, run with the given environment.
std::string OutputOf(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    if (spawned == 0) waitpid(pid, nullptr, 0);
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r'))
        output.pop_back();
    return output;
}

// The ANSI code page in which CTest says the Windows program runs ("utf-8", "1252"), or "".
std::string CodePageOfProgram() {
    const char* codePage = std::getenv("CALLTRIM_E2E_WINE_CODE_PAGE");
    return codePage != nullptr ? codePage : "";
}

bool IsAscii(const std::string& text) {
    for (char byte : text)
        if (static_cast<unsigned char>(byte) >= 0x80) return false;
    return true;
}

class ProfileRun : public WholeRun {
  protected:
    void TearDown() override {
        std::error_code ignored;
        if (!cleanUp_.empty()) fs::remove_all(cleanUp_, ignored);
        WholeRun::TearDown();
    }

    // Waits for the prompt and types the call sign, Enter and the answer.
    static void Answer(PtySession& session, const std::string& answer) {
        ASSERT_NO_FATAL_FAILURE(TypeCallSign(session, "k1abc", "k1abc"));
        session.Type(answer);
    }

    static std::vector<std::string> Screen(const std::vector<std::string>& shown,
                                           const std::vector<std::string>& ending) {
        std::vector<std::string> rows = {CallSignPrompt + "k1abc", ReplaceQuestion};
        rows.insert(rows.end(), shown.begin(), shown.end());
        rows.insert(rows.end(), ending.begin(), ending.end());
        rows.resize(24);
        return rows;
    }

    fs::path cleanUp_; // a WSJT-X folder in a Wine prefix
};

// =============================================================================================
// Natively, code page 1252 and no short names
// =============================================================================================

class NativeProfileRun : public ProfileRun {
  protected:
    // A run in the locale given with LOCALAPPDATA naming `own`, beside a folder `namesake` that
    // a replaced or best-fit spelling of its name would be, each holding the log: the answer Y
    // ends by naming the folder as `shown` (with "?" for what it cannot spell), saying that no
    // copy could be written, and waiting for a key; no file is touched.
    void ExpectNoFileTouched(const fs::path& own, const fs::path& namesake, const char* locale,
                             const std::string& shown) {
        WriteFileAt(own / "WSJT-X" / "ALL.TXT", Log);
        WriteFileAt(namesake / "WSJT-X" / "ALL.TXT", Log);
        TargetRun target = RunOn(Target::Native, own);
        for (std::string& variable : target.Run.Environment) {
            if (variable.rfind("LANG=", 0) == 0) variable = std::string("LANG=") + locale;
            if (variable.rfind("LC_ALL=", 0) == 0) variable = std::string("LC_ALL=") + locale;
        }
        PtySession session;
        ASSERT_TRUE(session.Start(target.Run)) << session.Error();

        Answer(session, "y");
        ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
        const std::string unusable = "the folder's name has letters that this system cannot spell";
        EXPECT_EQ(
            session.Rows(),
            Screen({}, {"ALL.TXT was not replaced: " + unusable, Asterisks,
                        "The folder's name has letters that this system cannot spell: " + shown,
                        NoCopyMessage + shown + "ALL.TMP", "Press Any Key"}));
        session.Type("x");
        EXPECT_EQ(session.WaitForExit(), 0);

        EXPECT_EQ(FileBytesAt(own / "WSJT-X" / "ALL.TXT"), Log);
        EXPECT_EQ(FileBytesAt(namesake / "WSJT-X" / "ALL.TXT"), Log);
        std::set<fs::path> files;
        for (const auto& entry : fs::recursive_directory_iterator(scratch_))
            if (!entry.is_directory()) files.insert(entry.path());
        EXPECT_EQ(files, (std::set<fs::path>{own / "WSJT-X" / "ALL.TXT",
                                             namesake / "WSJT-X" / "ALL.TXT"}));
    }
};

TEST_P(NativeProfileRun, AFolderNameTheCodePageCannotHoldLeadsToNoFileAtAll) {
    ExpectNoFileTouched(scratch_ / fs::path(u"\u0141ukasz"), scratch_ / "Lukasz", "C",
                        scratch_.string() + "/?ukasz/WSJT-X/");
}

// A LOCALAPPDATA whose bytes are not UTF-8 ("caf" and the Latin-1 byte for "é"), in a UTF-8
// locale and in LANG=C. Its bytes reach the program as lone surrogates, which no code page holds:
// the program touches no file, and least of all those of the folder whose name is the UTF-8 for
// U+FFFD in that byte's place, which a replaced character would have named.
TEST_P(NativeProfileRun, AFolderNameThatIsNotUtf8LeadsToNoFileAtAll) {
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        ExpectNoFileTouched(scratch_ / "caf\xe9", scratch_ / "caf\xef\xbf\xbd", locale,
                            scratch_.string() + "/caf?/WSJT-X/");
    }
}

// =============================================================================================
// Under Wine, in a prefix made for a user whose name code page 1252 lacks a letter of
// =============================================================================================

class WineProfileRun : public ProfileRun {
  protected:
    void SetUp() override {
        ProfileRun::SetUp();
        target_ = RunOn(Target::Wine, scratch_);
        ASSERT_FALSE(IsAscii(target_.LocalAppData.string()))
            << "this prefix's profile name is plain ASCII: " << target_.LocalAppData;
        cleanUp_ = target_.LocalAppData / "WSJT-X";
        std::error_code ignored;
        fs::remove_all(cleanUp_, ignored);
        WriteFileAt(cleanUp_ / "ALL.TXT", Log);
    }

    TargetRun target_;
};

TEST_P(WineProfileRun, TheOperatorsOwnLogIsFoundCopiedAndOnYReplaced) {
    PtySession session;
    ASSERT_TRUE(session.Start(target_.Run)) << session.Error();
    Answer(session, "y");
    EXPECT_EQ(session.WaitForExit(), 0) << session.Dump();
    EXPECT_EQ(session.Rows(), Screen(EveningLinesForK1ABC, {}));
    EXPECT_EQ(FileBytesAt(cleanUp_ / "ALL.TXT"), CopyForK1ABC);
    EXPECT_EQ(FileBytesAt(cleanUp_ / "ALL.TMP"), "(no file)");
}

// The message names the copy by the folder's short name, which Wine itself must resolve to the
// very file that holds the copy.
TEST_P(WineProfileRun, TheKeepMessageNamesTheCopyInAFolderThatExists) {
    PtySession session;
    ASSERT_TRUE(session.Start(target_.Run)) << session.Error();
    Answer(session, "n");
    ASSERT_TRUE(session.WaitForText("Press Any Key")) << session.Dump();
    const std::string messageRow =
        session.Row(2 + static_cast<int>(EveningLinesForK1ABC.size()) + 1);
    ASSERT_EQ(messageRow.rfind(CopyMessage, 0), 0u) << session.Dump();
    const std::string shown = messageRow.substr(CopyMessage.size());
    RecordProperty("shown", shown);
    session.Type("x");
    EXPECT_EQ(session.WaitForExit(), 0);

    EXPECT_EQ(FileBytesAt(cleanUp_ / "ALL.TXT"), Log);
    EXPECT_EQ(FileBytesAt(cleanUp_ / "ALL.TMP"), CopyForK1ABC);
    // The program's ANSI code page decides which name it can hold: with UTF-8 (as Windows 10
    // version 1903 and later, and Wine, run calltrim.exe) the folder's own; with 1252 (the
    // program without its UTF-8 declaration) the short one, plain ASCII.
    const std::string longName = target_.FolderShown + "ALL.TMP";
    const std::string codePage = CodePageOfProgram();
    if (codePage == "utf-8") {
        EXPECT_EQ(shown, longName);
    } else if (codePage == "1252") {
        EXPECT_TRUE(IsAscii(shown) && shown != longName) << shown;
    }
    EXPECT_TRUE(shown == longName || IsAscii(shown))
        << shown << ": neither the folder's own name nor a short name";
    // Through the same Wine loader as the run (target_.Run.Program), in the same prefix.
    const std::string unixName =
        OutputOf({target_.Run.Program, "winepath", "-u", shown}, target_.Run.Environment);
    std::error_code error;
    EXPECT_TRUE(fs::equivalent(unixName, cleanUp_ / "ALL.TMP", error))
        << shown << " is " << unixName << " to Wine, not the copy " << cleanUp_ / "ALL.TMP";
}

INSTANTIATE_TEST_SUITE_P(Program, NativeProfileRun, testing::Values(Target::Native), TestNameOf);
// Registered by CTest for the prefix made for such a user only (see CMakeLists.txt).
INSTANTIATE_TEST_SUITE_P(Program, WineProfileRun, testing::ValuesIn(WineTargets()), TestNameOf);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WineProfileRun);

} // namespace
