#include <gtest/gtest.h>

#include <thread>

#include "DownloadTestSupport.h"
#include "app/InstallPublic.h"
#include "download/DownloadFile.h"

namespace {

using download_testing::SegmentWatch;
using download_testing::Wide;
using testing_support::ReadFile;
using testing_support::TempDir;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

constexpr std::uint32_t kBodySize = 200000;
constexpr std::uint32_t kSegmentSize = 100000;

// One package of two segments of 100000 bytes behind a misbehaving server; the cases
// download one of them.
class FaultFixture : public download_testing::FaultServerTest {
protected:
    FaultFixture() : FaultServerTest(kBodySize, 5) {}

    std::unique_ptr<CDownloadFile> MakeWorker(std::uint32_t start, std::uint32_t length,
                                              SegmentWatch& watch) {
        auto worker =
            std::make_unique<CDownloadFile>(server->Url("/pkg.exe"), Wide(dir / "pkg.exe"));
        worker->SetSegment(start, length, kSegmentSize);
        worker->SetTransferOptions(options);
        watch.Attach(*worker);
        return worker;
    }

    std::string Expected(std::uint32_t start, std::uint32_t length) const {
        return body.substr(start, length);
    }

    // Bytes the worker has stored, through the same call the workflow uses.
    static std::uint32_t Stored(CDownloadFile& worker) {
        double percent = 0, speed = 0;
        std::uint32_t bytes = 0;
        worker.GetProgress(percent, speed, bytes);
        return bytes;
    }
};

struct FaultCase {
    const char* name;
    const char* script;
    std::uint32_t start;
    std::vector<std::string> ranges;     // the GET requests, in order
    std::vector<std::int32_t> failures;  // onFailed codes; none: the segment completes
    std::chrono::milliseconds transferTimeout = 180000ms;
};

// Test names in the listing instead of a byte dump.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class FaultTableTest : public FaultFixture, public testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTableTest, SegmentHoldsOnlyTheRightBytes) {
    const FaultCase& c = GetParam();
    options.transferTimeout = c.transferTimeout;
    Serve(c.script);
    SegmentWatch watch;
    auto worker = MakeWorker(c.start, kSegmentSize, watch);
    const fs::path segment = dir / ("pkg.exe_" + std::to_string(c.start / kSegmentSize));

    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(watch.WaitForEnd(60s));
    std::this_thread::sleep_for(100ms);  // room for a wrong extra attempt to show up
    worker->Stop();

    EXPECT_EQ(server->RequestedRanges(), c.ranges);
    EXPECT_EQ(watch.Failures(), c.failures);
    const std::string stored = ReadFile(segment);
    if (c.failures.empty()) {
        EXPECT_EQ(watch.Finished(), 1);
        EXPECT_TRUE(worker->IsComplete());
        EXPECT_TRUE(stored == Expected(c.start, kSegmentSize)) << "segment bytes differ";
    } else {
        EXPECT_EQ(watch.Finished(), 0);
        EXPECT_FALSE(worker->IsComplete());
        EXPECT_TRUE(stored == Expected(c.start, static_cast<std::uint32_t>(stored.size())))
            << "a partial segment is a prefix of the right bytes";
    }
    EXPECT_LE(stored.size(), kSegmentSize);
}

