#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "download/DownloadFile.h"
#include "download/StallWatch.h"
#include "support/HttpsTestServer.h"

namespace {

using download_testing::PatternBytes;
using download_testing::SegmentWatch;
using download_testing::Wide;
using testing_support::HttpsTestServer;
using testing_support::ReadFile;
using testing_support::TempDir;
using namespace std::chrono_literals;

constexpr std::uint32_t kBodySize = 300000;

// A server that stops sending in the middle of a segment and keeps the connection open
// (the script's stall lasts far longer than the stall limit).
class StallTest : public testing::Test {
protected:
    void SetUp() override {
        download_testing::EnsureCurlReady();
        body_ = PatternBytes(kBodySize, 7);
        testing_support::WriteFile(dir_ / "served.bin", body_);
        server_ = HttpsTestServer::StartFaultServer(
            dir_ / "served.bin", R"({"get": [{"stall_after": 120000, "stall_seconds": 60}]})");
        options_.caFile = server_->CaFile().string();
        options_.retryPause = 20ms;
    }

    TempDir dir_;
    std::string body_;
    std::unique_ptr<HttpsTestServer> server_;
    TransferOptions options_;
};

}  // namespace

TEST_F(StallTest, ASilentConnectionIsEndedAtTheLimitAndTheSegmentResumesAsATimeOut) {
    options_.stallTimeout = 1s;
    CDownloadFile worker(server_->Url("/pkg.exe"), Wide(dir_ / "pkg.exe"));
    worker.SetSegment(0, kBodySize, kBodySize);
    worker.SetTransferOptions(options_);
    SegmentWatch watch;
    watch.Attach(worker);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(worker.Start());
    // Without the stall limit this would take the whole transfer time-out (180 s).
    ASSERT_TRUE(watch.WaitForEnd(30s));
    const auto took = std::chrono::steady_clock::now() - started;
    worker.Stop();

    EXPECT_EQ(watch.Finished(), 1);
    EXPECT_TRUE(watch.Failures().empty()) << "a stall is a time-out, not a failure";
    EXPECT_EQ(ReadFile(dir_ / "pkg.exe_0"), body_);
    EXPECT_EQ(server_->RequestedRanges(),
              (std::vector<std::string>{"bytes=0-299999", "bytes=120000-299999"}));
    // The limit plus a generous allowance for a loaded machine; far below the transfer
    // time-out it replaces.
    EXPECT_LT(took, 15s);
}

TEST(StallWatch, TripsOnlyWhenNoByteArrivedForTheWholeLimit) {
    const auto t0 = StallWatch::Clock::time_point{} + 1h;
    const struct {
        const char* name;
        std::chrono::milliseconds limit;
        std::vector<std::pair<std::chrono::milliseconds, std::int64_t>> steps;  // at, received
        bool tripped;
    } cases[] = {
        {"silent from the start", 1000ms, {{500ms, 0}, {1000ms, 0}}, true},
        {"silent just under the limit", 1000ms, {{999ms, 0}}, false},
        {"slow but steady", 1000ms, {{900ms, 1}, {1800ms, 2}, {2700ms, 3}}, false},
        {"silent after some bytes", 1000ms, {{500ms, 100}, {1400ms, 100}, {1500ms, 100}}, true},
        {"switched off", 0ms, {{3600000ms, 0}}, false},
    };
    for (const auto& c : cases) {
        StallWatch watch;
        watch.Restart(c.limit, t0);
        bool stalled = false;
        for (const auto& [at, received] : c.steps) {
            stalled = watch.Stalled(received, t0 + at);
        }
        EXPECT_EQ(stalled, c.tripped) << c.name;
        EXPECT_EQ(watch.Tripped(), c.tripped) << c.name;
    }
}
