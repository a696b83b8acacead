#pragma once

#include <string>

// Walks a tool's arguments in order. A tool takes each argument with Next and, for an
// option that takes a value, the value with TakeValue or TakePositiveNumber; a missing or
// malformed value is a usage error the tool reports as such.
class ArgumentReader {
public:
    ArgumentReader(int argc, char** argv) : argc_(argc), argv_(argv) {}

    bool Done() const { return next_ >= argc_; }
    // The next argument ("" when none is left).
    std::string Next();
    // The next argument as an option's value; false when none is left.
    bool TakeValue(std::string& value);
    // The next argument as a whole decimal number of at least 1; false (and `value` left
    // alone) when none is left or it is anything else, "4x" and "0" included.
    bool TakePositiveNumber(int& value);

private:
    int argc_;
    char** argv_;
    int next_ = 1;  // argv[0] is the program
};
