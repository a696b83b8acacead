#include "workflow/LayoutMaker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/PathHelpers.h"
#include "app/ProgressText.h"
#include "app/TextConversion.h"
#include "download/CombinedProgress.h"
#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"
#include "download/FStream.h"
#include "download/LayoutIni.h"
#include "download/PackageHashCheck.h"
#include "download/PackageLock.h"
#include "download/ResumeJournal.h"
#include "download/TransferErrorText.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptors.h"
#include "platform/FileSha256.h"
#include "platform/SignatureVerifier.h"
#include "workflow/PackageChoice.h"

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

// The workers of the packages to fetch, watched until each is complete or one gives up.
class Downloads {
public:
    void Add(const DownloadWorkerList& more) { workers.insert(workers.end(), more.begin(), more.end()); }

    // Starts every worker and waits; false with the cause when a segment gave up or the run
    // was interrupted.
    bool Run(const LayoutRun& run, std::string& failure) {
        for (const auto& worker : workers) {
            worker->SetCallbacks([](const _tagDownloadInfo&) {},
                                 [this](const std::wstring&) { Changed(); },
                                 [this](const std::int32_t& code) { Failed(code); });
        }
        for (const auto& worker : workers) {
            worker->Start();
        }
        std::unique_lock guard(lock);
        for (;;) {
            if (failedCode != 0) {
                failure = "a download gave up: " + DescribeDownloadFailure(failedCode);
                break;
            }
            if (AllComplete()) {
                break;
            }
            if (run.interrupted && run.interrupted()) {
                failure = "interrupted";
                break;
            }
            changed.wait_for(guard, std::chrono::milliseconds(500));
            if (run.progress && failedCode == 0 && !AllComplete()) {
                const CombinedProgress sum = SumWorkerProgress(workers);
                _tagDownloadInfo record;
                record.percent = sum.percent;
                record.speedText = FormatSpeed(sum.speed);
                record.remainingText = FormatRemaining(sum.remainingSeconds);
                record.phase = kPhaseDownloading;
                guard.unlock();
                run.progress(record);
                guard.lock();
            }
        }
        guard.unlock();
        for (const auto& worker : workers) {
            worker->Stop();
        }
        return failure.empty();
    }

    CFStream::MergeList Segments() const {
        CFStream::MergeList list;
        for (const auto& worker : workers) {
            list.emplace(worker->GetTargetPath(), worker->GetSegmentPath());
        }
        return list;
    }
    bool Empty() const { return workers.empty(); }

private:
    bool AllComplete() const {
        for (const auto& worker : workers) {
            if (!worker->IsComplete()) {
                return false;
            }
        }
        return true;
    }
    void Changed() {
        std::lock_guard guard(lock);
        changed.notify_all();
    }
    void Failed(std::int32_t code) {
        std::lock_guard guard(lock);
        if (failedCode == 0) {
            failedCode = code == 0 ? -1 : code;
        }
        changed.notify_all();
    }

    DownloadWorkerList workers;
    std::mutex lock;
    std::condition_variable changed;
    std::int32_t failedCode = 0;
};

bool Merge(const CFStream::MergeList& list, std::string& failure) {
    CFStream stream;
    std::mutex lock;
    std::condition_variable done;
    bool ended = false;
    CFStream::MergeResult joined;
    if (!stream.StartMerge(list, [&](const CFStream::MergeResult& result) {
            std::lock_guard guard(lock);
            joined = result;
            ended = true;
            done.notify_all();
        })) {
        failure = "the segments could not be joined";
        return false;
    }
    {
        std::unique_lock guard(lock);
        done.wait(guard, [&] { return ended; });
    }
    if (!JoinedEveryPackage(list, joined)) {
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

    GetDownloadTotals().ClearTotals();
    Downloads downloads;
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
        DownloadWorkerList workers;
        PlanSegmentsAt(package.address, target, package.remote, run.processors, workers, resume);
        say("fetch     " + installer_log::LoggableUrl(package.address) + " -> " +
            installer_log::Printable(package.path));
        downloads.Add(workers);
    }
    if (!downloads.Empty()) {
        if (!downloads.Run(run, failure)) {
            return false;
        }
        say("stage     every segment is downloaded; joining them");
        if (!Merge(downloads.Segments(), failure)) {
            return false;
        }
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
