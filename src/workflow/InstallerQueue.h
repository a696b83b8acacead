#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "download/DownloadInfo.h"
#include "download/PackageSpec.h"
#include "installers/OLInteract.h"
#include "installers/ProgressThrottle.h"

// The installers of one run, first in first out, run one at a time on the queue's own
// thread; then it tells whether the product was installed.
//
// Threads: Queue and Clear from the configuration thread (packages complete on disk), the
// joining thread (downloaded ones) or the thread that forgets a run; Run once from either
// of the first two; every driver reports its progress on its own thread; the end handler
// runs on the queue's thread.
// Locks: `queueLock` guards `queue`; `recordLock` the one progress record all drivers
// share; `failureLock` `failure`. None is held while a driver runs or a handler is called.
// The framework drivers report through the queue's one throttle (its own lock), so the
// reports of one run follow one clock however many framework packages it installs.
class InstallerQueue {
public:
    using ProgressHandler = std::function<void(const _tagDownloadInfo&)>;
    using EndHandler = std::function<void(bool installed)>;

    InstallerQueue(ProgressHandler progress, EndHandler end)
        : progress(std::move(progress)), end(std::move(end)) {}
    // Waits for the queue's thread.
    ~InstallerQueue() { Join(); }
    InstallerQueue(const InstallerQueue&) = delete;
    InstallerQueue& operator=(const InstallerQueue&) = delete;

    // A driver for the package as its driver description says, pinned to its SHA-256; a
    // package without one is not installed (the final check decides the outcome).
    void Queue(const PackageSpec& package);
    void Clear();
    // Works through the queue on the queue's thread; false when it already did this run.
    bool Run();
    void Join();
    // Why the installation failed when an installer refused to start its package; empty
    // otherwise. Set before the end handler runs.
    std::string Failure() const;

private:
    struct Queued {
        std::unique_ptr<IOLInteract> driver;
        bool installsProduct = false;  // its refusal to start fails the installation
    };

    void Work();
    void OnDriverProgress(const std::wstring& label, double percent);

    const ProgressHandler progress;
    const EndHandler end;
    // Before `queue`: the drivers point to it until they are gone.
    ProgressThrottle progressThrottle;
    std::mutex queueLock;
    std::deque<Queued> queue;
    std::mutex recordLock;
    _tagDownloadInfo record;
    mutable std::mutex failureLock;
    std::string failure;
    std::thread thread;
};