INSTANTIATE_TEST_SUITE_P(
    Server, FaultTableTest,
    testing::Values(FaultCase{"WellBehavedServer", "{}", kSegmentSize, {"bytes=100000-199999"}, {}},
                    FaultCase{"DroppedConnectionResumesAfterTheStoredBytes",
                              R"({"get": [{"drop_after": 30000}]})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=130000-199999"},
                              {}},
                    FaultCase{"TimeOutsResumeAndNeverCountAsFailures",
                              R"({"get": [{"stall_after": 10000, "stall_seconds": 5},
                              {"stall_after": 10000, "stall_seconds": 5},
                              {"stall_after": 10000, "stall_seconds": 5},
                              {"stall_after": 10000, "stall_seconds": 5}]})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=110000-199999", "bytes=120000-199999",
                               "bytes=130000-199999", "bytes=140000-199999"},
                              {},
                              1500ms},
                    FaultCase{"ThreeFailuresReportTheLastCodeOnce",
                              R"({"get": [{"status": 500}, {"status": 503},
                              {"drop_after": 1000, "stall_seconds": 0}]})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=100000-199999", "bytes=100000-199999"},
                              {CURLE_PARTIAL_FILE}},
                    FaultCase{"WholeFileForALaterRangeIsRefused",
                              R"({"get": [{"full": true}]})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=100000-199999"},
                              {}},
                    FaultCase{"WholeFileForARangeFromByteZeroIsTaken",
                              R"({"get": [{"full": true}]})",
                              0,
                              {"bytes=0-99999"},
                              {}},
                    FaultCase{"ErrorPageIsNeverStored",
                              R"({"get": [{"status": 404}]})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=100000-199999"},
                              {}},
                    FaultCase{"ExtraBytesAreCutAtTheSegmentEnd",
                              R"({"get": [{"extra": 5000}]})",
                              kSegmentSize,
                              {"bytes=100000-199999"},
                              {}},
                    FaultCase{"MissingLengthStillDownloads",
                              R"({"get": [{"no_length": true}]})",
                              kSegmentSize,
                              {"bytes=100000-199999"},
                              {}},
                    FaultCase{"EmptyErrorReplyCountsAsAFailure",
                              R"({"default": {"status": 404, "empty": true}})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=100000-199999", "bytes=100000-199999"},
                              {CURLE_HTTP_RETURNED_ERROR}},
                    FaultCase{"EmptyRangeCountsAsAFailure",
                              R"({"default": {"empty": true}})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=100000-199999", "bytes=100000-199999"},
                              {CURLE_PARTIAL_FILE}},
                    FaultCase{"RangeOfAnotherFileSizeIsRefused",
                              R"({"default": {"total": 300000}})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=100000-199999", "bytes=100000-199999"},
                              {kRemoteFileChanged}},
                    FaultCase{"FileChangedBetweenRangesIsNeverStitched",
                              R"({"get": [{"drop_after": 30000}], "default": {"changed": true}})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=130000-199999", "bytes=130000-199999"},
                              {kRemoteFileChanged}},
                    // A server that ignores If-Range answers the later range with a 206 of the
                    // new file: its ETag gives it away.
                    FaultCase{"ChangedFileIsNeverStitchedWhenIfRangeIsIgnored",
                              R"({"if_range": "ignore", "get": [{"drop_after": 30000}],
                              "default": {"changed": true}})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=130000-199999", "bytes=130000-199999"},
                              {kRemoteFileChanged}},
                    FaultCase{"ChangedFileWithAWeakETagIsNeverStitched",
                              R"({"if_range": "ignore", "etag": "weak",
                              "get": [{"drop_after": 30000}], "default": {"changed": true}})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=130000-199999", "bytes=130000-199999"},
                              {kRemoteFileChanged}},
                    FaultCase{"SameFileWithAWeakETagResumes",
                              R"({"if_range": "ignore", "etag": "weak",
                              "get": [{"drop_after": 30000}]})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=130000-199999"},
                              {}},
                    // Three short answers in a row are tolerated; from the fourth on each
                    // counts as a failed attempt.
                    FaultCase{"DrippingServerEndsInAFailure",
                              R"({"default": {"drip": 10}})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=100010-199999", "bytes=100020-199999",
                               "bytes=100030-199999", "bytes=100040-199999", "bytes=100050-199999"},
                              {kServerAnswersShort}},
                    FaultCase{"AFullAnswerEndsARunOfShortOnes",
                              R"({"get": [{"drip": 10}, {"drip": 10}, {"drip": 10}]})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=100010-199999", "bytes=100020-199999",
                               "bytes=100030-199999"},
                              {}},
                    FaultCase{"RedirectIsFollowedByProbeAndDownload",
                              R"({"head": {"redirect": "/moved.exe"},
                              "default": {"redirect": "/moved.exe"}})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=100000-199999"},
                              {}},
                    FaultCase{"RedirectToPlainHttpIsRefused",
                              R"({"default": {"redirect": "http://127.0.0.1:1/pkg.exe"}})",
                              kSegmentSize,
                              {"bytes=100000-199999", "bytes=100000-199999", "bytes=100000-199999"},
                              {CURLE_UNSUPPORTED_PROTOCOL}},
                    FaultCase{"ChangedWholeFileFromByteZeroIsRefused",
                              R"({"default": {"changed": true}})",
                              0,
                              {"bytes=0-99999", "bytes=0-99999", "bytes=0-99999"},
                              {kRemoteFileChanged}},
                    FaultCase{"UnknownSizeFailsWithoutARequest",
                              R"({"head": {"no_length": true}})",
                              kSegmentSize,
                              {},
                              {CURLE_FAILED_INIT}}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// One segment of 400000 bytes, so that answers of 64 KiB and just below come in a long run.
