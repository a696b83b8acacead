#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "download/CombinedProgress.h"
#include "download/DownloadFailure.h"
#include "download/FStream.h"
#include "download/SegmentPlan.h"

// The segment downloads of one run: the workers in the order they were registered, the
// totals their progress is weighed against, the stop and start walks over them, their
// combined progress, and the one moment at which every segment is complete. The window's
// manager subscribes to the workers' reports and walks them; a tool starts them and waits.
//
// Threads: Subscribe, Add and SetTotals from the thread that plans the run (the window's,
// the configuration thread or a tool's main), before the workers start; StopAll and
// StartAll from the window's thread, each walk then running on a thread of its own;
// StartWorkers and Wait from a tool's main; Progress from the ticker or the waiter;
// TakeJoinList from the worker thread that finished a segment or the waiter; JoinWalks,
// StopWorkers and Clear from the thread that ends or forgets the run. The subscribed
// handlers run on the reporting worker's thread.
// Locks: `listLock` guards `workers`, `totals` and `joinTaken`, and is never held while a
// worker is started or stopped (a stopping worker's end report comes back in here).
// `walkLock` is held for a whole walk, so two walks never overlap. `orderLock` guards the
// turn counters: walks run in the order they were asked for, so the stop walk of a failure
// never undoes the start walk that follows it. `endLock` guards `firstFailure` and is the
// lock a waiter sleeps on; it is taken before `listLock`, never after it.
class DownloadRun {
public:
    using FinishedHandler = std::function<void(const std::wstring& targetPath)>;
    // The code the worker gave up with, and its failure as the worker worded it (its code
    // may differ from `code` for a worker that reports by hand).
    using FailedHandler = std::function<void(std::int32_t code, const DownloadFailure& failure)>;
    using ProgressHandler = std::function<void(const CombinedProgress&)>;
    enum class End { Complete, Failed, Interrupted };

    // Weighs the progress by `sharedTotals` (the window's: the process-wide ones), or by
    // totals of its own when none are given.
    explicit DownloadRun(DownloadTotals* sharedTotals = nullptr)
        : totals(sharedTotals ? sharedTotals : &ownTotals) {}
    // Waits for the walks and stops every worker.
    ~DownloadRun();
    DownloadRun(const DownloadRun&) = delete;
    DownloadRun& operator=(const DownloadRun&) = delete;

    // Who hears of a finished segment and of a worker that gave up; before the first Add.
    void Subscribe(FinishedHandler finished, FailedHandler failed);
    // Gives the worker the run's callbacks and adds it; before the worker starts.
    void Add(std::shared_ptr<CDownloadFile> worker);
    // Every worker of the plan, and the plan's totals for the progress.
    void Add(const DownloadPlan& plan);
    void SetTotals(const DownloadTotals& planned);
    bool Empty() const;

    // Stop (StartAll: Start) every worker, in order, on a thread of their own; return at
    // once. A walk of the same kind still running is waited for first.
    void StopAll();
    void StartAll();
    // Waits for every walk asked so far.
    void JoinWalks();
    // Starts (StopWorkers: stops) every worker on the calling thread.
    void StartWorkers();
    void StopWorkers();
    // Forgets the workers, the totals, the first failure and the join (a run begun again);
    // after StopWorkers.
    void Clear();

    // Until every segment is complete, a worker gave up, or `interrupted` (asked at least
    // every `interval`) says so; `progress` gets the combined progress every `interval`
    // while the download goes on. The workers are left as they are.
    End Wait(std::chrono::milliseconds interval, const ProgressHandler& progress,
             const std::function<bool()>& interrupted);
    // The failure of the first worker that gave up in this run; code 0 when none did.
    DownloadFailure FirstFailure() const;

    // Every worker read once and summed against the run's totals.
    CombinedProgress Progress() const;
    // The segments to join (package path → its segment files in byte order), once: when
    // every worker is complete. Nothing while one is not, without workers, or after it was
    // taken.
    std::optional<CFStream::MergeList> TakeJoinList();

private:
    void Walk(std::thread& walk, bool start);
    DownloadWorkerList Copy() const;
    bool AllComplete() const;
    void OnFinished(const std::wstring& targetPath);
    void OnFailed(std::int32_t code, const DownloadFailure& failure);

    FinishedHandler finishedHandler;
    FailedHandler failedHandler;

    mutable std::mutex listLock;
    DownloadWorkerList workers;
    DownloadTotals ownTotals;
    DownloadTotals* totals;  // the one pointed to, under listLock
    bool joinTaken = false;

    mutable std::mutex endLock;
    std::condition_variable endChanged;
    DownloadFailure firstFailure;

    std::mutex walkLock;
    std::mutex orderLock;
    std::condition_variable turnCame;
    std::uint64_t walksAsked = 0;
    std::uint64_t walksDone = 0;
    std::thread stopWalk;
    std::thread startWalk;
};
