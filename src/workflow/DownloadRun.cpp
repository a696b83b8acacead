#include "workflow/DownloadRun.h"

#include "download/DownloadFile.h"

namespace {

void JoinIfRunning(std::thread& thread) {
    if (thread.joinable()) {
        thread.join();
    }
}

}  // namespace

DownloadRun::~DownloadRun() {
    JoinWalks();
    StopWorkers();
}

void DownloadRun::Add(std::shared_ptr<CDownloadFile> worker) {
    std::lock_guard hold(listLock);
    workers.push_back(std::move(worker));
}

bool DownloadRun::Empty() const {
    std::lock_guard hold(listLock);
    return workers.empty();
}

DownloadWorkerList DownloadRun::Copy() const {
    std::lock_guard hold(listLock);
    return workers;
}

void DownloadRun::StopAll() {
    Walk(stopWalk, /*start=*/false);
}

void DownloadRun::StartAll() {
    Walk(startWalk, /*start=*/true);
}

void DownloadRun::Walk(std::thread& walk, bool start) {
    JoinIfRunning(walk);
    std::uint64_t turn = 0;
    {
        std::lock_guard order(orderLock);
        turn = walksAsked++;
    }
    walk = std::thread([this, start, turn] {
        {
            std::unique_lock order(orderLock);
            turnCame.wait(order, [this, turn] { return walksDone == turn; });
        }
        {
            std::lock_guard walking(walkLock);
            // A copy: a new run's configuration thread may add to the list meanwhile.
            for (const auto& worker : Copy()) {
                if (start) {
                    worker->Start();
                } else {
                    worker->Stop();
                }
            }
        }
        std::lock_guard order(orderLock);
        ++walksDone;
        turnCame.notify_all();
    });
}

void DownloadRun::JoinWalks() {
    JoinIfRunning(stopWalk);
    JoinIfRunning(startWalk);
}

void DownloadRun::StopWorkers() {
    for (const auto& worker : Copy()) {
        worker->Stop();
    }
}

void DownloadRun::Clear() {
    std::lock_guard hold(listLock);
    workers.clear();
    joinTaken = false;
}

CombinedProgress DownloadRun::Progress() const {
    // Bytes stored beyond the totals leave a remaining time of 0, never a wrapped difference.
    std::lock_guard hold(listLock);
    return SumWorkerProgress(workers, GetDownloadTotals());
}

std::optional<CFStream::MergeList> DownloadRun::TakeJoinList() {
    std::lock_guard hold(listLock);
    if (workers.empty() || joinTaken) {
        return std::nullopt;
    }
    CFStream::MergeList segments;
    for (const auto& worker : workers) {
        if (!worker->IsComplete()) {
            return std::nullopt;
        }
        segments.emplace(worker->GetTargetPath(), worker->GetSegmentPath());
    }
    joinTaken = true;
    return segments;
}
