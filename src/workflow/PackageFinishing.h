#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "download/DownloadFailure.h"
#include "download/FStream.h"
#include "download/PackageSpec.h"
#include "workflow/WorkflowEvents.h"

// The end of a download: joins the segments of every package on the joining thread, holds
// each joined file to what was chosen for it (the probed size first, then the SHA-256 pin),
// stamps it with its remote time, and hands the outcome on.
//
// Threads: Expect and Forget from the thread that starts or forgets a run; Start from the
// worker thread that completed the last segment; the outcome handler runs on the joining
// thread; WaitEnded and Finish from any other thread.
// Locks: `specLock` guards `expected`. `endLock` guards `running` (a join was started and
// its handler has not returned yet); the end is notified under it, so a waiter may destroy
// this object as soon as it sees it.
class PackageFinishing {
public:
    struct Outcome {
        // Why the run cannot go on (the first refusal; code kPackageJoinFailed or
        // kPackageHashMismatch); code 0 when every package was accepted.
        DownloadFailure refusal;
        PackageFileMap joined;              // package path → its last segment
        std::vector<PackageSpec> accepted;  // the joined packages, in path order
    };
    using OutcomeHandler = std::function<void(const Outcome&)>;

    // Joins with `sharedJoiner` (the window's: the process-wide one), or with a joiner of
    // its own when none is given.
    explicit PackageFinishing(CFStream* sharedJoiner = nullptr)
        : joiner(sharedJoiner ? *sharedJoiner : ownJoiner) {}
    ~PackageFinishing() { WaitEnded(); }
    PackageFinishing(const PackageFinishing&) = delete;
    PackageFinishing& operator=(const PackageFinishing&) = delete;

    // A package this run downloads, as chosen. A joined package nobody expected (segments
    // registered by hand) is held to nothing and has no driver.
    void Expect(const PackageSpec& package);
    void Forget();

    // Starts joining `segments` and calls `handler` with the outcome on the joining thread.
    // False when the joiner is busy with another merge: nothing was started.
    bool Start(const CFStream::MergeList& segments, OutcomeHandler handler);
    // Until a started join's handler has returned.
    void WaitEnded();
    // Start and wait, on the calling thread: the outcome, or a join refusal when the joiner
    // is busy with another merge.
    Outcome Finish(const CFStream::MergeList& segments);

private:
    Outcome Check(const CFStream::MergeList& segments, const CFStream::MergeResult& packages);
    void Ended();

    CFStream ownJoiner;
    CFStream& joiner;
    std::mutex specLock;
    std::map<std::wstring, PackageSpec> expected;
    std::mutex endLock;
    std::condition_variable endSeen;
    bool running = false;
};
