#include <gtest/gtest.h>

#include <vector>

#include "DownloadTestSupport.h"
#include "download/CombinedProgress.h"
#include "support/HttpsTestServer.h"

namespace {

using download_testing::PatternBytes;
using download_testing::SegmentWatch;
using download_testing::Wide;
using testing_support::HttpsTestServer;
using testing_support::TempDir;
using namespace std::chrono_literals;

struct CombineCase {
    const char* name;
    std::vector<WorkerProgress> readings;
    std::uint32_t totalBytes;
    float packageWeight;
    CombinedProgress expected;
};

void PrintTo(const CombineCase& c, std::ostream* out) {
    *out << c.name;
}

class CombineProgressTest : public testing::TestWithParam<CombineCase> {};

TEST_P(CombineProgressTest, SumsAsTheInstallerShowsIt) {
    const CombineCase& c = GetParam();
    const CombinedProgress sum = CombineProgress(c.readings, c.totalBytes, c.packageWeight);
    EXPECT_DOUBLE_EQ(sum.percent, c.expected.percent);
    EXPECT_DOUBLE_EQ(sum.speed, c.expected.speed);
    EXPECT_EQ(sum.stored, c.expected.stored);
    EXPECT_DOUBLE_EQ(sum.remainingSeconds, c.expected.remainingSeconds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CombineProgressTest,
    testing::Values(
        CombineCase{"NoWorkers", {}, 1000, 1.0f, {0.0, 0.0, 0, 0.0}},
        CombineCase{"TwoSegmentsOfOnePackage",
                    {{25.0, 100.0, 250}, {10.0, 50.0, 100}},
                    1000,
                    1.0f,
                    {35.0, 150.0, 350, 650.0 / 150.0}},
        CombineCase{"TwoPackagesWeighHalfEach",
                    {{50.0, 200.0, 500}, {100.0, 0.0, 1000}},
                    2000,
                    0.5f,
                    {75.0, 200.0, 1500, 2.5}},
        CombineCase{
            "NoSpeedIsNoRemainingTime", {{40.0, 0.0, 400}}, 1000, 1.0f, {40.0, 0.0, 400, 0.0}},
        CombineCase{"MoreStoredThanTheTotalsDoesNotWrap",
                    {{100.0, 10.0, 1200}},
                    1000,
                    1.0f,
                    {100.0, 10.0, 1200, 0.0}}),
    [](const testing::TestParamInfo<CombineCase>& info) { return info.param.name; });

// Real workers against the process totals: one package of two segments, the second already
// on disk and complete, the first not started; a second package planned but not begun.
TEST(SumWorkerProgressTest, ReadsEachWorkerAndWeighsItByTheTotals) {
    download_testing::EnsureCurlReady();
    TempDir dir;
    constexpr std::uint32_t kSize = 200000, kSegment = 100000;
    const std::string body = PatternBytes(kSize, 7);
    testing_support::WriteFile(dir / "served.bin", body);
    const auto certificates = dir / "tls";
    testing_support::MakeTestCertificates(certificates);
    auto server = HttpsTestServer::StartFaultServer(dir / "served.bin", "{}", certificates);
    TransferOptions options;
    options.caFile = (certificates / "ca.pem").string();

    DownloadTotals totals;
    totals.AddPackage(kSize);
    totals.AddPackage(50000);
    DownloadWorkerList workers;
    SegmentWatch watch;
    for (std::uint32_t start : {0u, kSegment}) {
        auto worker =
            std::make_shared<CDownloadFile>(server->Url("/pkg.exe"), Wide(dir / "pkg.exe"));
        worker->SetSegment(start, kSegment, kSegment);
        worker->SetTransferOptions(options);
        workers.push_back(worker);
    }
    watch.Attach(*workers[1]);
    testing_support::WriteFile(dir / "pkg.exe_1", body.substr(kSegment));
    ASSERT_TRUE(workers[1]->Start());
    ASSERT_TRUE(watch.WaitForEnd(60s));
    workers[1]->Stop();

    const CombinedProgress sum = SumWorkerProgress(workers, totals);
    EXPECT_DOUBLE_EQ(sum.percent, 25.0);
    EXPECT_EQ(sum.stored, kSegment);
    EXPECT_EQ(sum.speed, 0.0);
    EXPECT_EQ(sum.remainingSeconds, 0.0);
}

}  // namespace
