#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "download/DownloadFile.h"
#include "download/StallWatch.h"

namespace {

using download_testing::SegmentWatch;
using download_testing::Wide;
using testing_support::ReadFile;
using namespace std::chrono_literals;

constexpr std::uint32_t kBodySize = 300000;

// A server that stops sending in the middle of a segment and keeps the connection open
// (the script's stall lasts far longer than the stall limit).
class StallTest : public download_testing::FaultServerTest {
protected:
    StallTest() : FaultServerTest(kBodySize, 7) {}
    void SetUp() override { Serve(R"({"get": [{"stall_after": 120000, "stall_seconds": 60}]})"); }
};

}  // namespace

TEST_F(StallTest, ASilentConnectionIsEndedAtTheLimitAndTheSegmentResumesAsATimeOut) {
    options.stallTimeout = 1s;
    CDownloadFile worker(server->Url("/pkg.exe"), Wide(dir / "pkg.exe"));
    worker.SetSegment(0, kBodySize, kBodySize);
    worker.SetTransferOptions(options);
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
    EXPECT_EQ(ReadFile(dir / "pkg.exe_0"), body);
    EXPECT_EQ(server->RequestedRanges(),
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
