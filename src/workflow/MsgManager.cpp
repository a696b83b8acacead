#include "workflow/MsgManager.h"

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/PathHelpers.h"
#include "app/ProgressText.h"
#include "app/TextConversion.h"
#include "download/CombinedProgress.h"
#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"
#include "download/PackageHashCheck.h"
#include "download/ResumeJournal.h"
#include "installers/ConfigOLInteract.h"
#include "installers/InteractionRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const wchar_t* kProgressFileName = L"progress.txt";

_tagDownloadInfo DownloadRecord(double percent, double speed, double remainingSeconds) {
    _tagDownloadInfo record;
    record.percent = percent;
    record.speedText = FormatSpeed(speed);
    record.remainingText = FormatRemaining(remainingSeconds);
    record.phase = kPhaseDownloading;
    return record;
}

std::wstring ProgressFilePath() {
    return GetInstallPublic()->GetTempFolder() + kProgressFileName;
}

void JoinIfRunning(std::thread& thread) {
    if (thread.joinable()) {
        thread.join();
    }
}

std::mutex g_managerLock;
std::atomic<CMsgManager*> g_manager{nullptr};

}  // namespace

CMsgManager::~CMsgManager() {
    EndTicker();
    // The configuration thread may still register and start workers, and the walks start
    // them: both end before the workers are stopped for good.
    JoinIfRunning(configThread);
    JoinIfRunning(stopAllThread);
    JoinIfRunning(startAllThread);
    for (const auto& worker : workers) {
        worker->Stop();
    }
    {
        std::unique_lock lock(mergeLock);
        mergeEnded.wait(lock, [this] { return !mergeRunning; });
    }
    Stop();
    JoinIfRunning(installerThread);
}

void CMsgManager::Start(ProgressHandler progress, StageHandler stage, FailureHandler failure,
                        const std::wstring&) {
    progressSignal.connect(std::move(progress));
    stageSignal.connect(std::move(stage));
    failureSignal.connect(std::move(failure));
    phase = MANAGER_PHASE_DOWNLOADING;
    std::lock_guard lock(tickLock);
    if (!tickerThread.joinable() && !stopFlag) {
        tickStart = Clock::now();
        tickerRunning = true;
        tickerThread = std::thread([this] { TickerLoop(); });
    }
}

void CMsgManager::Stop() {
    EndTicker();
    // Start may run on the configuration thread; once the flag is set under the lock it
    // never touches the thread object again, so the join can happen outside the lock.
    bool joinable = false;
    {
        std::lock_guard lock(tickLock);
        joinable = tickerThread.joinable() && tickerThread.get_id() != std::this_thread::get_id();
    }
    if (joinable) {
        tickerThread.join();
    }
}

void CMsgManager::EndTicker() {
    std::lock_guard lock(tickLock);
    stopFlag = true;
    tickWake.notify_all();
}

void CMsgManager::TickerLoop() {
    std::unique_lock lock(tickLock);
    while (!stopFlag) {
        // Strictly more than one interval after the last tick, so records never come closer.
        const auto due = tickStart + kTickInterval + std::chrono::milliseconds(1);
        if (tickWake.wait_until(lock, due, [this] { return stopFlag.load(); })) {
            break;
        }
        if (phase == MANAGER_PHASE_DOWNLOADING) {
            ReportProgress();
        }
        tickStart = Clock::now();
    }
    tickerRunning = false;
}

void CMsgManager::ReportProgress() {
    // Bytes stored beyond the totals leave a remaining time of 0, never a wrapped difference.
    const CombinedProgress sum = SumWorkerProgress(workers, GetDownloadTotals());
    progressSignal(DownloadRecord(sum.percent, sum.speed, sum.remainingSeconds));
}

void CMsgManager::ReportComplete() {
    progressSignal(DownloadRecord(100.0, 0.0, 0.0));
}

