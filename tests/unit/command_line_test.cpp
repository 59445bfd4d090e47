// The command line: which arguments ask for the usage or the version, which name an instance
// (--rig-name) and which are refused, the check of an instance's name, and what is written.
#include "frame/command_line.h"
#include "frame/instance_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

CommandLine ParseArguments(const std::vector<std::u16string>& arguments) {
    std::vector<std::u16string> texts = {u"calltrim"};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<std::vector<WCHAR>> units;
    for (const std::u16string& text : texts) {
        units.emplace_back(text.begin(), text.end());
        units.back().push_back(0);
    }
    std::vector<const WCHAR*> argv;
    for (const std::vector<WCHAR>& unit : units)
        argv.push_back(unit.data());
    argv.push_back(nullptr);
    return ParseCommandLine(static_cast<int>(texts.size()), argv.data());
}

CommandLine ParseArguments(const std::vector<std::string>& arguments) {
    std::vector<std::u16string> wide;
    for (const std::string& argument : arguments)
        wide.push_back(Wide(argument));
    return ParseArguments(wide);
}

std::string Shown(const std::vector<std::string>& arguments) {
    std::string shown;
    for (const std::string& argument : arguments)
        shown += " [" + argument + "]";
    return shown;
}

TEST(CommandLine, OnlyASoleHelpOrVersionOptionIsAnswered) {
    const CommandLineRequest Usage = CommandLineRequest::Usage;
    const CommandLineRequest Version = CommandLineRequest::Version;
    const CommandLineRequest Run = CommandLineRequest::Run;
    const struct {
        std::vector<std::string> arguments;
        CommandLineRequest request;
    } cases[] = {
        {{}, Run},
        {{"--help"}, Usage},
        {{"-h"}, Usage},
        {{"--version"}, Version},
        {{"-V"}, Version},
        {{"/?"}, SlashAsksForHelp ? Usage : Run},
        // More than one argument, or anything else, is a run as ever.
        {{"--help", "K1ABC"}, Run},
        {{"K1ABC", "--version"}, Run},
        {{"--version", "--version"}, Run},
        {{"K1ABC"}, Run},
        {{""}, Run},
        {{"-v"}, Run},
        {{"-H"}, Run},
        {{"--HELP"}, Run},
        {{"--help="}, Run},
        {{"--he"}, Run},
        {{"-hV"}, Run},
        {{"/h"}, Run},
        {{"-?"}, Run},
        {{"--rig-names=IC7300"}, Run},
        {{"--rig"}, Run},
        {{"-R", "IC7300"}, Run},
    };
    for (const auto& c : cases) {
        CommandLine line = ParseArguments(c.arguments);
        EXPECT_EQ(line.Request, c.request) << "arguments:" << Shown(c.arguments);
        EXPECT_EQ(line.InstanceName, "") << "arguments:" << Shown(c.arguments);
    }
}

// Each spelling that WSJT-X takes names the instance; the name is the next argument or the
// rest of the argument, whatever it looks like.
TEST(CommandLine, EachSpellingOfRigNameNamesTheInstance) {
    const struct {
        std::vector<std::string> arguments;
        const char* instance;
    } cases[] = {
        {{"--rig-name", "IC7300"}, "IC7300"},
        {{"--rig-name=IC7300"}, "IC7300"},
        {{"-r", "IC7300"}, "IC7300"},
        {{"-rIC7300"}, "IC7300"},
        {{"-r=IC7300"}, "IC7300"},
        {{"--rig-name", "Second Radio"}, "Second Radio"},
        {{"--rig-name==x"}, "=x"},
        {{"-r", "--help"}, "--help"},
        {{"-rV"}, "V"},
        {{"K1ABC", "-r", "FT-991A", "--verbose"}, "FT-991A"},
        // Help and version beside it are no longer alone: a run.
        {{"--rig-name", "IC7300", "--help"}, "IC7300"},
        {{"--version", "-r", "IC7300"}, "IC7300"},
    };
    for (const auto& c : cases) {
        CommandLine line = ParseArguments(c.arguments);
        EXPECT_EQ(line.Request, CommandLineRequest::Run) << "arguments:" << Shown(c.arguments);
        EXPECT_EQ(line.InstanceName, c.instance) << "arguments:" << Shown(c.arguments);
        EXPECT_EQ(line.Refusal, "") << "arguments:" << Shown(c.arguments);
    }
}

