#include "platform/ProfileFile.h"

#include <string_view>

#include "platform/AtomicFile.h"
#include "platform/RegistryValuesFile.h"

namespace platform {
namespace {

std::string_view Trim(std::string_view text) {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::vector<std::string> ReadProfileSection(const std::string& path, const std::string& section) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        return {};
    }
    return ReadProfileSectionText(*bytes, section);
}

std::vector<std::string> ReadProfileSectionText(std::string_view text, const std::string& section) {
    std::vector<std::string> entries;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    bool inSection = false;
    while (!text.empty()) {
        auto end = text.find('\n');
        const std::string_view line =
            Trim(text.substr(0, end == std::string_view::npos ? text.size() : end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const auto close = line.find(']');
            inSection = close != std::string_view::npos &&
                        RegistryNamesEqual(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        if (inSection) {
            entries.emplace_back(line);
        }
    }
    return entries;
}

}  // namespace platform
