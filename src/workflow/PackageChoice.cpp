#include "workflow/PackageChoice.h"

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/PackageHashes.h"
#include "app/PathHelpers.h"
#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"
#include "download/PackageHashCheck.h"
#include "download/ResumeJournal.h"
#include "installers/FrameworkCheck.h"

namespace {

PackageChoice Unavailable(std::string reason) {
    installer_log::Write("package", reason);
    GetDownloadTotals().ClearTotals();
    PackageChoice choice;
    choice.reason = std::move(reason);
    return choice;
}

}  // namespace

bool IsSafePackageFileName(std::wstring_view fileName) {
    return !fileName.empty() && fileName != L"." && fileName != L".." &&
           fileName.find_first_of(std::wstring_view(L"/\\:\0", 4)) == std::wstring_view::npos;
}

PackageChoice ChoosePackages(const ConfigResult& config, bool frameworkNeeded, int processors) {
    if (config.empty()) {
        return Unavailable("the remote configuration names no package");
    }
    CInstallPublic* state = GetInstallPublic();
    std::vector<std::wstring> wanted;
    if (frameworkNeeded) {
        wanted.push_back(state->GetFrameworkPackageName());
    }
    wanted.push_back(state->GetProductPackageName());
    if (processors <= 0) {
        processors = state->GetProcessorCount();
    }

    GetDownloadTotals().ClearTotals();
    PackageChoice choice;
    for (const std::wstring& name : wanted) {
        const std::string fragment = ToUtf8(name);
        const auto entry = std::find_if(config.begin(), config.end(), [&](const auto& item) {
            return item.first.find(fragment) != std::string::npos;
        });
        if (entry == config.end()) {
            return Unavailable("the remote configuration has no address for " + fragment);
        }
        const auto& [address, remote] = *entry;
        const std::uint32_t size = remote.size;
        if (size == 0) {
            return Unavailable("the size of " + address + " is unknown");
        }
        const std::wstring fileName = FileNameOfUrl(FromUtf8(address));
        if (!IsSafePackageFileName(fileName)) {
            return Unavailable("the address " + address + " names no usable file");
        }
        const std::wstring path = state->GetDownloadsFolder() + fileName;
        const std::int64_t time = state->GetRemoteTime(fileName);
        const auto hash = GetExpectedSha256(fileName);
        installer_log::Write("package", installer_log::LoggableUrl(address) + ": " +
                                            std::to_string(size) + " bytes, time " +
                                            std::to_string(time) + ", SHA-256 " +
                                            (hash ? *hash : std::string("not named")));
        // A file with the right size and time may still hold other bytes; with a hash
        // named, only the hash vouches for it.
        if (IsCompleteFile(path, size, time) &&
            CheckPackageHash(path) != PackageHashResult::Differs) {
            installer_log::Write("package", ToUtf8(path) + ": reused");
            choice.complete.push_back(path);
        } else {
            installer_log::Write("package", ToUtf8(path) + ": to download");
            // Segment files of an earlier run are continued only for the version this probe
            // names, and the workers fetch every range of that version (they do not probe).
            const bool resume = PrepareResume(
                path, {address, size, remote.time, remote.etag, PlannedSegments(size, processors)});
            PlanSegmentsAt(address, path, remote, processors, choice.workers, resume);
        }
    }
    choice.available = true;
    return choice;
}

PackageChoice ChoosePackages(const ConfigResult& config) {
    return ChoosePackages(config, !IsFrameworkPresent(kRequiredFrameworkRelease));
}

void StartChosenPackages(CMsgManager& manager, const PackageChoice& choice,
                         CMsgManager::ProgressHandler progress, CMsgManager::StageHandler stage,
                         CMsgManager::FailureHandler failure, const std::wstring& configUrl) {
    for (const std::wstring& path : choice.complete) {
        manager.QueueInstaller(path);
    }
    if (choice.AllPresent()) {
        manager.Start(std::move(progress), std::move(stage), std::move(failure), configUrl);
        manager.StartInstallers();
        return;
    }
    for (const auto& worker : choice.workers) {
        manager.AddWorker(worker);
    }
    manager.Start(std::move(progress), std::move(stage), std::move(failure), configUrl);
    for (const auto& worker : choice.workers) {
        worker->Start();
    }
}
