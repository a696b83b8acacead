#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "download/FStream.h"
#include "download/PackageLock.h"
#include "download/PackageSpec.h"
#include "download/SegmentPlan.h"
#include "installers/OLInteract.h"
#include "workflow/RemoteConfig.h"
#include "workflow/WorkflowEvents.h"

class CDownloadFile;

// Runs one installation after the packages were chosen: watches the segment downloads and
// publishes their combined progress every half second, starts the joining once every
// segment is complete, runs the queued installers one at a time on its own thread, and
// tells whether the product was installed. It also owns the configuration fetch thread.
//
// Everything goes out through the three signals of WorkflowEvents.h, on the manager's or a
// worker's thread, never on the window's: subscribers copy what they need and post it on.
// They must not call back into the manager (Stop would wait for the thread publishing).
//
// Stage events of one run: MSG_STEP_MERGE, MSG_STEP_DOWNLOAD, then MSG_STEP_INSTALL_OK or
// MSG_STEP_INSTALL_FAIL; only the last one when nothing was downloaded. Failure events
// (step MSG_STEP_DOWNLOAD): a segment gave up (code = its libcurl result): the phase stays,
// and StopAll then StartAll resume from the bytes on disk; or a segment gave up because the
// server now serves another version of the file (kRemoteFileChanged), or, after the merge,
// a package's bytes differ from its hash (kPackageHashMismatch) or it could not be joined
// (kPackageJoinFailed): then StartAll begins the download again (see there).
//
// A manager runs one installation: once its ticker stopped it never restarts, except for
// the download begun again after a failure past the merge. The process uses the one of
// GetMsgManager; tests and tools may make their own.
class CMsgManager {
public:
    using ProgressHandler = std::function<void(const _tagDownloadInfo&)>;
    using StageHandler = std::function<void(const PackageFileMap&, const E_MSG_STEP&)>;
    using FailureHandler = std::function<void(const std::int32_t&, const E_MSG_STEP&)>;
    using ResultHandler = std::function<bool(const ConfigResult&)>;

    static constexpr std::chrono::milliseconds kTickInterval{500};

    CMsgManager() = default;
    // Waits for the configuration thread, the stop-all and start-all walks, stops every
    // worker, waits for a running merge, then joins the ticker and the installer thread.
    ~CMsgManager();
    CMsgManager(const CMsgManager&) = delete;
    CMsgManager& operator=(const CMsgManager&) = delete;

    // Connects the three handlers (progress, stage, failure, in that order), sets the phase
    // to downloading and starts the ticker the first time. The address is not used.
    // Register every worker with AddWorker first, and start the workers after this call,
    // so that no event of a fast worker is published before anyone listens.
    void Start(ProgressHandler progress, StageHandler stage, FailureHandler failure,
               const std::wstring& configUrl);
    // Ends the ticker for good and waits for it. Harmless twice or before Start.
    void Stop();

    // Gives the worker its callbacks and adds it to this run; before Start and before the
    // worker starts.
    void AddWorker(std::shared_ptr<CDownloadFile> worker);
    // Stop (StartAll: Start) every worker, in order, on a thread of their own; return at
    // once. A walk still running from an earlier call is waited for first.
    void StopAll();
    // After a failure that resuming cannot mend (a package refused or not joined by the
    // merge, a segment of a file the server has replaced) StartAll instead stops and forgets
    // this run (workers, queue, handlers) and fetches the configuration again for the result
    // handler of the last fetch, which chooses the packages anew: whole ones are reused,
    // segment files of an unchanged version continued, the rest fetched as the server has
    // it now.
    void StartAll();
    // Whether StartAll would begin the download again rather than resume the workers.
    bool RestartsDownload() const { return restartNeeded.load(); }

    // Keeps the locks of the chosen packages until this run ends (the final stage event), is
    // forgotten or the manager goes, so that no other installation touches their files
    // meanwhile.
    void HoldPackageLocks(std::shared_ptr<PackageLocks> locks);
    // A package this run downloads, as chosen. Its joined file is measured against the
    // probed size before anything else (another size was never the file probed, and is
    // refused as a package that could not be joined), then checked against its pin, stamped
    // with its remote time and queued with its driver.
    void ExpectPackage(const PackageSpec& package);

