/*
 * Carries one installation from its download through joining to the installers, and passes what
 * each part reports on through the three signals. Worker reports arrive in OnSegmentFinished and
 * OnSegmentFailed. The report that receives the join list hands it to PackageFinishing, whose
 * outcome either queues installers or publishes a refusal that marks the run for a fresh start.
 * StartAll either resumes the workers or, when restartNeeded is set, tears the run down in
 * ForgetFailedRun and fetches the configuration again. GetMsgManager creates a process-wide
 * instance on first use, and DestroyMsgManager removes it.
 */
#include "workflow/MsgManager.h"

#include "app/InstallerLog.h"
#include "app/ProgressText.h"
#include "download/DownloadFile.h"

namespace {

// Builds a downloading-phase progress record from raw figures, formatting speed and remaining time
// as text.
_tagDownloadInfo DownloadRecord(double percent, double speed, double remainingSeconds) {
    _tagDownloadInfo record;
    record.percent = percent;
    record.speedText = FormatSpeed(speed);
    record.remainingText = FormatRemaining(remainingSeconds);
    record.phase = kPhaseDownloading;
    return record;
}

// GetMsgManager reads g_manager without the lock on its fast path; g_managerLock serialises
// creation and destruction.
std::mutex g_managerLock;
std::atomic<CMsgManager*> g_manager{nullptr};

}  // namespace

CMsgManager::CMsgManager(const TransferOptions& transferOptions)
    : CMsgManager(transferOptions, Shared{}) {}

// The installer queue reports its progress through the same signal and ends the run through
// Finish. The download part reports each worker's end through the two callbacks subscribed below.
CMsgManager::CMsgManager(const TransferOptions& transferOptions, Shared shared)
    : installers([this](const _tagDownloadInfo& record) { progressSignal(record); },
                 [this](bool installed) { Finish(installed); }),
      finishing(shared.joiner),
      download(shared.totals),
      config(transferOptions),
      options(transferOptions) {
    download.Subscribe([this](const std::wstring& targetPath) { OnSegmentFinished(targetPath); },
                       [this](std::int32_t code, const DownloadFailure& failure) {
                           OnSegmentFailed(code, failure);
                       });
}

CMsgManager::~CMsgManager() {
    // The ticker is ended first, so no progress tick runs while the parts below are torn down.
    ticker.End();
    // The configuration thread may still register and start workers, and the walks start
    // them: both end before the workers are stopped for good.
    config.Join();
    download.JoinWalks();
    download.StopWorkers();
    // A join calls back into the manager.
    finishing.WaitEnded();
    // Joins the ticker thread that was ended at the top.
    Stop();
    installers.Join();
}

void CMsgManager::Start(ProgressHandler progress, StageHandler stage, FailureHandler failure,
                        const std::wstring&) {
    progressSignal.connect(std::move(progress));
    stageSignal.connect(std::move(stage));
    failureSignal.connect(std::move(failure));
    phase = MANAGER_PHASE_DOWNLOADING;
    // Ticks outside the downloading phase publish nothing, so later phases are not followed by
    // download progress.
    ticker.Start([this] {
        if (phase == MANAGER_PHASE_DOWNLOADING) {
            ReportProgress();
        }
    });
}

void CMsgManager::Stop() {
    ticker.End();
    ticker.Join();
}

void CMsgManager::ReportProgress() {
    const CombinedProgress sum = download.Progress();
    progressSignal(DownloadRecord(sum.percent, sum.speed, sum.remainingSeconds));
}

void CMsgManager::AddWorker(std::shared_ptr<CDownloadFile> worker) {
    download.Add(std::move(worker));
}

void CMsgManager::SetDownloadTotals(const DownloadTotals& totals) {
    download.SetTotals(totals);
}

void CMsgManager::HoldPackageLocks(std::shared_ptr<PackageLocks> locks) {
    std::lock_guard lock(packageLocksLock);
    packageLocks = std::move(locks);
}

void CMsgManager::ReleasePackageLocks() {
    // The locks are moved out under the mutex and released when released leaves scope, after the
    // mutex is unlocked.
    std::shared_ptr<PackageLocks> released;
    {
        std::lock_guard lock(packageLocksLock);
        released.swap(packageLocks);
    }
}

void CMsgManager::ExpectPackage(const PackageSpec& package) {
    finishing.Expect(package);
}

void CMsgManager::StopAll() {
    download.StopAll();
}

void CMsgManager::StartAll() {
    if (!restartNeeded) {
        download.StartAll();
        return;
    }
    // Resuming the workers would fetch nothing (all complete) or only bytes of a version
    // that is gone: the choice is made again from a fresh probe.
    installer_log::Write("retry", "the download is begun again from a fresh configuration");
    ForgetFailedRun();
    config.Again();
}

