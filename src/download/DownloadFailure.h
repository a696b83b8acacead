#pragma once

#include <cstdint>
#include <string>

// What kind of thing went wrong when a download could not go on.
enum class FailureKind {
    Network,       // no connection, a time-out, a broken-off transfer, TLS
    ServerAnswer,  // an error status, an answer that was not the bytes asked, short answers
    ChangedFile,   // the server now serves another version than the one planned
    Hash,          // the joined bytes differ from the configuration's SHA-256
    Join,          // the segments could not be joined into the package
    Disk,          // a file of ours could not be opened or written
    Signature,     // the package's signature was refused
};

// A failure as it travels beside the failure signal's code: the code itself, its kind,
// whether resuming (a retry) or only a fresh plan of the download mends it, and the reason
// in one line, worded where the failure happened.
struct DownloadFailure {
    std::int32_t code = 0;
    FailureKind kind = FailureKind::Network;
    bool freshPlanMends = false;
    std::string reason;
};

// The failure of a segment or a package that gave up with `code` (libcurl's, or one of
// DownloadFailureCodes.h): its kind and remedy follow from the code; the reason is the
// summary of the code followed by `detail`, what the place that failed knows of it.
DownloadFailure MakeDownloadFailure(std::int32_t code, const std::string& detail);
