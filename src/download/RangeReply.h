#pragma once

#include <cstdint>
#include <string_view>

// What the server answered to one ranged request, read from the header lines libcurl
// hands over. A body is taken only when it is the requested bytes: a 206 whose
// Content-Range starts at the requested first byte, or a 200 (the whole file) when the
// request started at byte 0. Anything else (the whole file to a later range, an error page,
// a range elsewhere) would put wrong bytes into the segment.
class RangeReply {
public:
    explicit RangeReply(std::uint64_t requestedFirst = 0) : requestedFirst(requestedFirst) {}

    // Forgets the previous answer and expects one for a request starting at `first`.
    void Expect(std::uint64_t first);

    // One header line, with or without its line break. A status line begins a new answer,
    // so the headers of a redirect or an interim answer never count for the final one.
    void OnHeaderLine(std::string_view line);

    bool BodyIsRequestedBytes() const;

    int Status() const { return status; }
    // First byte of the Content-Range header, or -1 when there is none or it is malformed.
    std::int64_t RangeFirst() const { return rangeFirst; }

private:
    std::uint64_t requestedFirst = 0;
    int status = 0;
    std::int64_t rangeFirst = -1;
};
