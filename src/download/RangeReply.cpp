#include "download/RangeReply.h"

#include <cctype>
#include <limits>

namespace {

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                             text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Leading decimal digits as a number; -1 when there are none or they overflow.
std::int64_t LeadingNumber(std::string_view text, std::size_t* used) {
    std::int64_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            return -1;
        }
        value = value * 10 + digit;
    }
    *used = i;
    return i == 0 ? -1 : value;
}

}  // namespace

void RangeReply::Expect(std::uint64_t first) {
    requestedFirst = first;
    status = 0;
    rangeFirst = -1;
}

void RangeReply::OnHeaderLine(std::string_view line) {
    line = Trim(line);
    if (line.substr(0, 5) == "HTTP/") {
        status = 0;
        rangeFirst = -1;
        const auto space = line.find(' ');
        if (space == std::string_view::npos) {
            return;
        }
        const std::string_view code = line.substr(space + 1);
        std::size_t used = 0;
        const std::int64_t value = LeadingNumber(code, &used);
        if (used == 3 && (code.size() == 3 || code[3] == ' ')) {
            status = static_cast<int>(value);
        }
        return;
    }
    constexpr std::string_view kName = "content-range:";
    if (!StartsWithNoCase(line, kName)) {
        return;
    }
    std::string_view value = Trim(line.substr(kName.size()));
    constexpr std::string_view kUnit = "bytes ";
    if (!StartsWithNoCase(value, kUnit)) {
        return;
    }
    value = Trim(value.substr(kUnit.size()));
    std::size_t used = 0;
    const std::int64_t first = LeadingNumber(value, &used);
    if (first >= 0 && used < value.size() && value[used] == '-') {
        rangeFirst = first;
    }
}

bool RangeReply::BodyIsRequestedBytes() const {
    if (status == 206) {
        return rangeFirst >= 0 && static_cast<std::uint64_t>(rangeFirst) == requestedFirst;
    }
    return status == 200 && requestedFirst == 0;
}