class ShortAnswerTest : public download_testing::FaultServerTest {
protected:
    ShortAnswerTest() : FaultServerTest(400000, 9) {}
};

TEST_F(ShortAnswerTest, AnAnswerIsShortBelow64KiB) {
    const struct {
        int drip;
        std::size_t requests;
        std::vector<std::int32_t> failures;
    } cases[] = {
        {65535, 6, {kServerAnswersShort}},  // three tolerated, then three failures
        {65536, 7, {}},                     // 6 x 65536 bytes, then the last 6784
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drip);
        Serve(R"({"default": {"drip": )" + std::to_string(c.drip) + "}}");
        SegmentWatch watch;
        CDownloadFile worker(server->Url("/pkg.exe"), Wide(dir / "pkg.exe"));
        worker.SetSegment(0, 400000, 400000);
        worker.SetTransferOptions(options);
        watch.Attach(worker);
        ASSERT_TRUE(worker.Start());
        ASSERT_TRUE(watch.WaitForEnd(60s));
        worker.Stop();
        EXPECT_EQ(server->RequestedRanges().size(), c.requests);
        EXPECT_EQ(watch.Failures(), c.failures);
        const std::string stored = ReadFile(dir / "pkg.exe_0");
        EXPECT_TRUE(stored == body.substr(0, stored.size())) << "stored bytes are a prefix";
        EXPECT_EQ(stored.size() == 400000u, c.failures.empty());
    }
}

TEST_F(FaultFixture, UntrustedCertificateFailsBeforeAnyRequest) {
    TempDir other;
    options.caFile = testing_support::MakeTestCertificates(other.Path()).string();
    Serve("{}");
    SegmentWatch watch;
    auto worker = MakeWorker(0, kSegmentSize, watch);

    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(watch.WaitForEnd(60s));
    worker->Stop();

    EXPECT_EQ(watch.Failures().size(), 1u);
    EXPECT_EQ(watch.Finished(), 0);
    EXPECT_TRUE(server->RequestLog().empty()) << "no request passes an unverified peer";
    EXPECT_EQ(ReadFile(dir / "pkg.exe_0"), "");
}

