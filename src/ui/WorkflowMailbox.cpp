#include "ui/WorkflowMailbox.h"

#include "toolkit/system/WindowWnd.h"
#include "ui/WorkflowMessages.h"

void WorkflowMailbox::OnProgress(const _tagDownloadInfo& record) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        latest_ = record;
    }
    DuiLib::PostMessage(window_, WM_WORKFLOW_PROGRESS, WM_WORKFLOW_PROGRESS,
                        reinterpret_cast<DuiLib::LPARAM>(&latest_));
}

void WorkflowMailbox::OnStage(const PackageFileMap&, const E_MSG_STEP& step) {
    DuiLib::PostMessage(window_, WM_WORKFLOW_STAGE, WM_WORKFLOW_STAGE, step);
}

void WorkflowMailbox::OnFailure(const std::int32_t&, const E_MSG_STEP& step,
                                const DownloadFailure& failure) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        lastFailure_ = failure;
    }
    DuiLib::PostMessage(window_, WM_WORKFLOW_FAILURE, WM_WORKFLOW_FAILURE, step);
}

bool WorkflowMailbox::OnConfig(const ConfigResult& config, const std::string& fetchFailure) {
    PackageChoice choice = ChoosePackages(config);
    lastConfigEmpty_ = config.empty();
    // A package a layout could not give is the news; the fetch's failure is already in it.
    if (config.empty() && !fetchFailure.empty() && !choice.layoutRefused) {
        choice.reason = fetchFailure;
    }
    const bool available = choice.available;
    {
        std::lock_guard<std::mutex> hold(lock_);
        choice_ = std::move(choice);
    }
    DuiLib::PostMessage(window_, WM_WORKFLOW_CONFIG, WM_WORKFLOW_CONFIG, available ? 1 : 0);
    return available;
}

DownloadFailure WorkflowMailbox::LastFailure() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lastFailure_;
}

_tagDownloadInfo WorkflowMailbox::LatestProgress() const {
    std::lock_guard<std::mutex> hold(lock_);
    return latest_;
}

std::optional<PackageChoice> WorkflowMailbox::TakeChoice() {
    std::lock_guard<std::mutex> hold(lock_);
    std::optional<PackageChoice> taken = std::move(choice_);
    choice_.reset();
    return taken;
}
