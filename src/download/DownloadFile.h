#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "download/DownloadFailure.h"
#include "download/DownloadFailureCodes.h"
#include "download/DownloadInfo.h"
#include "download/RangeReply.h"
#include "download/ReceivePacing.h"
#include "download/RemoteProbe.h"
#include "download/StallWatch.h"
#include "download/TransferCancel.h"
#include "download/TransferOptions.h"
#include "platform/UniqueFd.h"

enum class DownloadState : std::int32_t {
    Idle = 0,      // constructed
    Running = 1,   // Start was called (also after giving up: the thread has ended)
    Complete = 2,  // every byte of the segment is in the segment file; final
    Stopped = 3,   // Stop was called
};

// One segment of one package: fetches the bytes [segmentStart, segmentStart + segmentLength)
// of the remote file on its own thread into its own segment file, "<targetPath>_<index>",
// in ranged requests of at most one transfer time-out each, resuming after the bytes the
// file already holds. Reports through three callbacks on its thread; the report of the end
// (finished or failed) is the last thing the thread does, so its callback may let go of
// the last owner of the worker.
class CDownloadFile {
public:
    using ProgressCallback = std::function<void(const _tagDownloadInfo&)>;
    using FinishedCallback = std::function<void(const std::wstring&)>;
    using FailedCallback = std::function<void(const std::int32_t&)>;

    // Failed attempts after which the worker gives up. Time-outs are not counted; an
    // attempt that stores no byte counts, whatever the server answered.
    static constexpr int kMaxFailures = 3;
    // An answer that ends normally with fewer bytes than this, when more were asked, is
    // short. A few in a row are tolerated (a server may cut its ranges); beyond that each
    // one counts as a failed attempt, so a server that drips a few bytes per request ends
    // in a failure after the usual pauses instead of hundreds of requests.
    static constexpr std::uint32_t kShortAnswerBytes = 64 * 1024;
    static constexpr int kShortAnswersTolerated = 3;
    static constexpr const char* kUserAgent = "VELTRANO-CX-1.5-DOWNLOADER-USING-RANGE4";

    CDownloadFile(std::string url, std::wstring targetPath, TransferOptions options = {});
    // Stops a worker whose thread was started; owners normally stop it first. Inside the
    // worker's own end report it leaves the ending thread alone.
    ~CDownloadFile();
    CDownloadFile(const CDownloadFile&) = delete;
    CDownloadFile& operator=(const CDownloadFile&) = delete;

    // Before Start, once. Deletes a segment file left by an earlier run, unless
    // `continueSegmentFile` (the resume journal vouched for it: see PrepareResume).
    void SetSegment(std::uint32_t start, std::uint32_t length, std::uint32_t segmentSize,
                    bool continueSegmentFile = false);
    // Before Start; all three must be set (calling an empty one throws).
    void SetCallbacks(ProgressCallback progress, FinishedCallback finished, FailedCallback failed);
    // Before Start; replaces the options the worker was made with.
    void SetTransferOptions(const TransferOptions& options);
    // Before Start, optional: the remote file as the plan probed it. Without it the worker
    // probes on its first attempt. Every range must come from this size and version.
    void SetRemoteFile(const RemoteFileInfo& remote);

    // False for a complete worker. Otherwise joins an ended thread and starts a new one,
    // with a fresh failure count; the next attempt continues after the stored bytes.
    // Call only when the worker's thread is not running (never started, stopped, gave up).
    bool Start();
    // False when no thread was started since the last join. Otherwise ends the running
    // transfer at once, joins the thread and closes the segment file. A worker that
    // completed meanwhile stays Complete.
    bool Stop();

    // percent: the stored bytes as a share of the whole remote file (0-100); speed in
    // bytes per second; bytes stored. With nothing stored yet, percent is the previous
    // one and speed and bytes keep the caller's values. Any thread; one caller at a time.
    void GetProgress(double& percent, double& speed, std::uint32_t& bytes);
    bool IsComplete() const { return state == DownloadState::Complete; }
    // What the worker gave up with: the failed callback's code, its kind and the reason of
    // the last attempt. Read it inside the failed callback, on the worker's thread.
    const DownloadFailure& Failure() const { return failure; }
    DownloadState GetState() const { return state; }
    const std::wstring& GetSegmentPath() const { return segmentPath; }
    const std::wstring& GetTargetPath() const { return targetPath; }

private:
    enum class Ending { None, Finished, Failed };
    struct CurlFree {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    struct HeaderListFree {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };

    void Run();
    Ending MakeAttempt();
    Ending Evaluate(CURLcode code);
    Ending CompleteSegment();
    // A counted failure, as a user can read it.
    std::string FailureReason(CURLcode code) const;
    bool PrepareTransfer(std::uint64_t first, std::uint64_t last);
    void ReleaseTransfer();
    bool OpenSegmentFile();
    void CloseSegmentFile();
    std::uint32_t SegmentFileSize();
    void RequestStop();
    // Sleeps up to `pause`; a stop request ends it early.
    void Pause(std::chrono::milliseconds pause);
    // The pause after the failure just counted (see RetryPause.h).
    std::chrono::milliseconds NextPause();
    // Before the first attempt of a Start: the rest of a wait the server asked for.
    void WaitAsServerAsked();

    static std::size_t WriteStep(char* data, std::size_t size, std::size_t count, void* self);
    static int ProgressStep(void* self, curl_off_t expected, curl_off_t received, curl_off_t,
                            curl_off_t);
    static std::size_t HeaderStep(char* data, std::size_t size, std::size_t count, void* self);

    std::thread worker;
    std::atomic<bool> stopRequested{false};
    ProgressCallback onProgress;
    FinishedCallback onFinished;
    FailedCallback onFailed;
    platform::UniqueFd segmentFile;  // under fileLock
    std::mutex fileLock;
    std::uint32_t storedAtStart = 0;
    // The running transfer and its extra request headers, released together in
    // ReleaseTransfer (under resetLock).
    std::unique_ptr<CURL, CurlFree> transfer;
    std::unique_ptr<curl_slist, HeaderListFree> requestHeaders;
    std::uint32_t segmentStart = 0;
    int failures = 0;
    bool versionChanged = false;  // an answer of this run was of another version
    int shortAnswers = 0;         // short answers in a row (see kShortAnswerBytes)
    bool shortAnswer = false;     // the attempt being judged ended short
    DownloadFailure failure;
    // When the server's Retry-After ends; kept across Stop and Start (the worker thread's,
    // or read by Start while it is not running).
    std::chrono::steady_clock::time_point comeBackAt{};
    std::atomic<DownloadState> state{DownloadState::Idle};
    std::atomic<std::uint32_t> remoteSize{0};
    RemoteFileInfo remote;  // the worker thread's, or set before Start
    std::mutex resetLock;
    std::wstring targetPath;
    std::wstring segmentPath;
    std::string segmentFileName;  // segmentPath in UTF-8, for the file calls
    std::string url;
    std::int32_t segmentIndex = 0;
    std::uint32_t segmentLength = 0;
    std::atomic<std::uint32_t> bytesStored{0};
    std::atomic<double> speed{0.0};
    std::uint32_t segmentSize = 0;
    double lastPercent = 0.0;

    TransferOptions options;
    TransferCancel cancel;
    RangeReply reply;
    StallWatch stall;                 // the worker thread's
    _tagDownloadInfo progressRecord;  // the worker thread's: what onProgress is handed
    ReceivePacing pacing;             // the worker thread's
    bool bodyAccepted = false;        // the current answer was checked and holds the wanted bytes
    std::mutex pauseLock;
    std::condition_variable pauseWake;
};
