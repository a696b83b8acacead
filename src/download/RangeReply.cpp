#include "download/RangeReply.h"

#include <cctype>
#include <limits>
#include <utility>

#include "download/HeaderText.h"

namespace {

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

void RangeReply::Expect(std::uint64_t first, std::uint64_t total, Version version) {
    requestedFirst = first;
    expectedTotal = total;
    expected = std::move(version);
    status = 0;
    rangeFirst = -1;
    rangeTotal = -1;
    contentLength = -1;
    etag.clear();
    lastModified.clear();
    retryAfter.clear();
}

void RangeReply::OnHeaderLine(std::string_view line) {
    line = TrimHeaderValue(line);
    if (line.substr(0, 5) == "HTTP/") {
        Expect(requestedFirst, expectedTotal, std::move(expected));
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
    if (StartsWithNoCase(line, "content-range:")) {
        ReadContentRange(TrimHeaderValue(line.substr(14)));
    } else if (StartsWithNoCase(line, "content-length:")) {
        const std::string_view value = TrimHeaderValue(line.substr(15));
        std::size_t used = 0;
        const std::int64_t length = LeadingNumber(value, &used);
        contentLength = used == value.size() ? length : -1;
    } else if (StartsWithNoCase(line, "etag:")) {
        etag = TrimHeaderValue(line.substr(5));
    } else if (StartsWithNoCase(line, "last-modified:")) {
        lastModified = TrimHeaderValue(line.substr(14));
    } else if (StartsWithNoCase(line, "retry-after:")) {
        retryAfter = TrimHeaderValue(line.substr(12)).substr(0, 128);
    }
}

void RangeReply::ReadContentRange(std::string_view value) {
    constexpr std::string_view kUnit = "bytes ";
    if (!StartsWithNoCase(value, kUnit)) {
        return;
    }
    value = TrimHeaderValue(value.substr(kUnit.size()));
    std::size_t used = 0;
    const std::int64_t first = LeadingNumber(value, &used);
    if (first < 0 || used >= value.size() || value[used] != '-') {
        return;
    }
    rangeFirst = first;
    const auto slash = value.find('/');
    if (slash == std::string_view::npos) {
        return;
    }
    const std::string_view total = value.substr(slash + 1);
    const std::int64_t size = LeadingNumber(total, &used);
    rangeTotal = used == total.size() ? size : -1;
}

// Entity tags compare weakly: W/"x" and "x" name the same content for telling versions
// apart, which is all that is asked here (a weak tag still changes with the bytes).
bool RangeReply::IsExpectedVersion() const {
    const auto opaque = [](std::string_view tag) {
        return tag.starts_with("W/") ? tag.substr(2) : tag;
    };
    if (!expected.etag.empty() && !etag.empty()) {
        return opaque(expected.etag) == opaque(etag);
    }
    if (!expected.lastModified.empty() && !lastModified.empty()) {
        return expected.lastModified == lastModified;
    }
    return true;
}

bool RangeReply::NamesAnotherVersion() const {
    if (status != 200 && status != 206) {
        return false;
    }
    // A whole file's length and a range's total are both the size of the file served.
    const std::int64_t size = status == 206 ? rangeTotal : contentLength;
    const bool otherSize =
        expectedTotal != 0 && size >= 0 && static_cast<std::uint64_t>(size) != expectedTotal;
    return otherSize || !IsExpectedVersion();
}

bool RangeReply::BodyIsRequestedBytes() const {
    const auto isTotal = [this](std::int64_t size) {
        return expectedTotal == 0 ||
               (size >= 0 && static_cast<std::uint64_t>(size) == expectedTotal);
    };
    if (status == 206) {
        return rangeFirst >= 0 && static_cast<std::uint64_t>(rangeFirst) == requestedFirst &&
               isTotal(rangeTotal) && IsExpectedVersion();
    }
    return status == 200 && requestedFirst == 0 && (contentLength < 0 || isTotal(contentLength)) &&
           IsExpectedVersion();
}