void CMsgManager::AddWorker(std::shared_ptr<CDownloadFile> worker) {
    worker->SetCallbacks([this](const _tagDownloadInfo& record) { OnSegmentData(record); },
                         [this](const std::wstring& targetPath) { OnSegmentFinished(targetPath); },
                         [this](const std::int32_t& code) { OnSegmentFailed(code); });
    std::lock_guard lock(segmentsLock);
    workers.push_back(std::move(worker));
}

void CMsgManager::HoldPackageLocks(std::shared_ptr<PackageLocks> locks) {
    std::lock_guard lock(packageLocksLock);
    packageLocks = std::move(locks);
}

void CMsgManager::ReleasePackageLocks() {
    std::shared_ptr<PackageLocks> released;
    {
        std::lock_guard lock(packageLocksLock);
        released.swap(packageLocks);
    }
}

void CMsgManager::ExpectPackage(const PackageSpec& package) {
    std::lock_guard lock(segmentsLock);
    expectedPackages[package.path] = package;
}

void CMsgManager::RunWorkerWalk(std::thread& walk, bool start) {
    JoinIfRunning(walk);
    std::uint64_t turn = 0;
    {
        std::lock_guard order(walkOrderLock);
        turn = walksAsked++;
    }
    walk = std::thread([this, start, turn] {
        {
            std::unique_lock order(walkOrderLock);
            walkTurn.wait(order, [this, turn] { return walksDone == turn; });
        }
        {
            std::lock_guard lock(workersLock);
            // The list is changed under segmentsLock (a new run's configuration thread adds
            // to it); the walk takes a copy, and holds no lock a stopping worker's end report
            // needs.
            DownloadWorkerList walked;
            {
                std::lock_guard segments(segmentsLock);
                walked = workers;
            }
            for (const auto& worker : walked) {
                if (start) {
                    worker->Start();
                } else {
                    worker->Stop();
                }
            }
        }
        std::lock_guard order(walkOrderLock);
        ++walksDone;
        walkTurn.notify_all();
    });
}

void CMsgManager::StopAll() {
    RunWorkerWalk(stopAllThread, /*start=*/false);
}

void CMsgManager::StartAll() {
    if (!restartNeeded) {
        RunWorkerWalk(startAllThread, /*start=*/true);
        return;
    }
    // Resuming the workers would fetch nothing (all complete) or only bytes of a version
    // that is gone: the choice is made again from a fresh probe.
    installer_log::Write("retry", "the download is begun again from a fresh configuration");
    ForgetFailedRun();
    FetchConfigAsync(configUrl, resultHandler);
}

void CMsgManager::ForgetFailedRun() {
    {
        std::unique_lock lock(mergeLock);
        mergeEnded.wait(lock, [this] { return !mergeRunning; });
    }
    JoinIfRunning(stopAllThread);
    JoinIfRunning(startAllThread);
    // Outside segmentsLock: a stopping worker may finish and report it.
    for (const auto& worker : workers) {
        worker->Stop();
    }
    Stop();
    // The next Start connects the handlers again: each event must reach them once.
    progressSignal.disconnect_all_slots();
    stageSignal.disconnect_all_slots();
    failureSignal.disconnect_all_slots();
    ClearInstallers();
    {
        std::lock_guard lock(segmentsLock);
        workers.clear();
        mergeStarted = false;
        expectedPackages.clear();
    }
    // The next choice takes them again: a run that cannot go on holds nothing.
    ReleasePackageLocks();
    {
        std::lock_guard lock(tickLock);
        stopFlag = false;
        phase = MANAGER_PHASE_IDLE;
    }
    restartNeeded = false;
}

void CMsgManager::OnSegmentData(const _tagDownloadInfo&) {
    // The ticker reads every worker's progress itself.
}

