// The program's whole run in a pseudo-terminal (tests/programs/run_tool), with every byte it sends
// to the terminal kept. No byte of a log line and no typed key may reach the terminal as anything
// but the renderer's own sequences (listed in src/platform/posix/terminal/terminal.cpp): no OSC,
// DCS, CSI or C1 control passes through, whatever the code page. And every way out of a run puts
// the terminal's settings back as they were.
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// Log lines that try to act on a terminal; every one holds the call sign, so every one is
// shown.
const std::vector<std::string> kHostileLines = {
    "K1ABC OSC title \x1b]0;owned\x07 end",
    "K1ABC OSC clipboard \x1b]52;c;ZXZpbA==\x1b\\ end",
    "K1ABC DCS \x1bP1$qm\x1b\\ end",
    "K1ABC CSI \x1b[2J\x1b[31mred\x1b[?1049h\x1b[6n end",
    "K1ABC raw C1 CSI \x9b"
    "2J and OSC \x9d"
    "0;x\x9c end",
    "K1ABC UTF-8 C1 CSI \xc2\x9b"
    "2J and OSC \xc2\x9d"
    "0;x\xc2\x9c end",
    "K1ABC reset \x1b"
    "c bell \x07 backspace \x08 shift-out \x0e form feed \x0c end",
};

// Keys whose terminal forms are escape sequences, typed before the call sign: arrows,
// Ctrl+Right, F1, F5, Home, Delete, and a focus report.
const std::string kSequenceKeys = "\x1b[A\x1b[B\x1b[1;5C\x1bOP\x1b[15~\x1b[H\x1b[3~\x1b[I";

// The renderer's own sequences, and nothing else that starts with ESC: among them the title
// stack's push and pop and the program's own progress title.
const std::regex kRendererSequence(
    "\x1b(\\[r|\\[H|\\[2J|\\[[0-9]+;[0-9]+H|\\[0(;[0-9]+)*m|\\[\\?25[lh]|\\[2[23];0t|"
    "\\]0;calltrim: [0-9]+% of ALL\\.TXT read, [0-9,]+ lines? kept\x07)");

// The first thing in the output that the renderer does not send: a foreign escape sequence, a
// control byte other than CR and LF, a C1 control or a byte that is not UTF-8. Empty when all
// is the renderer's own.
std::string ForeignOutput(const std::string& output) {
    for (size_t at = 0; at < output.size();) {
        auto byte = static_cast<unsigned char>(output[at]);
        std::string context = " at byte " + std::to_string(at) + ": \"" +
                              output.substr(at > 20 ? at - 20 : 0, 40) + "\"";
        if (byte == 0x1B) {
            std::smatch match;
            std::string rest = output.substr(at, 80);
            if (!std::regex_search(rest, match, kRendererSequence,
                                   std::regex_constants::match_continuous)) {
                return "escape sequence" + context;
            }
            at += static_cast<size_t>(match.length(0));
            continue;
        }
        if (byte < 0x20 && byte != '\r' && byte != '\n') return "control byte" + context;
        if (byte == 0x7F) return "DEL" + context;
        size_t length = byte < 0x80    ? 1
                        : byte >= 0xF0 ? 4
                        : byte >= 0xE0 ? 3
                        : byte >= 0xC2 ? 2
                                       : 0;
        if (length == 0 || at + length > output.size()) return "not UTF-8" + context;
        for (size_t i = 1; i < length; i++) {
            if ((static_cast<unsigned char>(output[at + i]) & 0xC0) != 0x80) {
                return "not UTF-8" + context;
            }
        }
        if (byte == 0xC2 && static_cast<unsigned char>(output[at + 1]) < 0xA0) {
            return "C1 control" + context;
        }
        at += length;
    }
    return "";
}