void CMsgManager::ForgetFailedRun() {
    // The join, the walks and the workers end before the handlers are dropped, in the same order
    // as the destructor, so no event reaches a run that is being cleared.
    finishing.WaitEnded();
    download.JoinWalks();
    download.StopWorkers();
    Stop();
    // The next Start connects the handlers again: each event must reach them once.
    progressSignal.disconnect_all_slots();
    stageSignal.disconnect_all_slots();
    failureSignal.disconnect_all_slots();
    ClearInstallers();
    download.Clear();
    finishing.Forget();
    // The next choice takes them again: a run that cannot go on holds nothing.
    ReleasePackageLocks();
    // Rearm undoes the End above so that the next Start can tick again.
    ticker.Rearm();
    phase = MANAGER_PHASE_IDLE;
    // Cleared last, so RestartsDownload stays true until the run has been forgotten.
    restartNeeded = false;
}

void CMsgManager::OnSegmentFinished(const std::wstring&) {
    // An empty result means this report does not start the join; only the report that receives the
    // list goes on.
    const auto segments = download.TakeJoinList();
    if (!segments) {
        return;
    }
    // The last progress record is the complete one: no tick follows it.
    ticker.EndWith([this] {
        phase = MANAGER_PHASE_JOINING;
        progressSignal(DownloadRecord(100.0, 0.0, 0.0));
    });
    stageSignal(PackageFileMap{}, MSG_STEP_MERGE);
    if (!finishing.Start(*segments, [this](const auto& outcome) { OnFinished(outcome); })) {
        // Another merge holds the joiner: this run cannot go on.
        Finish(false);
    }
}

void CMsgManager::OnSegmentFailed(const std::int32_t& code, const DownloadFailure& failure) {
    // A fresh plan is asked for only when the failure matches this code and says a fresh plan
    // mends it. Otherwise the bare code is published with an empty reason.
    if (failure.code == code && failure.freshPlanMends) {
        restartNeeded = true;
    }
    PublishFailure(failure.code == code ? failure : MakeDownloadFailure(code, ""));
}

void CMsgManager::PublishFailure(const DownloadFailure& failure) {
    installer_log::Write("failure", failure.reason);
    {
        std::lock_guard lock(failureLock);
        lastFailure = failure;
    }
    failureSignal(failure.code, MSG_STEP_DOWNLOAD);
}

DownloadFailure CMsgManager::LastFailure() const {
    std::lock_guard lock(failureLock);
    return lastFailure;
}

void CMsgManager::OnFinished(const PackageFinishing::Outcome& outcome) {
    // A nonzero refusal code means a package was refused or not joined. Resuming cannot mend that,
    // so the next StartAll begins again.
    if (outcome.refusal.code != 0) {
        restartNeeded = true;
        PublishFailure(outcome.refusal);
        return;
    }
    for (const PackageSpec& package : outcome.accepted) {
        QueueInstaller(package);
    }
    // The joined files are announced before the installers start.
    stageSignal(outcome.joined, MSG_STEP_DOWNLOAD);
    StartInstallers();
}

void CMsgManager::QueueInstaller(const PackageSpec& package) {
    installers.Queue(package);
}

void CMsgManager::ClearInstallers() {
    installers.Clear();
}

void CMsgManager::StartInstallers() {
    phase = MANAGER_PHASE_INSTALLING;
    installers.Run();
}

void CMsgManager::Finish(bool installed) {
    // Called by the installer queue at its end and when the join cannot start. The phase is set
    // first, so the ticker's next check publishes nothing.
    phase = MANAGER_PHASE_FINISHED;
    // The run is over: its packages are free for the next installation before anyone hears
    // of the end.
    ReleasePackageLocks();
    ticker.End();
    stageSignal(PackageFileMap{}, installed ? MSG_STEP_INSTALL_OK : MSG_STEP_INSTALL_FAIL);
}

void CMsgManager::FetchConfigAsync(const std::string& url, ResultHandler handler) {
    config.FetchAsync(url, std::move(handler));
}

// Runs on the caller's thread and does not go through ConfigFetch, so LastConfigFailure and the
// result handler are left as they were.
void CMsgManager::FetchConfig(const std::string& url) {
    FetchRemoteConfig(url, options);
}

CMsgManager* GetMsgManager() {
    // Double-checked creation: this acquire pairs with the release store below, so a thread that
    // sees the pointer also sees the constructed manager.
    CMsgManager* manager = g_manager.load(std::memory_order_acquire);
    if (!manager) {
        std::lock_guard lock(g_managerLock);
        manager = g_manager.load(std::memory_order_relaxed);
        if (!manager) {
            manager = new CMsgManager(GetTransferOptions(),
                                      {.totals = &GetDownloadTotals(), .joiner = &GetMergeStream()});
            g_manager.store(manager, std::memory_order_release);
        }
    }
    return manager;
}

void DestroyMsgManager() {
    std::lock_guard lock(g_managerLock);
    // The pointer is cleared and the old manager deleted under the lock, so a later GetMsgManager
    // builds a new one. With no manager, nullptr is deleted, which does nothing.
    delete g_manager.exchange(nullptr);
}