    // A driver for the package as its driver description says, pinned to its SHA-256; a
    // package without one is not installed (the final check decides the outcome).
    void QueueInstaller(const PackageSpec& package);
    void ClearInstallers();
    // Sets the phase to installing and runs the queue, first in first out, one installer at
    // a time; then the final stage event. Once per run.
    void StartInstallers();
    std::int32_t GetPhase() const { return phase.load(); }
    // Why the installation failed when an installer refused to start its package ("corvexa-
    // setup.exe was not started: its SHA-256 ... differs ..."); empty otherwise. Set before
    // the final stage event.
    std::string InstallFailure() const;
    // Whether the ticker thread is still in its loop.
    bool IsTickerRunning() const { return tickerRunning.load(); }

    // The remote configuration (FetchRemoteConfig) on the configuration thread; `handler`
    // gets the result there. An earlier fetch still running is waited for first (bounded
    // by its time-outs). Never call it from a result handler.
    void FetchConfigAsync(const std::string& url, ResultHandler handler);
    // The same on the calling thread, for the offline address it records.
    void FetchConfig(const std::string& url);
    // Why the last asynchronous fetch gave an empty map, in one line (for a log or a
    // terminal); read it in the result handler or after it.
    std::string LastConfigFailure() const;

private:
    // Tests report a segment finished a second time, as a worker finishing together with
    // the last one does, which no real schedule produces on demand.
    friend class MsgManagerTestAccess;

    struct QueuedInstaller {
        std::unique_ptr<IOLInteract> driver;
        bool installsProduct = false;  // its refusal to start fails the installation
    };

    void TickerLoop();
    void ReportProgress();
    void ReportComplete();
    void EndTicker();
    void RunWorkerWalk(std::thread& walk, bool start);
    void ForgetFailedRun();
    void OnSegmentData(const _tagDownloadInfo& record);
    void OnSegmentFinished(const std::wstring& targetPath);
    void OnSegmentFailed(const std::int32_t& code);
    void OnMerged(const CFStream::MergeResult& packages);
    void EndMerge();
    void RunInstallers();
    void OnInstallerProgress(const std::wstring& label, const double& percent);
    void Finish(bool installed);
    void ReleasePackageLocks();

    std::thread tickerThread;
    std::thread stopAllThread;
    std::thread startAllThread;
    std::thread configThread;
    std::atomic<bool> stopFlag{false};
    std::mutex workersLock;
    // The walks run in the order they were asked for: a StartAll right after a StopAll must
    // never be undone by the stop walk's thread running second.
    std::mutex walkOrderLock;
    std::condition_variable walkTurn;
    std::uint64_t walksAsked = 0;
    std::uint64_t walksDone = 0;
    ProgressSignal progressSignal;
    StageSignal stageSignal;
    FailureSignal failureSignal;
    ResultHandler resultHandler;
    std::chrono::steady_clock::time_point tickStart{};
    DownloadWorkerList workers;
    std::string configUrl;
    std::atomic<std::int32_t> phase{MANAGER_PHASE_IDLE};
    std::thread installerThread;
    std::mutex segmentsLock;
    bool mergeStarted = false;
    // Under segmentsLock: the packages this run downloads, by their path.
    std::map<std::wstring, PackageSpec> expectedPackages;
    // Its own lock: Finish may run while segmentsLock is held.
    std::mutex packageLocksLock;
    std::shared_ptr<PackageLocks> packageLocks;
    std::deque<QueuedInstaller> installerQueue;

    // The ticker's wake-up and the step from downloading to joining share this lock, so no
    // progress record follows the final 100 percent.
    std::mutex tickLock;
    std::condition_variable tickWake;
    std::atomic<bool> tickerRunning{false};
    std::mutex queueLock;
    mutable std::mutex installFailureLock;
    std::string installFailure;
    std::mutex installerRecordLock;
    _tagDownloadInfo installerRecord;
    // A merge calls back into the manager: the destructor waits for it.
    mutable std::mutex configFailureLock;
    std::string configFailure;
    std::mutex mergeLock;
    std::condition_variable mergeEnded;
    bool mergeRunning = false;
    // Set before the failure event that resuming cannot mend.
    std::atomic<bool> restartNeeded{false};
};

// The process-wide manager, created on first use.
CMsgManager* GetMsgManager();
// Teardown: destroys it (joining its threads); a later GetMsgManager makes a new one.
void DestroyMsgManager();
