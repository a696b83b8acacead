#include "workflow/PackageChoice.h"

#include <algorithm>
#include <optional>

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/PathHelpers.h"
#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "download/PackageHashCheck.h"
#include "download/PackageLock.h"
#include "download/ResumeJournal.h"
#include "installers/FrameworkCheck.h"
#include "workflow/LocalPackages.h"

namespace {

PackageChoice Unavailable(std::string reason) {
    installer_log::Write("package", reason);
    PackageChoice choice;
    choice.reason = std::move(reason);
    return choice;
}

// A package's address and the file name it is saved under in Downloads.
struct SavedName {
    std::string address;
    std::wstring fileName;
};

// Whether `name` is a file the download of package `owner` writes beside it: a segment file
// (owner + "_" + index), the resume journal (owner + ".resume") or its lock (owner + ".lock").
bool IsFileOfPackage(std::wstring_view name, std::wstring_view owner) {
    if (!name.starts_with(owner)) {
        return false;
    }
    const std::wstring_view rest = name.substr(owner.size());
    if (rest == L".resume" || rest == L".lock") {
        return true;
    }
    return rest.size() > 1 && rest.front() == L'_' &&
           rest.find_first_not_of(L"0123456789", 1) == std::wstring_view::npos;
}

// Two packages whose files would be one file of the Downloads folder (one name, or one's name
// that of the other's segment file or journal) would write into each other: the cause in one
// line, or "" when every package has files of its own.
std::string FileNameClash(const std::vector<SavedName>& chosen) {
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        for (std::size_t j = 0; j < chosen.size(); ++j) {
            const SavedName& a = chosen[i];
            const SavedName& b = chosen[j];
            if (i == j) {
                continue;
            }
            const std::string shownA = installer_log::LoggableUrl(a.address);
            const std::string shownB = installer_log::LoggableUrl(b.address);
            if (i < j && a.fileName == b.fileName) {
                return shownA + " and " + shownB + " are both saved as " +
                       installer_log::Printable(ToUtf8(a.fileName));
            }
            if (IsFileOfPackage(a.fileName, b.fileName)) {
                return "the file of " + shownA + ", " +
                       installer_log::Printable(ToUtf8(a.fileName)) +
                       ", is one the download of " + shownB + " writes";
            }
        }
    }
    return {};
}

}  // namespace

bool IsSafePackageFileName(std::wstring_view fileName) {
    return !fileName.empty() && fileName != L"." && fileName != L".." &&
           fileName.find_first_of(std::wstring_view(L"/\\:\0", 4)) == std::wstring_view::npos;
}

