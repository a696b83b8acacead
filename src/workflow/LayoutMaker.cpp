#include "workflow/LayoutMaker.h"

#include <chrono>
#include <vector>

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/PathHelpers.h"
#include "app/ProgressText.h"
#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "download/LayoutIni.h"
#include "download/PackageHashCheck.h"
#include "download/PackageLock.h"
#include "download/ResumeJournal.h"
#include "download/TransferErrorText.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptors.h"
#include "platform/FileSha256.h"
#include "platform/SignatureVerifier.h"
#include "workflow/DownloadRun.h"
#include "workflow/PackageChoice.h"
#include "workflow/PackageFinishing.h"

namespace {

struct Package {
    std::string address;
    RemoteFileInfo remote;
    std::wstring fileName;
    std::string path;  // in the layout folder
    std::string sha256;
};

// The size, the configuration's hash and the signature of the file at `path`, read through
// one descriptor; "" when it is the package, else why not. `sha256` gets its hash.
std::string Verify(const std::string& path, const Package& package, std::string& sha256) {
    const platform::UniqueFd fd = platform::OpenRegularFileForReading(path);
    std::uint64_t size = 0, device = 0, inode = 0;
    if (!fd || !platform::RegularFileOf(fd.Get(), size, device, inode)) {
        return "it is not a regular file";
    }
    if (size != package.remote.size) {
        return "it holds " + std::to_string(size) + " bytes, the server announced " +
               std::to_string(package.remote.size);
    }
    sha256 = platform::DescriptorSha256(fd.Get()).value_or("");
    if (sha256.empty()) {
        return "it cannot be read";
    }
    if (const auto& expected = package.remote.sha256; expected && *expected != sha256) {
        return "its SHA-256 " + sha256 + " differs from the configuration's " + *expected;
    }
    const auto signature = platform::VerifyPackageDescriptor(fd.Get(), platform::DefaultTrustFolder());
    if (signature != platform::SignatureStatus::Valid) {
        return std::string("its signature: ") + platform::DescribeSignatureStatus(signature);
    }
    return {};
}

// Starts every worker of the plan and waits until each is complete, then joins them; false
// with the cause when a segment gave up, the run was interrupted or a package could not be
// joined. The layout checks every joined file itself.
bool Download(const LayoutRun& layout, const DownloadPlan& plan, std::string& failure) {
    DownloadRun run;
    run.Add(plan);
    run.StartWorkers();
    const auto progress = [&layout](const CombinedProgress& sum) {
        if (layout.progress) {
            _tagDownloadInfo record;
            record.percent = sum.percent;
            record.speedText = FormatSpeed(sum.speed);
            record.remainingText = FormatRemaining(sum.remainingSeconds);
            record.phase = kPhaseDownloading;
            layout.progress(record);
        }
    };
    const DownloadRun::End end = run.Wait(std::chrono::milliseconds(500), progress, layout.interrupted);
    run.StopWorkers();
    if (end == DownloadRun::End::Failed) {
        failure = "a download gave up: " + DescribeDownloadFailure(run.FirstFailure().code);
        return false;
    }
    if (end == DownloadRun::End::Interrupted) {
        failure = "interrupted";
        return false;
    }
    if (layout.line) {
        layout.line("stage     every segment is downloaded; joining them");
    }
    const auto segments = run.TakeJoinList();
    PackageFinishing finishing;
    if (!segments || finishing.Finish(*segments).refusal.code != 0) {
        failure = "a package could not be joined (is the layout folder full?)";
        return false;
    }
    return true;
}

}  // namespace

bool MakeLayout(const LayoutRun& run, const ConfigResult& config, std::string& failure) {
    const auto say = [&](const std::string& text) {
        if (run.line) {
            run.line(text);
        }
    };
    if (config.empty()) {
        failure = "the remote configuration names no package";
        return false;
    }
    std::string folder = run.folder;
    if (!folder.ends_with('/')) {
        folder += '/';
    }
    if (folder.front() != '/' || !CreateDirectories(FromUtf8(folder))) {
        failure = "the layout folder " + installer_log::Printable(folder) + " cannot be made";
        return false;
    }

    std::vector<Package> packages;
    std::vector<std::wstring> paths;
    for (const auto& [address, remote] : config) {
        const std::wstring fileName = FileNameOfUrl(FromUtf8(address));
        if (remote.size == 0) {
            failure = "the size of " + installer_log::LoggableUrl(address) + " is unknown" +
                      (remote.failure.empty() ? "" : " (" + remote.failure + ")");
            return false;
        }
        if (!IsSafePackageFileName(fileName) || !IsPlainLayoutFileName(ToUtf8(fileName)) ||
            ToUtf8(fileName) == kLayoutIniName) {
            failure = "the address " + installer_log::LoggableUrl(address) + " names no usable file";
            return false;
        }
        packages.push_back({address, remote, fileName, folder + ToUtf8(fileName), {}});
        paths.push_back(FromUtf8(packages.back().path));
    }
    // Two runs filling one folder would write into each other's segment files.
    PackageLocks locks;
    if (std::string why; !locks.Acquire(paths, why)) {
        failure = why;
        return false;
    }

    DownloadPlan plan{.options = run.options, .workers = {}, .totals = {}};
    for (Package& package : packages) {
        const std::string why = Verify(package.path, package, package.sha256);
        if (why.empty()) {
            say("present   " + installer_log::Printable(package.path) + " (verified, not downloaded)");
            continue;
        }
        if (IsFile(FromUtf8(package.path))) {
            installer_log::Write("layout", installer_log::Printable(package.path) +
                                               ": fetched again: " + why);
            RemoveFile(FromUtf8(package.path));
        }
        const std::wstring target = FromUtf8(package.path);
        const bool resume = PrepareResume(
            target, {package.address, package.remote.size, package.remote.time,
                     package.remote.etag, PlannedSegments(package.remote.size, run.processors)});
        PlanSegmentsAt(package.address, target, package.remote, run.processors, plan, resume);
        say("fetch     " + installer_log::LoggableUrl(package.address) + " -> " +
            installer_log::Printable(package.path));
    }
    if (!plan.workers.empty() && !Download(run, plan, failure)) {
        return false;
    }
    LayoutIndex index;
    index.configAddress = run.configUrl;
    for (Package& package : packages) {
        if (package.sha256.empty()) {
            DiscardResume(FromUtf8(package.path));
            StampRemoteTime(FromUtf8(package.path), package.remote.time);
            const std::string why = Verify(package.path, package, package.sha256);
            if (!why.empty()) {
                DiscardRefusedPackage(FromUtf8(package.path));
                failure = installer_log::Printable(ToUtf8(package.fileName)) +
                          " is refused: " + why;
                return false;
            }
            say("verified  " + installer_log::Printable(package.path));
        }
        index.packages.push_back({ToUtf8(package.fileName), package.address, package.remote.size,
                                  package.sha256, package.remote.time});
    }
    if (!platform::WriteFileAtomically(folder + kLayoutIniName, FormatLayoutIni(index))) {
        failure = "layout.ini cannot be written in " + installer_log::Printable(folder);
        return false;
    }
    installer_log::Write("layout", "written: " + folder + kLayoutIniName);
    say("layout    " + installer_log::Printable(folder + kLayoutIniName) + " (" +
        std::to_string(index.packages.size()) + " packages)");
    return true;
}
