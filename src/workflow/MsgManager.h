#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "download/PackageLock.h"
#include "download/PackageSpec.h"
#include "workflow/ConfigFetch.h"
#include "workflow/DownloadRun.h"
#include "workflow/InstallerQueue.h"
#include "workflow/PackageFinishing.h"
#include "workflow/ProgressTicker.h"
#include "workflow/RemoteConfig.h"
#include "workflow/WorkflowEvents.h"

class CDownloadFile;

// Runs one installation after the packages were chosen, as a sequence of parts with one
// job each: the download of the run (DownloadRun: workers, walks, combined progress, with
// the ticker that publishes it every half second), the finishing of its packages
// (PackageFinishing: join, size and hash check, time stamp), the installer queue
// (InstallerQueue) and the configuration fetch (ConfigFetch). The manager only moves the
// run from one to the next and tells whether the product was installed.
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
//
// Threads: the window's (Start, Stop, StopAll, StartAll, FetchConfigAsync, GetPhase), the
// configuration thread (the result handler plans and starts the run), the workers' (their
// finished and failed reports), the joining thread (the outcome of the finishing), the
// installer thread (the end) and the parts' own. The manager's own state is `phase` and
// `restartNeeded` (atomic), the package locks (under `packageLocksLock`) and the last
// failure (under `failureLock`); each part guards its own.
class CMsgManager {
public:
    using ProgressHandler = std::function<void(const _tagDownloadInfo&)>;
    using StageHandler = std::function<void(const PackageFileMap&, const E_MSG_STEP&)>;
    using FailureHandler = std::function<void(const std::int32_t&, const E_MSG_STEP&)>;
    using ResultHandler = ConfigFetch::ResultHandler;

    static constexpr std::chrono::milliseconds kTickInterval{500};

    // What a manager may share with its process: the window's weighs its progress by the
    // process-wide download totals and joins with the process-wide joiner; a tool's or a
    // test's leaves both null and has its own.
    struct Shared {
        DownloadTotals* totals = nullptr;
        CFStream* joiner = nullptr;
    };

    // Its configuration fetch and probes use `options` (the window's: the process's).
    explicit CMsgManager(const TransferOptions& options = {});
    CMsgManager(const TransferOptions& options, Shared shared);
    // Waits for the configuration thread and the walks, stops every worker, waits for a
    // running join, then for the ticker and the installer thread.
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
    // The totals of the plan the workers came from, which the progress is weighed against;
    // before Start.
    void SetDownloadTotals(const DownloadTotals& totals);
    // Stop (StartAll: Start) every worker, in order, on a thread of their own; return at
    // once. Walks run in the order they were asked for.
    void StopAll();
    // After a failure that resuming cannot mend (a package refused or not joined by the
    // merge, a segment of a file the server has replaced) StartAll instead stops and forgets
    // this run (workers, queue, handlers) and fetches the configuration again for the result
    // handler of the last fetch, which chooses the packages anew: whole ones are reused,
    // segment files of an unchanged version continued, the rest fetched as the server has
    // it now.
    void StartAll();
    // The failure of the last failure event, with its kind, its remedy and its reason in one
    // line: set before the event is published, so a failure handler reads its own here.
    DownloadFailure LastFailure() const;
    // Whether StartAll would begin the download again rather than resume the workers.
    bool RestartsDownload() const { return restartNeeded.load(); }

    // Keeps the locks of the chosen packages until this run ends (the final stage event), is
    // forgotten or the manager goes, so that no other installation touches their files
    // meanwhile.
    void HoldPackageLocks(std::shared_ptr<PackageLocks> locks);
    // A package this run downloads, as chosen: its joined file is held to the probed size
    // (another size is refused as a package that could not be joined), then to its pin,
    // stamped with its remote time and queued with its driver.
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
    std::string InstallFailure() const { return installers.Failure(); }
    // Whether the ticker thread is still in its loop.
    bool IsTickerRunning() const { return ticker.Running(); }

    // The remote configuration (FetchRemoteConfig) on the configuration thread; `handler`
    // gets the result there. An earlier fetch still running is waited for first (bounded
    // by its time-outs). Never call it from a result handler.
    void FetchConfigAsync(const std::string& url, ResultHandler handler);
    // The same on the calling thread, for the offline address it records.
    void FetchConfig(const std::string& url);
    // Why the last asynchronous fetch gave an empty map, in one line (for a log or a
    // terminal); read it in the result handler or after it.
    std::string LastConfigFailure() const { return config.LastFailure(); }

private:
    // Tests report a segment finished a second time, as a worker finishing together with
    // the last one does, which no real schedule produces on demand, and wait for the walks.
    friend class MsgManagerTestAccess;

    void ReportProgress();
    void ForgetFailedRun();
    void OnSegmentFinished(const std::wstring& targetPath);
    void OnSegmentFailed(const std::int32_t& code, const DownloadFailure& failure);
    void PublishFailure(const DownloadFailure& failure);
    void OnFinished(const PackageFinishing::Outcome& outcome);
    void Finish(bool installed);
    void ReleasePackageLocks();

    ProgressSignal progressSignal;
    StageSignal stageSignal;
    FailureSignal failureSignal;
    std::atomic<std::int32_t> phase{MANAGER_PHASE_IDLE};
    // Set before the failure event that resuming cannot mend.
    std::atomic<bool> restartNeeded{false};
    std::mutex packageLocksLock;
    std::shared_ptr<PackageLocks> packageLocks;
    mutable std::mutex failureLock;
    DownloadFailure lastFailure;  // under failureLock

    // Declared in the order they may be destroyed backwards; the destructor ends them in
    // the order the run needs first.
    InstallerQueue installers;
    PackageFinishing finishing;
    DownloadRun download;
    ProgressTicker ticker{kTickInterval};
    ConfigFetch config;
    const TransferOptions options;
};

// The window's manager, created on first use with the process's transfer options, download
// totals and joiner.
CMsgManager* GetMsgManager();
// Teardown: destroys it (joining its threads); a later GetMsgManager makes a new one.
void DestroyMsgManager();
