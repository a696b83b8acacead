#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArgumentReader.h"

namespace {

// argv as a tool gets it: the program name first.
class Argv {
public:
    explicit Argv(std::vector<std::string> arguments) : texts_(std::move(arguments)) {
        texts_.insert(texts_.begin(), "tool");
        for (auto& text : texts_) {
            pointers_.push_back(text.data());
        }
    }
    int Count() const { return static_cast<int>(texts_.size()); }
    char** Data() { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

}  // namespace

TEST(ArgumentReader, WalksTheArgumentsAfterTheProgramName) {
    Argv argv({"--quiet", "--ca-file", "ca.pem", "URL"});
    ArgumentReader reader(argv.Count(), argv.Data());
    EXPECT_EQ(reader.Next(), "--quiet");
    EXPECT_EQ(reader.Next(), "--ca-file");
    std::string value;
    EXPECT_TRUE(reader.TakeValue(value));
    EXPECT_EQ(value, "ca.pem");
    EXPECT_FALSE(reader.Done());
    EXPECT_EQ(reader.Next(), "URL");
    EXPECT_TRUE(reader.Done());
    EXPECT_FALSE(reader.TakeValue(value));  // an option at the end has no value
    EXPECT_EQ(value, "ca.pem");
}

TEST(ArgumentReader, TakesOnlyWholePositiveNumbers) {
    const struct {
        const char* text;
        bool taken;
        int value;
    } cases[] = {
        {"4", true, 4},     {"1", true, 1},   {"2147483647", true, 2147483647},
        {"0", false, 7},    {"-3", false, 7}, {"4x", false, 7},
        {"", false, 7},     {" 4", false, 7}, {"2147483648", false, 7},
        {"four", false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Argv argv({"--connections", c.text});
        ArgumentReader reader(argv.Count(), argv.Data());
        reader.Next();
        int value = 7;
        EXPECT_EQ(reader.TakePositiveNumber(value), c.taken);
        EXPECT_EQ(value, c.value);
    }
    Argv missing({"--connections"});
    ArgumentReader reader(missing.Count(), missing.Data());
    reader.Next();
    int value = 7;
    EXPECT_FALSE(reader.TakePositiveNumber(value));
}