PackageChoice ChoosePackages(const ConfigResult& fetched, bool frameworkNeeded, int processors,
                             const TransferOptions& options) {
    const LocalPackages local(fetched, options);
    const ConfigResult& config = local.Config();
    if (config.empty()) {
        return Unavailable(local.NoConfigReason().empty()
                               ? "the remote configuration names no package"
                               : local.NoConfigReason());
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

    // Every package is looked up before anything is written or locked: a plan dropped for
    // a later package leaves no journal, segment file or lock of an earlier one behind.
    std::vector<PackageSpec> packages;
    for (const std::wstring& name : wanted) {
        const std::string fragment = ToUtf8(name);
        const auto entry = std::find_if(config.begin(), config.end(), [&](const auto& item) {
            return item.first.find(fragment) != std::string::npos;
        });
        if (entry == config.end()) {
            return Unavailable("the remote configuration has no address for " +
                               installer_log::Printable(fragment));
        }
        std::string address = entry->first;
        RemoteFileInfo remote = entry->second;
        local.PreferLayoutAddress(FileNameOfUrl(FromUtf8(address)), address, remote);
        // Addresses may carry credentials or tokens: they are named in their loggable form.
        if (remote.size == 0) {
            return Unavailable("the size of " + installer_log::LoggableUrl(address) +
                               " is unknown" +
                               (remote.failure.empty() ? "" : " (" + remote.failure + ")"));
        }
        const std::wstring fileName = FileNameOfUrl(FromUtf8(address));
        if (!IsSafePackageFileName(fileName)) {
            return Unavailable("the address " + installer_log::LoggableUrl(address) +
                               " names no usable file");
        }
        packages.push_back({address, fileName, state->GetDownloadsFolder() + fileName, remote,
                            state->GetInstallerClass(fileName)});
    }

    std::vector<SavedName> names;
    for (const PackageSpec& package : packages) {
        names.push_back({package.address, package.fileName});
    }
    if (const std::string clash = FileNameClash(names); !clash.empty()) {
        return Unavailable("the remote configuration is unusable: " + clash);
    }

    std::vector<std::wstring> paths;
    for (const PackageSpec& package : packages) {
        paths.push_back(package.path);
    }
    auto locks = std::make_shared<PackageLocks>();
    if (std::string why; !locks->Acquire(paths, why)) {
        return Unavailable(why);
    }

    // Packages found here are verified before anything is planned: without the
    // configuration server, one the layout cannot give ends the choice with its cause.
    std::vector<bool> found;
    for (PackageSpec& package : packages) {
        std::string refusal;
        found.push_back(local.Find(package, refusal));
        if (!found.back() && local.OnlyFromLayout()) {
            PackageChoice refused = Unavailable(
                installer_log::Printable(ToUtf8(package.fileName)) + " cannot be installed from " +
                local.LayoutName() + " (" + refusal +
                ") and the configuration server cannot be reached to download it");
            refused.layoutRefused = true;
            return refused;
        }
    }

    PackageChoice choice;
    choice.locks = std::move(locks);
    DownloadPlan plan{.options = options, .workers = {}, .totals = {}};
    for (std::size_t i = 0; i < packages.size(); ++i) {
        const PackageSpec& package = packages[i];
        const std::string& address = package.address;
        const RemoteFileInfo& remote = package.remote;
        const std::wstring& path = package.path;
        const std::uint32_t size = remote.size;
        installer_log::Write("package", installer_log::LoggableUrl(address) + ": " +
                                            std::to_string(size) + " bytes, time " +
                                            std::to_string(remote.time) + ", SHA-256 " +
                                            remote.sha256.value_or("not named"));
        if (found[i]) {
            choice.complete.push_back(package);
        } else {
            installer_log::Write("package", ToUtf8(path) + ": to download");
            // Segment files of an earlier run are continued only for the version this probe
            // names, and the workers fetch every range of that version (they do not probe).
            const bool resume = PrepareResume(
                path, {address, size, remote.time, remote.etag, PlannedSegments(size, processors)});
            PlanSegmentsAt(address, path, remote, processors, plan, resume);
            choice.toDownload.push_back(package);
        }
    }
    choice.workers = std::move(plan.workers);
    choice.totals = plan.totals;
    choice.available = true;
    return choice;
}

PackageChoice ChoosePackages(const ConfigResult& config) {
    return ChoosePackages(config, !IsFrameworkPresent(kRequiredFrameworkRelease), 0,
                          GetTransferOptions());
}

void StartChosenPackages(CMsgManager& manager, const PackageChoice& choice,
                         CMsgManager::ProgressHandler progress, CMsgManager::StageHandler stage,
                         CMsgManager::FailureHandler failure, const std::wstring& configUrl) {
    manager.HoldPackageLocks(choice.locks);
    for (const PackageSpec& package : choice.toDownload) {
        manager.ExpectPackage(package);
    }
    for (const PackageSpec& package : choice.complete) {
        manager.QueueInstaller(package);
    }
    if (choice.AllPresent()) {
        manager.Start(std::move(progress), std::move(stage), std::move(failure), configUrl);
        manager.StartInstallers();
        return;
    }
    for (const auto& worker : choice.workers) {
        manager.AddWorker(worker);
    }
    manager.SetDownloadTotals(choice.totals);
    manager.Start(std::move(progress), std::move(stage), std::move(failure), configUrl);
    for (const auto& worker : choice.workers) {
        worker->Start();
    }
}
