#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "download/CombinedProgress.h"
#include "download/FStream.h"
#include "download/SegmentPlan.h"

// The segment downloads of one run: the workers in the order they were registered, the
// stop and start walks over them, their combined progress, and the one moment at which
// every segment is complete.
//
// Threads: Add from the thread that plans the run (the window's or the configuration
// thread), before the workers start; StopAll and StartAll from the window's thread, each
// walk then running on a thread of its own; Progress from the ticker; TakeJoinList from
// the worker thread that finished a segment; JoinWalks, StopWorkers and Clear from the
// thread that ends or forgets the run.
// Locks: `listLock` guards `workers` and `joinTaken`, and is never held while a worker is
// started or stopped (a stopping worker's end report comes back in here). `walkLock` is
// held for a whole walk, so two walks never overlap. `orderLock` guards the turn counters:
// walks run in the order they were asked for, so the stop walk of a failure never undoes
// the start walk that follows it.
class DownloadRun {
public:
    DownloadRun() = default;
    // Waits for the walks and stops every worker.
    ~DownloadRun();
    DownloadRun(const DownloadRun&) = delete;
    DownloadRun& operator=(const DownloadRun&) = delete;

    void Add(std::shared_ptr<CDownloadFile> worker);
    bool Empty() const;

    // Stop (StartAll: Start) every worker, in order, on a thread of their own; return at
    // once. A walk of the same kind still running is waited for first.
    void StopAll();
    void StartAll();
    // Waits for every walk asked so far.
    void JoinWalks();
    // Stops every worker on the calling thread.
    void StopWorkers();
    // Forgets the workers and the join (a run begun again); after StopWorkers.
    void Clear();

    // Every worker read once and summed against the download totals.
    CombinedProgress Progress() const;
    // The segments to join (package path → its segment files in byte order), once: when
    // every worker is complete. Nothing while one is not, without workers, or after it was
    // taken.
    std::optional<CFStream::MergeList> TakeJoinList();

private:
    void Walk(std::thread& walk, bool start);
    DownloadWorkerList Copy() const;

    mutable std::mutex listLock;
    DownloadWorkerList workers;
    bool joinTaken = false;

    std::mutex walkLock;
    std::mutex orderLock;
    std::condition_variable turnCame;
    std::uint64_t walksAsked = 0;
    std::uint64_t walksDone = 0;
    std::thread stopWalk;
    std::thread startWalk;
};
