#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <string>

// The installer log's lines about segment workers: one line at the end of each transfer
// (never one a chunk) and one for what the worker decided after it. Any worker thread.
namespace segment_log {

struct Attempt {
    const std::string& segmentFile;
    std::uint64_t first = 0;  // the requested range of the remote file
    std::uint64_t last = 0;
    int httpStatus = 0;  // 0 when no answer came
    CURLcode code = CURLE_OK;
    std::uint64_t bytes = 0;  // stored by this transfer
    std::chrono::steady_clock::duration took{};
    bool segmentComplete = false;  // the transfer brought the segment's last byte
};

void Transferred(const Attempt& attempt);
// No transfer was made: `why` says what was missing.
void NotStarted(const std::string& segmentFile, const std::string& why);
void CompleteOnDisk(const std::string& segmentFile);
void Stalled(const std::string& segmentFile, std::chrono::milliseconds silence,
             std::uint64_t storedBytes);
// A counted failure: `failure` of `limit`, with the reason a user can read.
void Retrying(const std::string& segmentFile, int failure, int limit, const std::string& reason,
              std::chrono::milliseconds pause);
// Before an attempt: the rest of the wait the server asked for.
void Waiting(const std::string& segmentFile, std::chrono::milliseconds wait);
void GaveUp(const std::string& segmentFile, int failures, const std::string& reason);

}  // namespace segment_log
