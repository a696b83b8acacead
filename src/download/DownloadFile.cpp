#include "download/DownloadFile.h"

#include <algorithm>
#include <limits>

#include "app/FileHelpers.h"
#include "app/TextConversion.h"
#include "platform/FileDescriptors.h"
#include "platform/FileStatus.h"

CDownloadFile::CDownloadFile(std::string url, std::wstring targetPath, TransferOptions options)
    : targetPath(std::move(targetPath)), url(std::move(url)), options(std::move(options)) {}

CDownloadFile::~CDownloadFile() {
    if (!worker.joinable()) {
        return;
    }
    if (worker.get_id() == std::this_thread::get_id()) {
        // The last owner let go inside a callback of this very worker: the thread is about
        // to end on its own and cannot join itself.
        worker.detach();
        return;
    }
    Stop();
}

void CDownloadFile::SetSegment(std::uint32_t start, std::uint32_t length, std::uint32_t nominalSize,
                               bool continueSegmentFile) {
    segmentStart = start;
    segmentIndex = nominalSize ? static_cast<std::int32_t>(start / nominalSize) : 0;
    segmentPath = targetPath + L"_" + std::to_wstring(segmentIndex);
    segmentFileName = ToUtf8(segmentPath);
    if (!continueSegmentFile) {
        RemoveFile(segmentPath);
    }
    segmentLength = length;
    segmentSize = nominalSize;
}

void CDownloadFile::SetCallbacks(ProgressCallback progress, FinishedCallback finished,
                                 FailedCallback failed) {
    onProgress = std::move(progress);
    onFinished = std::move(finished);
    onFailed = std::move(failed);
}

void CDownloadFile::SetTransferOptions(const TransferOptions& value) {
    options = value;
}

void CDownloadFile::SetRemoteFile(const RemoteFileInfo& value) {
    remote = value;
    remoteSize = value.size;
}

bool CDownloadFile::Start() {
    if (state == DownloadState::Complete) {
        return false;
    }
    if (worker.joinable()) {
        worker.join();
    }
    state = DownloadState::Running;
    stopRequested = false;
    failures = 0;
    versionChanged = false;
    shortAnswers = 0;
    cancel.Rearm();
    // The thread waits for the lock until `worker` is set: its end report may destroy this
    // object, and the destructor looks at `worker`.
    std::lock_guard guard(pauseLock);
    worker = std::thread(&CDownloadFile::Run, this);
    return true;
}

bool CDownloadFile::Stop() {
    if (!worker.joinable()) {
        return false;
    }
    DownloadState running = DownloadState::Running;
    state.compare_exchange_strong(running, DownloadState::Stopped);
    RequestStop();
    worker.join();
    std::lock_guard guard(resetLock);
    ReleaseTransfer();
    stopRequested = true;
    CloseSegmentFile();
    return true;
}

void CDownloadFile::RequestStop() {
    {
        std::lock_guard guard(pauseLock);
        stopRequested = true;
    }
    pauseWake.notify_all();
    cancel.Cancel();
}

void CDownloadFile::Pause(std::chrono::milliseconds pause) {
    std::unique_lock guard(pauseLock);
    pauseWake.wait_for(guard, pause, [this] { return stopRequested.load(); });
}

void CDownloadFile::GetProgress(double& percent, double& speedOut, std::uint32_t& bytes) {
    const std::uint32_t remote = remoteSize;
    if (state == DownloadState::Complete) {
        if (remote > 0) {
            percent = static_cast<double>(segmentLength) / remote * 100.0;
            lastPercent = percent;
        } else {
            percent = lastPercent;
        }
        speedOut = 0.0;
        bytes = segmentLength;
        return;
    }
    const std::uint32_t stored = bytesStored;
    if (stored != 0 && segmentLength != 0 && remote != 0) {
        percent = static_cast<double>(stored) * 100.0 / remote;
        lastPercent = percent;
        speedOut = speed;
        bytes = stored;
    } else {
        percent = lastPercent;
    }
}

void CDownloadFile::Run() {
    { std::lock_guard started(pauseLock); }
    WaitAsServerAsked();
    Ending ending = Ending::None;
    while (!stopRequested && ending == Ending::None) {
        if (state == DownloadState::Running) {
            ending = MakeAttempt();
        }
        if (!stopRequested && ending == Ending::None) {
            Pause(options.loopPause);
        }
    }
    // The report may drop the last owner and free this worker: it runs on copies, and
    // nothing of the object is touched after it.
    if (ending == Ending::Finished) {
        const FinishedCallback report = onFinished;
        const std::wstring path = targetPath;
        report(path);
    } else if (ending == Ending::Failed) {
        const FailedCallback report = onFailed;
        const std::int32_t code = failure.code;
        report(code);
    }
}

// Measured through the open segment file, else by its name without following a link: a
// link to a file of the right length put in the segment's place counts as nothing (and the
// segment file is never opened through it).
std::uint32_t CDownloadFile::SegmentFileSize() {
    const auto clamp = [](std::uint64_t size) {
        return static_cast<std::uint32_t>(
            std::min<std::uint64_t>(size, std::numeric_limits<std::uint32_t>::max()));
    };
    {
        std::lock_guard guard(fileLock);
        if (segmentFile) {
            std::uint64_t size = 0, device = 0, inode = 0;
            return platform::RegularFileOf(segmentFile.Get(), size, device, inode) ? clamp(size)
                                                                                  : 0;
        }
    }
    const platform::FileStatus status = platform::StatWithoutFollowing(segmentFileName);
    return status.regular ? clamp(status.size) : 0;
}

bool CDownloadFile::OpenSegmentFile() {
    std::lock_guard guard(fileLock);
    if (!segmentFile) {
        segmentFile = platform::OpenFileForAppending(segmentFileName);
    }
    return segmentFile.Valid();
}

CDownloadFile::Ending CDownloadFile::CompleteSegment() {
    bytesStored = segmentLength;
    state = DownloadState::Complete;
    stopRequested = true;
    {
        std::lock_guard guard(resetLock);
        ReleaseTransfer();
    }
    CloseSegmentFile();
    return Ending::Finished;
}

void CDownloadFile::ReleaseTransfer() {
    transfer.reset();
    requestHeaders.reset();
}

void CDownloadFile::CloseSegmentFile() {
    std::lock_guard guard(fileLock);
    segmentFile.Reset();
}
