#include "InstallReport.h"

#include <chrono>
#include <cstdio>

#include "app/InstallerLog.h"
#include "app/TextConversion.h"

std::string FormatProgressLine(const _tagDownloadInfo& record) {
    char line[512];
    if (record.phase == kPhaseInstalling) {
        std::snprintf(line, sizeof line, "install   %s  %.2f%%", ToUtf8(record.label).c_str(),
                      record.percent);
    } else {
        std::snprintf(line, sizeof line, "download  %6.2f%%  %s  %s left", record.percent,
                      record.speedText.c_str(), record.remainingText.c_str());
    }
    return line;
}

std::string FormatStageLine(E_MSG_STEP step) {
    switch (step) {
        case MSG_STEP_MERGE:
            return "stage     MSG_STEP_MERGE: every segment is downloaded; joining them";
        case MSG_STEP_DOWNLOAD:
            return "stage     MSG_STEP_DOWNLOAD: the packages are complete; installing";
        case MSG_STEP_INSTALL_OK:
            return "stage     MSG_STEP_INSTALL_OK: the product is installed";
        case MSG_STEP_INSTALL_FAIL:
            return "stage     MSG_STEP_INSTALL_FAIL: the installers ran, the product is missing";
    }
    return "stage     " + std::to_string(static_cast<int>(step));
}

CMsgManager::ProgressHandler InstallReport::OnProgress() {
    return [this](const _tagDownloadInfo& record) { Line(FormatProgressLine(record)); };
}

CMsgManager::StageHandler InstallReport::OnStage() {
    return [this](const PackageFileMap& packages, const E_MSG_STEP& step) {
        Line(FormatStageLine(step));
        for (const auto& [package, lastSegment] : packages) {
            Line("          joined " + ToUtf8(package));
        }
        if (step == MSG_STEP_INSTALL_OK) {
            End(Outcome::Installed, "");
        } else if (step == MSG_STEP_INSTALL_FAIL) {
            End(Outcome::Failed, "the installers ran but the installed program is missing");
        }
    };
}

CMsgManager::FailureHandler InstallReport::OnFailure(const CMsgManager& manager) {
    return [this, &manager](const std::int32_t&, const E_MSG_STEP&) {
        const std::string reason = manager.LastFailure().reason;
        Line("failure   " + reason);
        End(Outcome::Failed, reason);
    };
}

void InstallReport::Line(const std::string& text) {
    // Lines carry names and addresses the configuration server chose: a terminal is shown
    // them through the log's filter, so none can send it a command.
    const std::string shown = installer_log::Printable(text);
    std::lock_guard guard(lock);
    std::fputs(shown.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void InstallReport::Fail(const std::string& why) {
    End(Outcome::Failed, why);
}

void InstallReport::End(Outcome result, const std::string& why) {
    std::lock_guard guard(lock);
    if (outcome == Outcome::Running) {
        outcome = result;
        reason = why;
    }
    ended.notify_all();
}

InstallReport::Outcome InstallReport::Wait(const std::function<bool()>& interrupted) {
    std::unique_lock guard(lock);
    while (outcome == Outcome::Running && !interrupted()) {
        ended.wait_for(guard, std::chrono::milliseconds(500));
    }
    return outcome;
}

std::string InstallReport::Reason() const {
    std::lock_guard guard(lock);
    return reason;
}
