/*
 * Hands out argv entries in order through one cursor, so every Take call consumes an argument,
 * even one that TakePositiveNumber then rejects.
 */
#include "ArgumentReader.h"

#include <charconv>

std::string ArgumentReader::Next() {
    return Done() ? std::string() : std::string(argv_[next_++]);
}

bool ArgumentReader::TakeValue(std::string& value) {
    if (Done()) {
        return false;
    }
    value = Next();
    return true;
}

bool ArgumentReader::TakePositiveNumber(int& value) {
    std::string text;
    if (!TakeValue(text)) {
        return false;
    }
    int number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // Only a full parse counts: "4x" stops early, "+3" fails, overflow reports an error, and "0"
    // or "-3" fall below 1.
    if (error != std::errc() || stop != end || number < 1) {
        return false;
    }
    value = number;
    return true;
}