class RunInTerminal : public testing::Test {
  protected:
    std::filesystem::path folder;
    std::filesystem::path logFolder;

    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("calltrim-terminal-" + std::to_string(getpid()) + "-" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        logFolder = folder / "WSJT-X";
        std::filesystem::create_directories(logFolder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void WriteLog(const std::string& bytes) {
        std::ofstream(logFolder / "ALL.TXT", std::ios::binary) << bytes;
    }
    std::string FileBytes(const char* name) {
        std::ifstream in(logFolder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // `locale` is the one locale variable set, as "NAME=value".
    std::vector<std::string> Environment(const std::string& locale) {
        std::vector<std::string> environment = {"LOCALAPPDATA=" + folder.string(), locale,
                                                "TERM=xterm", "PATH=/usr/bin:/bin"};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                environment.push_back(std::string(name) + "=" + value);
            }
        }
        return environment;
    }
};

TEST_F(RunInTerminal, NoLogByteOrTypedKeyReachesTheTerminalAsAControlSequence) {
    // In a locale whose character set is not UTF-8 the terminal may be one of 8-bit
    // characters, which takes the bytes 0x80..0x9F for C1 controls: it gets ASCII only.
    const struct {
        const char* locale;
        const char* codePage;
        bool asciiOnly;
    } cases[] = {{"LC_ALL=C.UTF-8", "UTF-8", false},
                 {"LC_ALL=C", "Windows-1252", true},
                 {"LANG=C", "Windows-1252", true}};
    std::string log, selected;
    for (const std::string& line : kHostileLines) {
        log += line + "\r\n";
        selected += line + "\r\n";
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        WriteLog(log);
        PtySession program;
        ASSERT_TRUE(
            program.Start(CommandRun({ProgramBesideTests("run_tool")}, Environment(c.locale))));
        ASSERT_TRUE(program.WaitForOutput("Look For:")) << program.Output();
        program.Type(kSequenceKeys + "k1abc\rnx");
        EXPECT_EQ(program.WaitForExit(), 0) << program.Output();
        ASSERT_FALSE(program.TypingFailed());
        EXPECT_TRUE(program.Output().find("Press Any Key") != std::string::npos)
            << program.Output();
        EXPECT_TRUE(program.Output().find("0;owned") != std::string::npos) // shown as text
            << program.Output();
        EXPECT_EQ(ForeignOutput(program.Output()), "");
        if (c.asciiOnly) {
            const std::string& output = program.Output();
            size_t eightBit = output.find_first_of(
                std::string("\x80\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x8e\x8f\x90"
                            "\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b\x9c\x9d\x9e\x9f"));
            EXPECT_EQ(eightBit, std::string::npos) << "byte 0x80..0x9F at " << eightBit;
            EXPECT_TRUE(std::all_of(output.begin(), output.end(), [](char byte) {
                return (byte & 0x80) == 0;
            })) << "not ASCII only";
        }
        EXPECT_EQ(FileBytes("ALL.TXT"), log);
        EXPECT_EQ(FileBytes("ALL.TMP"), selected);
        EXPECT_TRUE(SameTerminalSettings(program.CurrentSettings(), program.StartSettings()));
    }
}

TEST_F(RunInTerminal, EveryWayOutOfARunPutsTheTerminalSettingsBack) {
    // Long enough that the copy loop outlasts the renderer's frame interval, so that the
    // progress title reaches the terminal before the run ends.
    std::string log, selected;
    for (int pair = 0; pair < 20000; ++pair) {
        log += "231027_101500 K1ABC W1XYZ FN42\r\n231027_101530 W2AAA W1XYZ -05\r\n";
        selected += "231027_101500 K1ABC W1XYZ FN42\r\n";
    }
    const struct {
        const char* name;
        const char* argument; // for run_tool
        const char* typed;    // after the call-sign prompt
        int signal;           // then sent, when not 0
        int exitCode;
        bool logReplaced;
    } cases[] = {
        {"the run ends after the answer Y", "", "k1abc\rY", 0, 0, true},
        {"a fatal error number in the copy loop", "fatal-on-read", "k1abc\rY", 0, 255, false},
        {"a fatal error number after the reading", "fatal-on-copy-close", "k1abc\rY", 0, 255,
         false},
        {"the terminal is closed (SIGHUP)", "", "k1a", SIGHUP, 255, false},
        {"the system shuts down (SIGTERM)", "", "k1a", SIGTERM, 255, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLog(log);
        std::filesystem::remove(logFolder / "ALL.TMP");
        PtySession program;
        std::vector<std::string> command = {ProgramBesideTests("run_tool")};
        if (*c.argument != '\0') command.push_back(c.argument);
        ASSERT_TRUE(program.Start(CommandRun(command, Environment("LC_ALL=C.UTF-8"))));
        ASSERT_TRUE(program.WaitForOutput("Look For:")) << program.Output();
        ASSERT_FALSE(SameTerminalSettings(program.CurrentSettings(), program.StartSettings()));
        program.Type(c.typed);
        if (c.signal != 0) {
            ASSERT_TRUE(program.WaitForOutput("k1a")); // the keys have arrived
            kill(program.Pid(), c.signal);
        }
        EXPECT_EQ(program.WaitForExit(), c.exitCode) << program.Output();
        EXPECT_TRUE(SameTerminalSettings(program.CurrentSettings(), program.StartSettings()));
        size_t lastCursor = program.Output().rfind("\x1b[?25");
        if (lastCursor != std::string::npos) {
            EXPECT_EQ(program.Output().substr(lastCursor, 6), "\x1b[?25h") << "cursor left hidden";
        }
        EXPECT_EQ(FileBytes("ALL.TXT"), c.logReplaced ? selected : log);
        // A title shown is popped again, as the last title sequence: the terminal's own is back.
        const std::string& output = program.Output();
        size_t pushes = 0, pops = 0;
        for (size_t at = output.find("\x1b[22;0t"); at != std::string::npos;
             at = output.find("\x1b[22;0t", at + 1))
            pushes++;
        for (size_t at = output.find("\x1b[23;0t"); at != std::string::npos;
             at = output.find("\x1b[23;0t", at + 1))
            pops++;
        EXPECT_EQ(pushes, pops);
        if (pushes > 0) {
            EXPECT_GT(output.rfind("\x1b[23;0t"), output.rfind("\x1b]0;"));
        }
        // Where the program ends by itself, it puts the title back itself, before the
        // stand-in restores the terminal on the way out of the process (ESC [ 0 m ...).
        if (pushes > 0 && c.signal == 0) {
            EXPECT_LT(output.rfind("\x1b[23;0t"), output.rfind("\x1b[0m\x1b[?25h"));
        }
        if (std::string(c.argument) == "fatal-on-copy-close") {
            EXPECT_EQ(pushes, 1u) << "the title was shown before the fatal error";
        }
    }
}

} // namespace
