#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "workflow/MsgManager.h"

// Prints the events of one installation as lines on the standard output and remembers how
// it ended, for the main thread to wait on. Handlers run on the manager's threads.
class InstallReport {
public:
    enum class Outcome { Running, Installed, Failed };

    CMsgManager::ProgressHandler OnProgress();
    CMsgManager::StageHandler OnStage();
    // Reports the failure `manager` publishes with its reason.
    CMsgManager::FailureHandler OnFailure(const CMsgManager& manager);

    // A line of its own (chosen packages, the configuration), with control characters shown
    // as spaces.
    void Line(const std::string& text);
    // Ends the run as failed with `reason`, unless it has ended already.
    void Fail(const std::string& reason);

    // Waits until the run ended or `interrupted` returns true (checked twice a second).
    Outcome Wait(const std::function<bool()>& interrupted);
    std::string Reason() const;

private:
    void End(Outcome outcome, const std::string& reason);

    mutable std::mutex lock;
    std::condition_variable ended;
    Outcome outcome = Outcome::Running;
    std::string reason;
};

// "download  42.17%  1.25MB/s  00:00:12 left" or "install   Framework  34.00%".
std::string FormatProgressLine(const _tagDownloadInfo& record);
// The stage's name and what it means.
std::string FormatStageLine(E_MSG_STEP step);
