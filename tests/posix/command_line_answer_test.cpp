// The answer to a sole --help or --version, and the refusal of an instance's name, in a real
// terminal: answer_tool (tests/programs) runs the program's answer with every open of a file
// and every change of the terminal's settings refused. The answer is the terminal's only
// output; nothing is opened, and the terminal is never switched, not even for a moment.
#include "e2e/pty_session.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

TEST(CommandLineAnswer, OpensNoFileAndNeverSwitchesTheTerminal) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; entry++)
        environment.emplace_back(*entry);
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        const char* firstLine;
    } cases[] = {
        {{"--version"}, 0, "calltrim "},
        {{"-h"}, 0, "Usage: calltrim [-r NAME | --rig-name NAME | --rig-name=NAME]"},
        {{"--help", "K1ABC"}, 3, nullptr}, // a run: the answer's caller starts it
        {{"-r", "IC7300"}, 3, nullptr},
        {{"--rig-name", "../IC7300"},
         2,
         "calltrim: --rig-name: the name holds \"/\", which separates folders"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        std::vector<std::string> command = {ProgramBesideTests("answer_tool")};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        PtySession tool;
        ASSERT_TRUE(tool.Start(CommandRun(command, environment))) << tool.Error();
        EXPECT_EQ(tool.WaitForExit(), c.exitCode) << tool.Output();
        if (c.firstLine != nullptr) {
            EXPECT_EQ(tool.Output().rfind(c.firstLine, 0), 0u) << tool.Output();
        } else {
            EXPECT_EQ(tool.Output(), "");
        }
        EXPECT_EQ(tool.Output().find('\x1b'), std::string::npos) << tool.Output();
        EXPECT_TRUE(SameTerminalSettings(tool.StartSettings(), tool.CurrentSettings()));
    }
}

} // namespace
