// The reference holds, word for word, every text that a run can end with, so that an operator
// who looks up the words on the screen finds them: each reason that KeepReasonText gives, and
// each text of the run's own rows, read from the files they live in (every string literal of
// src/filter/filter_run.cpp).
// Both forms that the build makes from the one source are read as the operator reads them: the
// manual page as man shows it, and README.txt of the Windows zips.
#include "filter/keep_reason_text.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#if !defined(CALLTRIM_REFERENCE_FORMS) || !defined(CALLTRIM_ROW_SOURCES)
#error "the reference's forms and the texts' sources are named by tests/docs/CMakeLists.txt"
#endif

namespace {

// The examples that the reference gives for what a reason names: the call sign that was typed,
// and the log's owner or group.
const Text ExampleCallSign = "K1ABC";
const Text ExampleAccount = "op";

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot read " << path;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The text with every run of blanks and line ends as one blank, and none at its ends: a text
// of the program reads the same wherever the rendering broke its lines.
std::string Words(const std::string& text) {
    std::string words;
    for (char c : text) {
        bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!blank)
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    }
    if (!words.empty() && words.back() == ' ') words.pop_back();
    return words;
}

struct Form {
    std::string Path;
    std::string Words;
};

std::vector<Form> ReferenceForms() {
    std::vector<Form> forms;
    for (const char* path : {CALLTRIM_REFERENCE_FORMS})
        forms.push_back({path, Words(ReadFile(path))});
    return forms;
}

// Every reason's text, with the examples and without them (an empty call sign, an account
// that could not be named).
std::set<Text> ReasonTexts() {
    std::set<Text> texts;
    for (size_t value = 0; value < KeepReasonCount; ++value) {
        auto reason = static_cast<KeepReason>(value);
        texts.insert(KeepReasonText(reason, ExampleCallSign, ExampleAccount));
        texts.insert(KeepReasonText(reason, {}, {}));
    }
    return texts;
}

// The string literals of a C++ source (adjacent ones joined, as the compiler joins them),
// outside comments and preprocessor lines.
std::vector<std::string> StringLiterals(const std::string& source) {
    std::vector<std::string> literals;
    bool joining = false; // only blanks since the last literal's end
    for (size_t i = 0; i < source.size(); ++i) {
        char c = source[i];
        bool lineStart = i == 0 || source[i - 1] == '\n';
        if (c == '/' && source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '/' && source.compare(i, 2, "/*") == 0) {
            i = source.find("*/", i + 2) + 1;
        } else if (c == '#' && lineStart) {
            i = source.find('\n', i);
            if (i == std::string::npos) break;
        } else if (c == '\'') {
            i = source.find('\'', i + (source[i + 1] == '\\' ? 3 : 2));
            joining = false;
        } else if (c == '"') {
            std::string literal;
            for (++i; source[i] != '"'; ++i) {
                if (source[i] == '\\' && source[++i] == 'n')
                    literal += '\n';
                else
                    literal += source[i];
            }
            if (joining)
                literals.back() += literal;
            else
                literals.push_back(literal);
            joining = true;
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(c))) joining = false;
    }
    return literals;
}

// Fails naming each text that a form of the reference lacks.
void ExpectInEveryForm(const std::vector<std::string>& texts, const std::string& what) {
    for (const Form& form : ReferenceForms()) {
        for (const std::string& text : texts) {
            std::string words = Words(text);
            if (form.Words.find(words) != std::string::npos) continue;
            ADD_FAILURE()
                << form.Path << " lacks " << what << " \"" << words
                << "\" word for word: write it into docs/calltrim.1, with what the operator can "
                   "do about it";
        }
    }
}

TEST(ReferenceTexts, HoldEveryReasonWordForWord) {
    std::set<Text> reasons = ReasonTexts();
    ExpectInEveryForm({reasons.begin(), reasons.end()}, "the reason");
}

// The walk above ends at the last reason that KeepReasonCount counts: none comes after it
// unwalked.
TEST(ReferenceTexts, WalkEveryReason) {
    auto pastTheLast = static_cast<KeepReason>(KeepReasonCount);
    EXPECT_EQ(KeepReasonText(pastTheLast, ExampleCallSign, ExampleAccount), "")
        << "a reason comes after the last one counted: count the reasons to the last one";
}

TEST(ReferenceTexts, HoldEveryTextOfTheRunsRows) {
    for (const char* path : {CALLTRIM_ROW_SOURCES}) {
        std::vector<std::string> rows = StringLiterals(ReadFile(path));
        ASSERT_FALSE(rows.empty()) << "no text read from " << path;
        ExpectInEveryForm(rows, std::string("the text of ") + path);
    }
}

// The reading of the rows' source itself: joined literals, and none from a comment, a character
// literal or an include.
TEST(ReferenceTexts, ReadTheLiteralsOfASource) {
    std::string source = "#include \"a.h\"\n"
                         "// \"not this\"\n"
                         "/* \"nor this\" */\n"
                         "Print(\"one \"\n"
                         "      \"line\", '\"', \"two \\\"quoted\\\"\");\n";
    std::vector<std::string> expected = {"one line", "two \"quoted\""};
    EXPECT_EQ(StringLiterals(source), expected);
}

} // namespace
