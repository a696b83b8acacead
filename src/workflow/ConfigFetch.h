#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "workflow/RemoteConfig.h"

// The remote configuration of the installation, fetched on a thread of its own.
//
// Threads: FetchAsync, Again and Join come from the window's thread (or a tool's main),
// one at a time; the result handler runs on the fetch thread and must not call back in.
// Locks: `failureLock` guards `failure`; the address and the handler are written only
// while no fetch thread runs (an earlier one is joined first).
class ConfigFetch {
public:
    using ResultHandler = std::function<bool(const ConfigResult&)>;

    // Fetches and probes with `options`.
    explicit ConfigFetch(const TransferOptions& options) : options(options) {}
    ~ConfigFetch() { Join(); }
    ConfigFetch(const ConfigFetch&) = delete;
    ConfigFetch& operator=(const ConfigFetch&) = delete;

    // Waits for an earlier fetch, then fetches `url` and hands the result to `handler`.
    void FetchAsync(const std::string& url, ResultHandler handler);
    // The same address and handler as the last FetchAsync.
    void Again();
    void Join();
    // Why the last fetch gave an empty map, in one line; read in the handler or after it.
    std::string LastFailure() const;

private:
    const TransferOptions options;
    std::string url;
    ResultHandler handler;
    std::thread thread;
    mutable std::mutex failureLock;
    std::string failure;
};
