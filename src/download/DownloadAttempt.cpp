#include <algorithm>
#include <ctime>

#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "download/RetryPause.h"
#include "download/SegmentLog.h"
#include "download/TransferErrorText.h"
#include "platform/FileDescriptors.h"

// One attempt of a worker: the ranged request, its judgement, and the libcurl steps that
// write and watch it. The worker's life (start, stop, progress) is in DownloadFile.cpp.

CDownloadFile::Ending CDownloadFile::MakeAttempt() {
    const bool fileOpen = OpenSegmentFile();
    storedAtStart = SegmentFileSize();
    if (remoteSize == 0) {
        remote = ProbeRemote(url, options, &cancel);
        remoteSize = remote.size;
    }
    speed = 0.0;
    bytesStored = storedAtStart;
    if (storedAtStart >= segmentLength) {
        segment_log::CompleteOnDisk(segmentFileName);
        return CompleteSegment();
    }

    CURLcode code = CURLE_FAILED_INIT;
    if (remoteSize == 0) {
        segment_log::NotStarted(segmentFileName, "the size of the remote file is unknown");
    } else if (!fileOpen) {
        segment_log::NotStarted(segmentFileName,
                                "the segment file cannot be opened as a regular file");
    } else {
        storedAtStart = SegmentFileSize();
        bytesStored = storedAtStart;
        const std::uint64_t base = static_cast<std::uint64_t>(segmentIndex) * segmentSize;
        const std::uint64_t first = base + storedAtStart;
        const std::uint64_t last = base + segmentLength - 1;
        if (PrepareTransfer(first, last)) {
            const auto started = std::chrono::steady_clock::now();
            code = curl_easy_perform(transfer.get());
            segment_log::Transferred(
                {segmentFileName, first, last, reply.Status(), code, bytesStored - storedAtStart,
                 std::chrono::steady_clock::now() - started, bytesStored >= segmentLength});
        }
    }
    const Ending ending = Evaluate(code);
    std::lock_guard guard(resetLock);
    ReleaseTransfer();
    return ending;
}

bool CDownloadFile::PrepareTransfer(std::uint64_t first, std::uint64_t last) {
    {
        std::lock_guard guard(resetLock);
        transfer.reset(curl_easy_init());
    }
    if (!transfer) {
        return false;
    }
    char range[48];
    std::snprintf(range, sizeof(range), "%lld-%lld", static_cast<long long>(first),
                  static_cast<long long>(last));
    // Every range must be of the version the size came from: a server whose file changed
    // meanwhile answers with the whole new file, or, when it ignores If-Range, with a range
    // of the new one; the reply check refuses both.
    const std::string validator = remote.Validator();
    reply.Expect(first, remoteSize, {remote.etag, remote.lastModified});
    bodyAccepted = false;
    if (!validator.empty()) {
        requestHeaders.reset(curl_slist_append(nullptr, ("If-Range: " + validator).c_str()));
    }

    CURL* handle = transfer.get();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(options.transferTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(options.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, options.dnsCacheSeconds);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kPackageMaxRedirects);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &CDownloadFile::WriteStep);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_RANGE, range);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &CDownloadFile::ProgressStep);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &CDownloadFile::HeaderStep);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    if (requestHeaders) {
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, requestHeaders.get());
    }
    cancel.Attach(handle);
    stall.Restart(options.stallTimeout);
    pacing.Restart();
    return ApplyPeerVerification(handle, options);
}

CDownloadFile::Ending CDownloadFile::Evaluate(CURLcode code) {
    // The usual end of a segment is the write step refusing data past its last byte, so
    // a full segment is complete whatever the code says.
    if (bytesStored >= segmentLength) {
        return CompleteSegment();
    }
    // A transfer ended by Stop is not a failure of the server: no pause, no count.
    if (stopRequested) {
        CloseSegmentFile();
        return Ending::None;
    }
    // A time-out ends one slice of a long segment, a stall a dead connection; the next
    // attempt resumes from the file.
    if (stall.Tripped()) {
        segment_log::Stalled(segmentFileName, stall.Silence(), bytesStored);
        return Ending::None;
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
        return Ending::None;
    }
    // A transfer that ended normally and brought bytes made progress. One that brought
    // none (an error status with an empty body, an empty range) is a failure like any
    // other: retried without end it would keep the offline page from ever coming.
    shortAnswer = false;
    if (code == CURLE_OK) {
        CloseSegmentFile();
        const std::uint32_t got = bytesStored - storedAtStart;
        const std::uint32_t asked = segmentLength - storedAtStart;
        if (got > 0 && (got >= kShortAnswerBytes || got >= asked)) {
            shortAnswers = 0;
            return Ending::None;
        }
        if (got > 0 && ++shortAnswers <= kShortAnswersTolerated) {
            return Ending::None;
        }
        shortAnswer = got > 0;
        code = reply.Status() >= 300 ? CURLE_HTTP_RETURNED_ERROR : CURLE_PARTIAL_FILE;
    }
    ++failures;
    versionChanged = versionChanged || reply.NamesAnotherVersion();
    const std::string reason = FailureReason(code);
    const std::chrono::milliseconds pause = NextPause();
    if (failures < kMaxFailures) {
        segment_log::Retrying(segmentFileName, failures, kMaxFailures, reason, pause);
    }
    // Giving up does not hold the offline page back for a server's long wait: the retry
    // from there waits out the rest (WaitAsServerAsked).
    Pause(failures < kMaxFailures ? pause : std::min(pause, options.retryPause));
    if (stopRequested) {
        CloseSegmentFile();
        return Ending::None;
    }
    if (failures < kMaxFailures) {
        return Ending::None;
    }
    segment_log::GaveUp(segmentFileName, failures, reason);
    CloseSegmentFile();
    failure = MakeDownloadFailure(versionChanged ? kRemoteFileChanged
                                  : shortAnswer  ? kServerAnswersShort
                                                 : static_cast<std::int32_t>(code),
                                  reason);
    stopRequested = true;
    return Ending::Failed;
}