void CMsgManager::OnSegmentFinished(const std::wstring&) {
    std::lock_guard lock(segmentsLock);
    if (workers.empty() || mergeStarted) {
        return;
    }
    CFStream::MergeList segments;
    for (const auto& worker : workers) {
        if (!worker->IsComplete()) {
            return;
        }
        segments.emplace(worker->GetTargetPath(), worker->GetSegmentPath());
    }
    mergeStarted = true;
    {
        std::lock_guard tick(tickLock);
        phase = MANAGER_PHASE_JOINING;
        ReportComplete();
        stopFlag = true;
        tickWake.notify_all();
    }
    stageSignal(PackageFileMap{}, MSG_STEP_MERGE);
    {
        std::lock_guard merge(mergeLock);
        mergeRunning = true;
    }
    if (!GetMergeStream().StartMerge(
            segments, [this, segments](const CFStream::MergeResult& packages) {
                // A package that could not be joined (a full disk) is not in the result: the
                // run fails as a download, and its segments stay for a retry.
                if (!JoinedEveryPackage(segments, packages)) {
                    installer_log::Write("merge", "a package could not be joined");
                    restartNeeded = true;
                    failureSignal(kPackageJoinFailed, MSG_STEP_DOWNLOAD);
                    EndMerge();
                    return;
                }
                OnMerged(packages);
            })) {
        // Another merge holds the joiner: this run cannot go on.
        EndMerge();
        Finish(false);
    }
}

void CMsgManager::OnSegmentFailed(const std::int32_t& code) {
    if (code == kRemoteFileChanged) {
        restartNeeded = true;
    }
    failureSignal(code, MSG_STEP_DOWNLOAD);
}

void CMsgManager::OnMerged(const CFStream::MergeResult& packages) {
    std::map<std::wstring, PackageSpec> expected;
    {
        std::lock_guard lock(segmentsLock);
        expected = expectedPackages;
    }
    PackageFileMap joined;
    std::int32_t refusal = 0;
    for (const auto& [package, lastSegment] : packages) {
        // A package nobody chose (segments registered by hand) has nothing to be held to,
        // and no driver: it is joined and left.
        const auto found = expected.find(package);
        const PackageSpec spec = found != expected.end() ? found->second : PackageSpec{.path = package};
        // The length first: a file of another length than the one probed is not the
        // package, whatever else it holds (two runs appending to one file made one).
        if (found != expected.end() && !CheckJoinedSize(package, spec.Size())) {
            DiscardRefusedPackage(package);
            refusal = refusal ? refusal : kPackageJoinFailed;
            continue;
        }
        installer_log::Write("merge", ToUtf8(package) + ": joined");
        DiscardResume(package);
        // Bytes that differ from the configuration's hash are never installed: the package
        // goes, and the run ends as a failed download that fetches it again on a retry.
        if (CheckPackageHash(package, spec.Sha256()) == PackageHashResult::Differs) {
            DiscardRefusedPackage(package);
            refusal = refusal ? refusal : kPackageHashMismatch;
            continue;
        }
        StampRemoteTime(package, spec.RemoteTime());
        QueueInstaller(spec);
        joined.emplace(package, lastSegment);
    }
    if (refusal != 0) {
        ClearInstallers();
        restartNeeded = true;
        failureSignal(refusal, MSG_STEP_DOWNLOAD);
        EndMerge();
        return;
    }
    stageSignal(joined, MSG_STEP_DOWNLOAD);
    StartInstallers();
    EndMerge();
}

void CMsgManager::EndMerge() {
    // Notified under the lock: once the destructor sees the merge ended, it may destroy the
    // condition variable, so nothing may touch it after the lock is released.
    std::lock_guard merge(mergeLock);
    mergeRunning = false;
    mergeEnded.notify_all();
}

void CMsgManager::QueueInstaller(const PackageSpec& package) {
    auto driver = CreateInteraction(package.driver, ProgressFilePath(), package.path,
                                    [this](const std::wstring& label, const double& percent) {
                                        OnInstallerProgress(label, percent);
                                    });
    if (!driver) {
        return;
    }
    driver->PinSha256(package.Sha256());
    const bool installsProduct = dynamic_cast<CConfigOLInteract*>(driver.get()) != nullptr;
    std::lock_guard lock(queueLock);
    installerQueue.push_back({std::move(driver), installsProduct});
}

