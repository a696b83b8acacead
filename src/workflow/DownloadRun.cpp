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

void DownloadRun::Subscribe(FinishedHandler finished, FailedHandler failed) {
    finishedHandler = std::move(finished);
    failedHandler = std::move(failed);
}

void DownloadRun::Add(std::shared_ptr<CDownloadFile> worker) {
    // The run holds the worker while its thread reports, so the report may read it.
    CDownloadFile* reporting = worker.get();
    worker->SetCallbacks([](const _tagDownloadInfo&) {
                             // Progress is read from every worker at once (Progress).
                         },
                         [this](const std::wstring& targetPath) { OnFinished(targetPath); },
                         [this, reporting](const std::int32_t& code) {
                             OnFailed(code, reporting->Failure());
                         });
    std::lock_guard hold(listLock);
    workers.push_back(std::move(worker));
}

void DownloadRun::Add(const DownloadPlan& plan) {
    for (const auto& worker : plan.workers) {
        Add(worker);
    }
    SetTotals(plan.totals);
}

void DownloadRun::SetTotals(const DownloadTotals& planned) {
    std::lock_guard hold(listLock);
    *totals = planned;
}

bool DownloadRun::Empty() const {
    std::lock_guard hold(listLock);
    return workers.empty();
}

DownloadWorkerList DownloadRun::Copy() const {
    std::lock_guard hold(listLock);
    return workers;
}

void DownloadRun::OnFinished(const std::wstring& targetPath) {
    {
        std::lock_guard hold(endLock);
        endChanged.notify_all();
    }
    if (finishedHandler) {
        finishedHandler(targetPath);
    }
}

void DownloadRun::OnFailed(std::int32_t code, const DownloadFailure& failure) {
    {
        std::lock_guard hold(endLock);
        if (firstFailure.code == 0) {
            // A worker whose own words do not go with the code it reported is described by
            // the code alone; 0 would read as no failure at all.
            firstFailure = failure.code == code ? failure : MakeDownloadFailure(code, "");
            if (firstFailure.code == 0) {
                firstFailure.code = -1;
            }
        }
        endChanged.notify_all();
    }
    if (failedHandler) {
        failedHandler(code, failure);
    }
}

DownloadFailure DownloadRun::FirstFailure() const {
    std::lock_guard hold(endLock);
    return firstFailure;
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

void DownloadRun::StartWorkers() {
    for (const auto& worker : Copy()) {
        worker->Start();
    }
}

void DownloadRun::StopWorkers() {
    for (const auto& worker : Copy()) {
        worker->Stop();
    }
}

void DownloadRun::Clear() {
    {
        std::lock_guard hold(endLock);
        firstFailure = {};
    }
    std::lock_guard hold(listLock);
    workers.clear();
    *totals = DownloadTotals{};
    joinTaken = false;
}

bool DownloadRun::AllComplete() const {
    std::lock_guard hold(listLock);
    for (const auto& worker : workers) {
        if (!worker->IsComplete()) {
            return false;
        }
    }
    return true;
}

DownloadRun::End DownloadRun::Wait(std::chrono::milliseconds interval,
                                   const ProgressHandler& progress,
                                   const std::function<bool()>& interrupted) {
    std::unique_lock hold(endLock);
    for (;;) {
        if (firstFailure.code != 0) {
            return End::Failed;
        }
        if (AllComplete()) {
            return End::Complete;
        }
        if (interrupted && interrupted()) {
            return End::Interrupted;
        }
        endChanged.wait_for(hold, interval);
        if (progress && firstFailure.code == 0 && !AllComplete()) {
            // Not under the lock: a handler may be slow (a terminal), and the workers'
            // reports must not wait for it.
            hold.unlock();
            progress(Progress());
            hold.lock();
        }
    }
}

CombinedProgress DownloadRun::Progress() const {
    // Bytes stored beyond the totals leave a remaining time of 0, never a wrapped difference.
    std::lock_guard hold(listLock);
    return SumWorkerProgress(workers, *totals);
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
