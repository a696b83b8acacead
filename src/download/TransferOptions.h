#pragma once

#include <curl/curl.h>

#include <chrono>
#include <string>

// The limits and trust of every transfer the downloader makes. The defaults are the
// installer's own values; tests shorten the times so that a time-out or a retry pause
// takes milliseconds instead of minutes.
struct TransferOptions {
    std::chrono::milliseconds transferTimeout{180000};  // one ranged request, whole transfer
    std::chrono::milliseconds connectTimeout{30000};
    long dnsCacheSeconds = 5;
    std::chrono::milliseconds retryPause{3000};  // after a failed attempt, nominal
    // The pause is spread to a factor in [1 - retryJitter, 1 + retryJitter] of its length,
    // so machines that failed together do not retry together; 0 makes it fixed.
    double retryJitter = 0.5;
    // The longest wait a server's Retry-After (with 429 or 503) is granted; 0 ignores it.
    std::chrono::milliseconds retryAfterCap{60000};
    std::chrono::milliseconds loopPause{50};     // between two attempts of a worker
    std::chrono::milliseconds probeTimeout{3000};
    // A segment transfer that receives no byte for this long is ended as a time-out (never
    // a failure), and the worker resumes at once from the bytes on disk; 0 switches it off.
    std::chrono::milliseconds stallTimeout{20000};
    // An authority to trust besides the system's (the local package server of tests and
    // of the demo); empty for the system's only. Verification itself is never switched off.
    std::string caFile;
    // Plain http for the address itself. Off for the installer: without a pinned hash anyone
    // on the path could hand over another package. A command-line fetch of an address its
    // user typed may switch it on. Redirects are followed to https only, whatever this says.
    bool allowPlainHttp = false;
};

// Redirects a transfer or a probe follows at most.
inline constexpr long kPackageMaxRedirects = 5;

// The process's options, set once at start-up, before transfers: the window's manager, plan,
// fetch and probe read them. Every other worker, probe and fetch is given its options by
// whoever builds its run.
TransferOptions GetTransferOptions();
void SetTransferOptions(const TransferOptions& options);

// Certificate and host-name verification on, plus the extra authority when one is set;
// also limits the handle to HTTPS (and HTTP when `allowPlainHttp`) and its redirects to
// HTTPS, so a redirect can never take a transfer off the verified connection. False when
// libcurl refused an option (then the handle must not be used).
bool ApplyPeerVerification(CURL* handle, const TransferOptions& options);
