#include "app/PackageSha256.h"

#include <algorithm>

#include "app/InstallerLog.h"

namespace {

constexpr std::size_t kDigits = 64;

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::optional<std::string> ParsePackageSha256(std::string_view key, std::string_view value) {
    const std::string_view digits = TrimBlanks(value);
    if (digits.empty()) {
        return std::nullopt;
    }
    if (digits.size() != kDigits ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return HexValue(c) >= 0; })) {
        installer_log::Write("configuration", std::string(key) + " is not 64 hex digits (" +
                                                  std::to_string(digits.size()) +
                                                  " characters); no hash check for its package");
        return std::nullopt;
    }
    std::string lower;
    lower.reserve(kDigits);
    for (char c : digits) {
        lower.push_back("0123456789abcdef"[HexValue(c)]);
    }
    return lower;
}
