#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "app/TextConversion.h"
#include "download/DownloadTotals.h"
#include "download/SegmentPlan.h"
#include "support/TestSupport.h"

namespace {

using download_testing::Wide;
using testing_support::ScopedEnv;
using testing_support::TempDir;

constexpr std::uint32_t kMiB = 1048576;

struct PlanCase {
    const char* name;
    std::uint32_t size;
    int processors;
    std::vector<SegmentRange> expected;
};

// Test names in the listing instead of a byte dump.
void PrintTo(const PlanCase& c, std::ostream* out) {
    *out << c.name;
}

class PlannedSegmentsTest : public testing::TestWithParam<PlanCase> {};

TEST_P(PlannedSegmentsTest, SplitsAsTheRuleSays) {
    const PlanCase& c = GetParam();
    EXPECT_EQ(PlannedSegments(c.size, c.processors), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, PlannedSegmentsTest,
    testing::Values(
        PlanCase{"Exactly100MiBIsOneSegment", 100 * kMiB, 4, {{0, 100 * kMiB}}},
        PlanCase{"OneByteMoreOnFourProcessorsIsFourPlusOne",
                 100 * kMiB + 1,
                 4,
                 {{0, 25 * kMiB},
                  {25 * kMiB, 25 * kMiB},
                  {50 * kMiB, 25 * kMiB},
                  {75 * kMiB, 25 * kMiB},
                  {100 * kMiB, 1}}},
        PlanCase{"OneByteMoreOnOneProcessorIsOneSegment", 100 * kMiB + 1, 1, {{0, 100 * kMiB + 1}}},
        PlanCase{"EvenSplitHasNoRemainder",
                 300 * kMiB,
                 4,
                 {{0, 75 * kMiB},
                  {75 * kMiB, 75 * kMiB},
                  {150 * kMiB, 75 * kMiB},
                  {225 * kMiB, 75 * kMiB}}},
        PlanCase{"OneByte", 1, 4, {{0, 1}}}, PlanCase{"UnknownSizeIsNotPlanned", 0, 4, {}},
        PlanCase{"LargestSizeDoesNotWrap",
                 4294967295u,
                 2,
                 {{0, 2147483647u}, {2147483647u, 2147483647u}, {4294967294u, 1}}}),
    [](const testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

TEST(PlanSegmentsTest, CreatesOneWorkerPerSegmentInTheDownloadsFolder) {
    TempDir home;
    ScopedEnv homeEnv("HOME", home.Path().string());
    const auto downloads = home.Path() / "Downloads";
    testing_support::WriteFile(downloads / "pkg.exe_0", "left by an earlier run");

    DownloadPlan plan;
    PlanSegmentsAt("https://127.0.0.1:1/pkg.exe", Wide(downloads / "pkg.exe"), 100 * kMiB + 1, 4,
                   plan);
    DownloadWorkerList& workers = plan.workers;

    ASSERT_EQ(workers.size(), 5u);
    for (std::size_t i = 0; i < workers.size(); ++i) {
        EXPECT_EQ(workers[i]->GetTargetPath(), Wide(downloads / "pkg.exe"));
        EXPECT_EQ(workers[i]->GetSegmentPath(), Wide(downloads / ("pkg.exe_" + std::to_string(i))));
        EXPECT_FALSE(workers[i]->IsComplete());
    }
    EXPECT_FALSE(std::filesystem::exists(downloads / "pkg.exe_0"));
    EXPECT_EQ(plan.totals.GetTotalBytes(), 100 * kMiB + 1);
    EXPECT_FLOAT_EQ(plan.totals.GetPackageWeight(), 1.0f);

    PlanSegmentsAt("https://127.0.0.1:1/framework.exe", Wide(downloads / "framework.exe"), 10, 4,
                   plan);
    ASSERT_EQ(workers.size(), 6u);
    EXPECT_EQ(workers.back()->GetTargetPath(), Wide(downloads / "framework.exe"));
    EXPECT_EQ(plan.totals.GetTotalBytes(), 100 * kMiB + 11);
    EXPECT_FLOAT_EQ(plan.totals.GetPackageWeight(), 0.5f);
}

// The window's plan is weighed by the process-wide totals, which only it adds to.
TEST(PlanSegmentsTest, TheWindowsPlanAddsToTheProcessWideTotals) {
    TempDir home;
    ScopedEnv homeEnv("HOME", home.Path().string());
    const DownloadTotals before = GetDownloadTotals();

    DownloadWorkerList workers;
    PlanSegments("https://127.0.0.1:1/framework.exe", L"framework.exe", 10, workers);
    ASSERT_EQ(workers.size(), 1u);
    EXPECT_EQ(workers.back()->GetTargetPath(), Wide(home.Path() / "Downloads" / "framework.exe"));
    EXPECT_EQ(GetDownloadTotals().GetTotalBytes(), before.GetTotalBytes() + 10);
    EXPECT_EQ(GetDownloadTotals().GetPackageCount(), before.GetPackageCount() + 1);
}

TEST(PlanSegmentsTest, UnknownSizeAddsNothing) {
    DownloadPlan plan;
    PlanSegmentsAt("https://127.0.0.1:1/pkg.exe", L"/nonexistent/pkg.exe", 0, 4, plan);
    EXPECT_TRUE(plan.workers.empty());
    EXPECT_EQ(plan.totals.GetPackageCount(), 0);
}

TEST(DownloadTotalsTest, WeighsEachPackageEquallyAndClearsForANewPlan) {
    DownloadTotals totals;
    EXPECT_FLOAT_EQ(totals.GetPackageWeight(), 1.0f);
    totals.AddPackage(300);
    totals.AddPackage(100);
    totals.AddPackage(50);
    EXPECT_EQ(totals.GetTotalBytes(), 450u);
    EXPECT_NEAR(totals.GetPackageWeight(), 1.0f / 3.0f, 1e-7);

    totals.ClearTotals();
    EXPECT_EQ(totals.GetTotalBytes(), 0u);
    EXPECT_EQ(totals.GetPackageCount(), 0);
    EXPECT_NEAR(totals.GetPackageWeight(), 1.0f / 3.0f, 1e-7);  // kept until the next package

    totals.AddPackage(7);
    EXPECT_EQ(totals.GetTotalBytes(), 7u);
    EXPECT_FLOAT_EQ(totals.GetPackageWeight(), 1.0f);
}

TEST(DownloadFileTest, SegmentFileIsNamedAfterThePackageAndIndex) {
    TempDir dir;
    CDownloadFile worker("https://127.0.0.1:1/a", Wide(dir / "pkg.exe"));
    worker.SetSegment(300, 100, 100);
    EXPECT_EQ(worker.GetSegmentPath(), Wide(dir / "pkg.exe_3"));
}

TEST(DownloadFileTest, StopBeforeStartAndProgressWithNothingStored) {
    CDownloadFile worker("https://127.0.0.1:1/a", L"/nonexistent/pkg.exe");
    worker.SetSegment(0, 100, 100);
    EXPECT_FALSE(worker.Stop());

    double percent = 1.5, speed = 42.0;
    std::uint32_t bytes = 7;
    worker.GetProgress(percent, speed, bytes);
    EXPECT_EQ(percent, 0.0);
    EXPECT_EQ(speed, 42.0);
    EXPECT_EQ(bytes, 7u);
}

}  // namespace