TEST_F(FaultFixture, StopDuringAStallReturnsPromptlyAndStartResumes) {
    Serve(R"({"get": [{"stall_after": 20000, "stall_seconds": 60}]})");
    SegmentWatch watch;
    auto worker = MakeWorker(kSegmentSize, kSegmentSize, watch);
    ASSERT_TRUE(worker->Start());
    for (int i = 0; i < 1000 && Stored(*worker) < 20000; ++i) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(Stored(*worker), 20000u);
    double percent = 0, speed = 0;
    std::uint32_t bytes = 0;
    worker->GetProgress(percent, speed, bytes);
    EXPECT_DOUBLE_EQ(percent, 10.0) << "the stored share of the whole file, not of the segment";

    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(worker->Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(worker->GetState(), DownloadState::Stopped);
    EXPECT_TRUE(watch.Failures().empty()) << "a stop is not a failure";
    EXPECT_EQ(fs::file_size(dir / "pkg.exe_1"), 20000u);

    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(watch.WaitForEnd(60s));
    worker->Stop();
    EXPECT_EQ(watch.Finished(), 1);
    EXPECT_EQ(server->RequestedRanges(),
              (std::vector<std::string>{"bytes=100000-199999", "bytes=120000-199999"}));
    EXPECT_TRUE(ReadFile(dir / "pkg.exe_1") == Expected(kSegmentSize, kSegmentSize));
}

TEST_F(FaultFixture, StopDuringTheRetryPauseReturnsPromptly) {
    options.retryPause = 3000ms;
    Serve(R"({"default": {"status": 500}})");
    SegmentWatch watch;
    auto worker = MakeWorker(0, kSegmentSize, watch);
    ASSERT_TRUE(worker->Start());
    for (int i = 0; i < 1000 && server->RequestedRanges().empty(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    std::this_thread::sleep_for(200ms);

    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(worker->Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_TRUE(watch.Failures().empty());
    EXPECT_EQ(server->RequestedRanges().size(), 1u);
}

// When each GET of the fault server's log arrived, in seconds.
std::vector<double> GetTimes(const testing_support::HttpsTestServer& server) {
    std::vector<double> times;
    for (const auto& line : server.RequestLog()) {
        if (line.starts_with("GET")) {
            times.push_back(std::stod(line.substr(line.rfind('\t') + 1)));
        }
    }
    return times;
}

struct ComeBackCase {
    const char* name;
    const char* script;
    bool waitsTheServersTime;  // a second or more between the two GETs
};

// A busy server's Retry-After holds the next attempt for that long; any other failure keeps
// the short pause (20 ms here).
TEST_F(FaultFixture, RetryAfterOfABusyServerHoldsTheNextAttempt) {
    const ComeBackCase cases[] = {
        {"503 with Retry-After", R"({"get": [{"status": 503, "retry_after": "1"}]})", true},
        {"429 with Retry-After", R"({"get": [{"status": 429, "retry_after": "1"}]})", true},
        {"503 without", R"({"get": [{"status": 503}]})", false},
        {"500 with Retry-After", R"({"get": [{"status": 500, "retry_after": "1"}]})", false},
        {"503 with a malformed one", R"({"get": [{"status": 503, "retry_after": "x"}]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Serve(c.script);
        SegmentWatch watch;
        auto worker = MakeWorker(kSegmentSize, kSegmentSize, watch);
        ASSERT_TRUE(worker->Start());
        ASSERT_TRUE(watch.WaitForEnd(60s));
        worker->Stop();
        EXPECT_EQ(watch.Finished(), 1);
        const std::vector<double> times = GetTimes(*server);
        ASSERT_EQ(times.size(), 2u);
        if (c.waitsTheServersTime) {
            EXPECT_GE(times[1] - times[0], 0.99);
        } else {
            EXPECT_LT(times[1] - times[0], 0.9);
        }
    }
}

// A segment that gives up on a busy server leaves the rest of the server's time to the
// retry: the next Start waits it out before asking again.
TEST_F(FaultFixture, RetryAfterGivingUpWaitsOutTheServersTime) {
    Serve(R"({"get": [{"status": 503}, {"status": 503},
              {"status": 503, "retry_after": "2"}]})");
    SegmentWatch first;
    auto worker = MakeWorker(kSegmentSize, kSegmentSize, first);
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(first.WaitForEnd(60s));
    EXPECT_EQ(first.Failures().size(), 1u);
    ASSERT_TRUE(worker->Start());
    for (int i = 0; i < 1000 && !worker->IsComplete(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    worker->Stop();
    EXPECT_TRUE(worker->IsComplete());
    const std::vector<double> times = GetTimes(*server);
    ASSERT_EQ(times.size(), 4u);
    EXPECT_LT(times[2] - times[0], 1.0) << "the short pauses before";
    EXPECT_GE(times[3] - times[2], 1.99) << "the retry waited the server's time";
}

// Workers record the remote time while the window and the merge read it.
TEST_F(FaultFixture, RemoteTimeIsReadWhileWorkersProbe) {
    Serve("{}");
    SegmentWatch first, second;
    auto one = MakeWorker(0, kSegmentSize, first);
    auto two = MakeWorker(kSegmentSize, kSegmentSize, second);
    ASSERT_TRUE(one->Start());
    ASSERT_TRUE(two->Start());
    std::int64_t seen = 0;
    while (!(first.Finished() && second.Finished()) && first.Failures().empty() &&
           second.Failures().empty()) {
        seen = std::max(seen, GetInstallPublic()->GetRemoteTime(L"pkg.exe"));
    }
    one->Stop();
    two->Stop();
    EXPECT_EQ(first.Finished() + second.Finished(), 2);
    EXPECT_NE(GetInstallPublic()->GetRemoteTime(L"pkg.exe"), 0);
    EXPECT_GE(GetInstallPublic()->GetRemoteTime(L"pkg.exe"), seen);
}

TEST_F(FaultFixture, SegmentAlreadyOnDiskCompletesWithoutARequest) {
    Serve("{}");
    SegmentWatch watch;
    auto worker = MakeWorker(kSegmentSize, kSegmentSize, watch);
    testing_support::WriteFile(dir / "pkg.exe_1", Expected(kSegmentSize, kSegmentSize));

    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(watch.WaitForEnd(60s));
    worker->Stop();

    EXPECT_EQ(watch.Finished(), 1);
    EXPECT_TRUE(server->RequestedRanges().empty());
    double percent = 0, speed = 5;
    std::uint32_t bytes = 0;
    worker->GetProgress(percent, speed, bytes);
    EXPECT_DOUBLE_EQ(percent, 50.0);
    EXPECT_EQ(speed, 0.0);
    EXPECT_EQ(bytes, kSegmentSize);
    EXPECT_FALSE(worker->Start());
}

}  // namespace