// A name that is no plain folder name, a missing one or a second one is refused, with the
// option as written and the reason on one line; help and version beside it change nothing.
TEST(CommandLine, ANameThatIsNoPlainFolderNameIsRefusedWithTheOptionAndWhy) {
    const struct {
        std::vector<std::u16string> arguments;
        const char* refusal;
    } cases[] = {
        {{u"--rig-name"}, "calltrim: --rig-name needs the name of the WSJT-X instance after it"},
        {{u"-r"}, "calltrim: -r needs the name of the WSJT-X instance after it"},
        {{u"--help", u"-r"}, "calltrim: -r needs the name of the WSJT-X instance after it"},
        {{u"--rig-name="}, "calltrim: --rig-name: the name is empty"},
        {{u"-r", u""}, "calltrim: -r: the name is empty"},
        {{u"-r="}, "calltrim: -r: the name is empty"},
        {{u"-r", u"a/b"}, "calltrim: -r: the name holds \"/\", which separates folders"},
        {{u"--rig-name=..\\IC7300"},
         "calltrim: --rig-name: the name holds \"\\\", which separates folders on Windows"},
        {{u"-r", u".."},
         "calltrim: -r: the name is \".\" or \"..\", which names a folder by its place, not an "
         "instance"},
        {{u"-r."},
         "calltrim: -r: the name is \".\" or \"..\", which names a folder by its place, not an "
         "instance"},
        {{u"-r", u"IC:7300"},
         "calltrim: -r: the name holds \":\", which no Windows file name can hold"},
        {{u"-r", u"IC\"7300"},
         "calltrim: -r: the name holds '\"', which no Windows file name can hold"},
        {{u"-r", u"IC\t7300"},
         "calltrim: -r: the name holds a control character, which no Windows file name can hold"},
        {{u"-r", u"IC7300 "},
         "calltrim: -r: the name ends in a blank, which Windows takes off a file name"},
        {{u"-r", u"IC7300."},
         "calltrim: -r: the name ends in a dot, which Windows takes off a file name"},
        {{u"-r", u"a\xD800"
                 u"b"},
         "calltrim: -r: the name holds a character that this system's code page cannot hold"},
        {{u"-r", u"IC7300", u"--rig-name=FT-991A"},
         "calltrim: --rig-name is given twice: name one instance"},
        {{u"-r", u"IC7300", u"-rIC7300"}, "calltrim: -r is given twice: name one instance"},
    };
    for (const auto& c : cases) {
        CommandLine line = ParseArguments(c.arguments);
        EXPECT_EQ(line.Request, CommandLineRequest::Refused) << c.refusal;
        EXPECT_EQ(line.Refusal, c.refusal);
        EXPECT_EQ(line.InstanceName, "") << c.refusal;
    }
}

// The characters of a Windows file name that no Windows file name holds, the separators, the
// marks "." and "..", and the ends that Windows takes off; every other name passes.
TEST(InstanceName, OnlyAPlainFolderNameThatWindowsKeepsAsItIsPasses) {
    const struct {
        std::u16string name;
        bool passes;
    } cases[] = {
        {u"IC7300", true}, {u"FT-991A (shack)", true},
        {u"rig.2", true},  {u".hidden", true},
        {u"...x", true},   {u"\u0141ukasz", true},
        {u"CON", true}, // "WSJT-X - CON" is no device name
        {u"", false},      {u".", false},
        {u"..", false},    {u"...", false},
        {u"a/b", false},   {u"a\\b", false},
        {u"<", false},     {u">", false},
        {u":", false},     {u"\"", false},
        {u"|", false},     {u"?", false},
        {u"*", false},     {std::u16string(1, u'\0'), false},
        {u"\x01", false},  {u"\x1f", false},
        {u"a\nb", false},  {u"x ", false},
        {u"x.", false},    {u" x", true},
        {u"\x7f", true}, // DEL is no control character to Windows' file names
    };
    for (const auto& c : cases) {
        const WideText name(c.name.begin(), c.name.end());
        EXPECT_EQ(InstanceNameProblem(name).empty(), c.passes)
            << "[" << std::string(c.name.begin(), c.name.end()) << "] "
            << InstanceNameProblem(name);
    }
}

TEST(CommandLine, TheVersionIsOneLineWithTheProjectsVersion) {
    EXPECT_EQ(std::string(VersionText), "calltrim " CALLTRIM_TEST_VERSION "\n");
}

// Each system's usage names the program, its options and the log where that system keeps it,
// and where more is written there; it fits a terminal of 80 columns.
TEST(CommandLine, EachSystemsUsageNamesItsOwnFoldersAndFitsEightyColumns) {
    const std::vector<std::string> both = {
        "Usage: calltrim", "--help",          "-h,", "--version", "-V,", "ALL.TXT",
        "ALL.TMP",         "--rig-name NAME", "-r,", "ignored"};
    const struct {
        bool windows;
        std::vector<std::string> parts;
        std::vector<std::string> absent;
    } cases[] = {
        {true,
         {"/?", "%LOCALAPPDATA%\\WSJT-X\\ALL.TXT", "%LOCALAPPDATA%\\WSJT-X - NAME\\ALL.TXT",
          "README.txt"},
         {"~/", "XDG_DATA_HOME", "Library", "man calltrim"}},
        {false,
         {"~/.local/share/WSJT-X/ALL.TXT", "$XDG_DATA_HOME",
          "~/Library/Application Support/WSJT-X/ALL.TXT", "WSJT-X - NAME", "man calltrim"},
         {"/?", "%LOCALAPPDATA%", "\\", "README.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows ? "Windows" : "elsewhere");
        const std::string usage = UsageFor(c.windows);
        std::vector<std::string> parts = both;
        parts.insert(parts.end(), c.parts.begin(), c.parts.end());
        for (const std::string& part : parts)
            EXPECT_NE(usage.find(part), std::string::npos) << part;
        for (const std::string& part : c.absent)
            EXPECT_EQ(usage.find(part), std::string::npos) << part;
        size_t start = 0;
        for (size_t end = usage.find('\n'); end != std::string::npos;
             end = usage.find('\n', start)) {
            EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
            start = end + 1;
        }
        EXPECT_EQ(start, usage.size()) << "the usage ends with a line end";
    }
}

} // namespace