// The last failure's pause; when the server asked for a later return and the worker gives up
// now, a retry (a Start from the offline page) still waits the rest of it first.
std::chrono::milliseconds CDownloadFile::NextPause() {
    const auto asked =
        ParseRetryAfter(reply.RetryAfter(), static_cast<std::int64_t>(std::time(nullptr)));
    const std::chrono::milliseconds pause =
        PauseAfterFailure(options, reply.Status(), asked, RandomUnit());
    comeBackAt = AsksToComeBackLater(reply.Status()) && asked && options.retryAfterCap.count() > 0
                     ? std::chrono::steady_clock::now() + pause
                     : std::chrono::steady_clock::time_point{};
    return pause;
}

void CDownloadFile::WaitAsServerAsked() {
    const auto left = comeBackAt - std::chrono::steady_clock::now();
    comeBackAt = {};
    if (left > std::chrono::milliseconds(0) && !stopRequested) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(left);
        segment_log::Waiting(segmentFileName, wait);
        Pause(wait);
    }
}

std::string CDownloadFile::FailureReason(CURLcode code) const {
    if (reply.Status() >= 300) {
        return "HTTP " + std::to_string(reply.Status()) + " from " + HostOfUrl(url);
    }
    if (reply.NamesAnotherVersion()) {
        return HostOfUrl(url) + " now serves another version of the file than was planned";
    }
    if (shortAnswer) {
        return HostOfUrl(url) + " answered " + std::to_string(shortAnswers) +
               " times in a row with far fewer bytes than asked";
    }
    if (reply.Status() != 0 && !bodyAccepted && code == CURLE_WRITE_ERROR) {
        return "the answer of " + HostOfUrl(url) + " was not the requested bytes";
    }
    return DescribeTransferError(code, url);
}

std::size_t CDownloadFile::HeaderStep(char* data, std::size_t size, std::size_t count,
                                      void* context) {
    auto* self = static_cast<CDownloadFile*>(context);
    self->reply.OnHeaderLine(std::string_view(data, size * count));
    return size * count;
}

// Returning fewer bytes than offered ends the transfer with CURLE_WRITE_ERROR; that is how
// a full segment, a stop and an unwanted answer end it. Only bytes that reached the file
// count as stored, so a refused or short write can never make a segment look complete.
std::size_t CDownloadFile::WriteStep(char* data, std::size_t size, std::size_t count,
                                     void* context) {
    auto* self = static_cast<CDownloadFile*>(context);
    std::unique_lock guard(self->fileLock);
    const std::uint32_t stored = self->bytesStored;
    if (self->stopRequested || stored >= self->segmentLength) {
        return 0;
    }
    if (!self->bodyAccepted) {
        if (!self->reply.BodyIsRequestedBytes()) {
            return 0;
        }
        self->bodyAccepted = true;
    }
    const std::size_t wanted = std::min<std::size_t>(size * count, self->segmentLength - stored);
    if (!self->segmentFile) {
        return 0;
    }
    // Unbuffered: the next attempt measures the file to know where to resume.
    const std::size_t written =
        platform::WriteAllBytes(self->segmentFile.Get(), data, wanted) ? wanted : 0;
    self->bytesStored = stored + static_cast<std::uint32_t>(written);
    if (written == 0 || self->bytesStored == self->segmentLength) {
        return 0;
    }
    guard.unlock();
    // A slow connection's next records queue in the socket meanwhile (see ReceivePacing.h);
    // a stop ends the wait at once.
    const auto pause = self->pacing.AfterBlock(written);
    if (pause.count() > 0) {
        self->Pause(std::chrono::ceil<std::chrono::milliseconds>(pause));
        self->pacing.Resumed();
    }
    return written;
}

int CDownloadFile::ProgressStep(void* context, curl_off_t expected, curl_off_t received, curl_off_t,
                                curl_off_t) {
    auto* self = static_cast<CDownloadFile*>(context);
    if (self->stopRequested) {
        return 1;
    }
    if (self->stall.Stalled(received)) {
        return 1;
    }
    curl_off_t average = 0;
    curl_easy_getinfo(self->transfer.get(), CURLINFO_SPEED_DOWNLOAD_T, &average);
    if (received <= 0) {
        return 0;
    }
    self->speed = static_cast<double>(average);
    const double remote = self->remoteSize;
    // Called for nearly every block: the record keeps its address between calls instead of
    // copying it into a new one each time.
    _tagDownloadInfo& info = self->progressRecord;
    if (info.source.empty()) {
        info.source = self->url;
    }
    info.percent = static_cast<double>(static_cast<std::int64_t>(
        100.0 * (remote - static_cast<double>(expected - received)) / remote));
    info.segmentIndex = self->segmentIndex;
    self->onProgress(info);
    return 0;
}
