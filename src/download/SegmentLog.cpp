#include "download/SegmentLog.h"

#include <cstdio>

#include "app/InstallerLog.h"

namespace segment_log {
namespace {

constexpr std::string_view kTopic = "segment";

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

}  // namespace

void Transferred(const Attempt& attempt) {
    const std::string status =
        attempt.httpStatus > 0 ? "HTTP " + std::to_string(attempt.httpStatus) : "no answer";
    // The write step ends a transfer at the segment's last byte, so a complete segment
    // usually comes with a write error from libcurl: the last field says which it was.
    installer_log::Write(kTopic, attempt.segmentFile + " bytes " + std::to_string(attempt.first) +
                                     "-" + std::to_string(attempt.last) + ": " + status + ", " +
                                     std::to_string(attempt.bytes) + " bytes in " +
                                     Seconds(std::chrono::duration<double>(attempt.took).count()) +
                                     ", curl " + std::to_string(static_cast<int>(attempt.code)) +
                                     " (" + curl_easy_strerror(attempt.code) + ")" +
                                     (attempt.segmentComplete ? ", segment complete" : ""));
}

void NotStarted(const std::string& segmentFile, const std::string& why) {
    installer_log::Write(kTopic, segmentFile + ": no transfer: " + why);
}

void CompleteOnDisk(const std::string& segmentFile) {
    installer_log::Write(kTopic, segmentFile + ": complete on disk");
}

void Stalled(const std::string& segmentFile, std::chrono::milliseconds silence,
             std::uint64_t storedBytes) {
    installer_log::Write(kTopic, segmentFile + ": stalled: no byte for " +
                                     Seconds(silence.count() / 1000.0) + "; resuming after its " +
                                     std::to_string(storedBytes) + " stored bytes");
}

void Retrying(const std::string& segmentFile, int failure, int limit, const std::string& reason,
              std::chrono::milliseconds pause) {
    installer_log::Write(kTopic, segmentFile + ": failure " + std::to_string(failure) + " of " +
                                     std::to_string(limit) + " (" + reason + "); retrying in " +
                                     Seconds(pause.count() / 1000.0));
}

void Waiting(const std::string& segmentFile, std::chrono::milliseconds wait) {
    installer_log::Write(kTopic, segmentFile + ": waiting " + Seconds(wait.count() / 1000.0) +
                                     " before the next attempt, as the server asked");
}

void GaveUp(const std::string& segmentFile, int failures, const std::string& reason) {
    installer_log::Write(kTopic, segmentFile + ": gave up after " + std::to_string(failures) +
                                     " failures (" + reason + ")");
}

}  // namespace segment_log
