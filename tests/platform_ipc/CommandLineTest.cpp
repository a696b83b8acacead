#include <gtest/gtest.h>

#include "platform/CommandLine.h"

using platform::SplitArguments;
using platform::SplitCommandLine;

struct SplitCase {
    const char* text;
    std::vector<std::string> expected;
};

TEST(CommandLine, ArgumentsFollowTheQuotingRules) {
    const SplitCase cases[] = {
        {"", {}},
        {"   \t ", {}},
        {"a b\tc", {"a", "b", "c"}},
        {"\"a b\" c", {"a b", "c"}},
        {"/DIR=\"/opt/Program Files/x\" /LANG=en", {"/DIR=/opt/Program Files/x", "/LANG=en"}},
        {"a\\\\b", {"a\\\\b"}},        // backslashes not before a quote are plain
        {"a\\\"b", {"a\"b"}},          // 1 backslash + quote: a literal quote
        {"a\\\\\"b c\"", {"a\\b c"}},  // 2 backslashes + quote: one backslash, quote opens
        {"a\\\\\\\"b", {"a\\\"b"}},    // 3 backslashes + quote
        {"\"a\"\"b\"", {"a\"b"}},      // two quotes inside a quoted part stand for one
        {"\"\"", {""}},                // an empty quoted argument is kept
        {"\"unterminated arg", {"unterminated arg"}},
        {"x\"y z\"w", {"xy zw"}},  // quoted parts join their neighbours
        {"/DIR=\"/opt/a\\\" /LANG=en", {"/DIR=/opt/a\" /LANG=en"}},  // why a trailing \ is refused
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitArguments(c.text), c.expected) << c.text;
    }
}

TEST(CommandLine, TheProgramNameTakesBackslashesAsTheyAre) {
    const SplitCase cases[] = {
        {"\"/tmp/dir with space/setup.exe\" /q /pipe TheSectionName",
         {"/tmp/dir with space/setup.exe", "/q", "/pipe", "TheSectionName"}},
        {"\"/tmp/a\\\\\" x", {"/tmp/a\\\\", "x"}},
        {"/bin/prog a", {"/bin/prog", "a"}},
        {"  /bin/prog", {"/bin/prog"}},
        {"\"/unterminated prog", {"/unterminated prog"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitCommandLine(c.text), c.expected) << c.text;
    }
}
