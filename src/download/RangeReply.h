#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What the server answered to one ranged request, read from the header lines libcurl
// hands over. A body is taken only when it is the requested bytes: a 206 whose
// Content-Range starts at the requested first byte, or a 200 (the whole file) when the
// request started at byte 0. Anything else (the whole file to a later range, an error page,
// a range elsewhere) would put wrong bytes into the segment. When the size of the remote
// file is known, the answer must name that size too (Content-Range total, or the length of
// a whole-file answer); and when the version was known (ETag or Last-Modified), every
// answer, ranges included, must be that version: a server that ignores If-Range answers a
// range of the new file with a 206, and taking it would stitch two versions into one.
class RangeReply {
public:
    // The version of a file as its server names it; either part may be empty (unknown).
    struct Version {
        std::string etag;
        std::string lastModified;
    };

    explicit RangeReply(std::uint64_t requestedFirst = 0) : requestedFirst(requestedFirst) {}

    // Forgets the previous answer and expects one for a request starting at `first` of a
    // file of `total` bytes (0: unknown) in `version`.
    void Expect(std::uint64_t first, std::uint64_t total = 0, Version version = {});

    // One header line, with or without its line break. A status line begins a new answer,
    // so the headers of a redirect or an interim answer never count for the final one.
    void OnHeaderLine(std::string_view line);

    bool BodyIsRequestedBytes() const;
    // The answer describes another version of the file than the one expected: another
    // ETag (or, when either side names none, another modification time), or another size. Bytes of it can never
    // complete the expected file.
    bool NamesAnotherVersion() const;

    int Status() const { return status; }
    // First byte of the Content-Range header, or -1 when there is none or it is malformed.
    std::int64_t RangeFirst() const { return rangeFirst; }
    const std::string& ETag() const { return etag; }
    const std::string& LastModified() const { return lastModified; }
    // The Retry-After header as sent (at most 128 characters), empty when there was none.
    const std::string& RetryAfter() const { return retryAfter; }

private:
    void ReadContentRange(std::string_view value);
    bool IsExpectedVersion() const;

    std::uint64_t requestedFirst = 0;
    std::uint64_t expectedTotal = 0;
    Version expected;
    int status = 0;
    std::int64_t rangeFirst = -1;
    std::int64_t rangeTotal = -1;
    std::int64_t contentLength = -1;
    std::string etag;
    std::string lastModified;
    std::string retryAfter;
};
