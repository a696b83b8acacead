#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "download/DownloadFailure.h"
#include "toolkit/base/UIDefs.h"
#include "workflow/MsgManager.h"
#include "workflow/PackageChoice.h"

// Where the workflow's threads leave what the download window must show. Its handlers run
// on those threads, keep a copy of what they got and post a window message; the window
// reads the copy on its own thread. The handlers hold a shared owner of the mailbox, so one
// that runs after the window has gone only posts to a dead handle, which is harmless.
class WorkflowMailbox {
public:
    explicit WorkflowMailbox(DuiLib::HWND window) : window_(window) {}

    // Keeps the record as the latest one and posts WM_WORKFLOW_PROGRESS (1125, lParam = the
    // address of the kept record; read it only through LatestProgress).
    void OnProgress(const _tagDownloadInfo& record);
    // WM_WORKFLOW_STAGE (1126, lParam = the step).
    void OnStage(const PackageFileMap& packages, const E_MSG_STEP& step);
    // WM_WORKFLOW_FAILURE (1127, lParam = the step).
    // `failure` is the typed failure that travels beside the code (CMsgManager::LastFailure).
    void OnFailure(const std::int32_t& code, const E_MSG_STEP& step,
                   const DownloadFailure& failure);
    // Chooses the packages on the configuration thread and posts WM_WORKFLOW_CONFIG; true
    // when the installation can start. `fetchFailure` says why an empty map is empty.
    bool OnConfig(const ConfigResult& config, const std::string& fetchFailure);

    // The latest progress record: a whole copy, never one being written.
    _tagDownloadInfo LatestProgress() const;
    // The last download failure: its code, kind and reason in one line.
    DownloadFailure LastFailure() const;
    // Whether the last configuration fetch brought nothing at all (the server was not
    // reached or answered with nothing usable), rather than a configuration without the package.
    bool LastConfigWasEmpty() const { return lastConfigEmpty_.load(); }
    // The choice the last WM_WORKFLOW_CONFIG announced, once.
    std::optional<PackageChoice> TakeChoice();

private:
    const DuiLib::HWND window_;
    mutable std::mutex lock_;
    _tagDownloadInfo latest_;
    std::optional<PackageChoice> choice_;
    DownloadFailure lastFailure_;  // under lock_
    std::atomic<bool> lastConfigEmpty_{false};
};