void CMsgManager::ClearInstallers() {
    std::deque<QueuedInstaller> drained;
    {
        std::lock_guard lock(queueLock);
        drained.swap(installerQueue);
    }
}

void CMsgManager::StartInstallers() {
    phase = MANAGER_PHASE_INSTALLING;
    if (installerThread.joinable()) {
        return;  // the queue of this run is already being worked through
    }
    installerThread = std::thread([this] { RunInstallers(); });
}

void CMsgManager::RunInstallers() {
    const std::wstring progressFile = ProgressFilePath();
    RemoveFile(progressFile);
    bool productRefused = false;
    std::string refusal;
    for (;;) {
        QueuedInstaller next;
        {
            std::lock_guard lock(queueLock);
            if (installerQueue.empty()) {
                break;
            }
            next = std::move(installerQueue.front());
            installerQueue.pop_front();
        }
        const bool started = next.driver->Run();
        next.driver->Wait();
        // A package refused for its bytes or its parameters ends the installation: what
        // follows it in the queue counts on it, and the outcome must name the refusal
        // rather than pass as installed because an earlier installation left the program.
        if (!started && !next.driver->Refusal().empty()) {
            refusal = ToUtf8(FileNameOfPath(next.driver->GetPackagePath())) +
                      " was not started: " + next.driver->Refusal();
            break;
        }
        productRefused = productRefused || (next.installsProduct && !started);
    }
    ClearInstallers();
    RemoveFile(progressFile);
    RemoveFile(progressFile + L"1");
    if (!refusal.empty()) {
        installer_log::Write("installer", refusal);
        {
            std::lock_guard lock(installFailureLock);
            installFailure = refusal;
        }
        Finish(false);
        return;
    }
    const CInstallPublic* state = GetInstallPublic();
    Finish(!productRefused && IsFile(state->GetInstallPath() + state->GetProductExeName()));
}

std::string CMsgManager::InstallFailure() const {
    std::lock_guard lock(installFailureLock);
    return installFailure;
}

void CMsgManager::Finish(bool installed) {
    phase = MANAGER_PHASE_FINISHED;
    // The run is over: its packages are free for the next installation before anyone hears
    // of the end.
    ReleasePackageLocks();
    EndTicker();
    stageSignal(PackageFileMap{}, installed ? MSG_STEP_INSTALL_OK : MSG_STEP_INSTALL_FAIL);
}

void CMsgManager::OnInstallerProgress(const std::wstring& label, const double& percent) {
    _tagDownloadInfo record;
    {
        std::lock_guard lock(installerRecordLock);
        installerRecord.label = label;
        installerRecord.percent = percent;
        installerRecord.phase = kPhaseInstalling;
        record = installerRecord;
    }
    progressSignal(record);
}

void CMsgManager::FetchConfigAsync(const std::string& url, ResultHandler handler) {
    JoinIfRunning(configThread);
    configUrl = url;
    resultHandler = std::move(handler);
    configThread = std::thread([this, url = configUrl, handler = resultHandler] {
        std::string failure;
        const ConfigResult result = FetchRemoteConfig(url, &failure);
        {
            std::lock_guard lock(configFailureLock);
            configFailure = std::move(failure);
        }
        if (handler) {
            handler(result);
        }
    });
}

void CMsgManager::FetchConfig(const std::string& url) {
    FetchRemoteConfig(url);
}

std::string CMsgManager::LastConfigFailure() const {
    std::lock_guard lock(configFailureLock);
    return configFailure;
}

CMsgManager* GetMsgManager() {
    CMsgManager* manager = g_manager.load(std::memory_order_acquire);
    if (!manager) {
        std::lock_guard lock(g_managerLock);
        manager = g_manager.load(std::memory_order_relaxed);
        if (!manager) {
            manager = new CMsgManager();
            g_manager.store(manager, std::memory_order_release);
        }
    }
    return manager;
}

void DestroyMsgManager() {
    std::lock_guard lock(g_managerLock);
    delete g_manager.exchange(nullptr);
}
