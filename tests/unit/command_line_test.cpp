// The command line: which arguments ask for the usage or the version, and what is written.
#include "frame/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

CommandLineRequest RequestOfArguments(const std::vector<std::string>& arguments) {
    std::vector<std::u16string> texts = {u"calltrim"};
    for (const std::string& argument : arguments)
        texts.push_back(Wide(argument));
    std::vector<std::vector<WCHAR>> units;
    for (const std::u16string& text : texts) {
        units.emplace_back(text.begin(), text.end());
        units.back().push_back(0);
    }
    std::vector<const WCHAR*> argv;
    for (const std::vector<WCHAR>& unit : units)
        argv.push_back(unit.data());
    argv.push_back(nullptr);
    return RequestOf(static_cast<int>(texts.size()), argv.data());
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
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += " [" + argument + "]";
        EXPECT_EQ(RequestOfArguments(c.arguments), c.request) << "arguments:" << shown;
    }
}

TEST(CommandLine, TheVersionIsOneLineWithTheProjectsVersion) {
    EXPECT_EQ(std::string(VersionText), "calltrim " CALLTRIM_TEST_VERSION "\n");
}

// The usage names the program, its options and the log, and fits a terminal of 80 columns.
TEST(CommandLine, TheUsageNamesTheOptionsAndTheLogAndFitsEightyColumns) {
    const std::string usage = UsageText;
    for (const char* part : {"Usage: calltrim", "--help", "-h,", "--version", "-V,", "/?",
                             "ALL.TXT", "ALL.TMP", "%LOCALAPPDATA%\\WSJT-X\\ALL.TXT",
                             "~/.local/share/WSJT-X/ALL.TXT", "ignored", "man calltrim"}) {
        EXPECT_NE(usage.find(part), std::string::npos) << part;
    }
    size_t start = 0;
    for (size_t end = usage.find('\n'); end != std::string::npos; end = usage.find('\n', start)) {
        EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
        start = end + 1;
    }
    EXPECT_EQ(start, usage.size()) << "the usage ends with a line end";
}

} // namespace
