#include <gtest/gtest.h>

#include "DownloadTestSupport.h"
#include "download/DownloadFile.h"
#include "download/FStream.h"
#include "download/RemoteProbe.h"
#include "download/SegmentPlan.h"
#include "support/HttpsTestServer.h"

namespace {

using download_testing::Inode;
using download_testing::SegmentWatch;
using download_testing::Sha256OfFile;
using download_testing::Wide;
using testing_support::HttpsTestServer;
using testing_support::TempDir;

namespace fs = std::filesystem;

struct PackageCase {
    const char* name;
    std::uint32_t size;
    int processors;
    std::size_t segments;
};

// Test names in the listing instead of a byte dump.
void PrintTo(const PackageCase& c, std::ostream* out) {
    *out << c.name;
}

class NginxDownloadTest : public testing::TestWithParam<PackageCase> {
protected:
    void SetUp() override { download_testing::EnsureCurlReady(); }
};

// The whole road of one package against a real web server: probe, plan, one worker per
// segment in parallel, merge.
TEST_P(NginxDownloadTest, PackageArrivesByteIdentical) {
    const PackageCase& c = GetParam();
    TempDir served, downloads;
    download_testing::WritePatternFile(served / "pkg.exe", c.size, 77);
    const auto server = HttpsTestServer::StartNginx(served.Path());
    DownloadPlan plan;
    plan.options.caFile = server->CaFile().string();

    const std::string url = server->Url("/pkg.exe");
    const std::uint32_t size = ProbeRemoteFile(url, plan.options);
    ASSERT_EQ(size, c.size);
    PlanSegmentsAt(url, Wide(downloads / "pkg.exe"), size, c.processors, plan);
    const DownloadWorkerList& workers = plan.workers;
    ASSERT_EQ(workers.size(), c.segments);

    std::vector<SegmentWatch> watches(workers.size());
    for (std::size_t i = 0; i < workers.size(); ++i) {
        watches[i].Attach(*workers[i]);
        ASSERT_TRUE(workers[i]->Start());
    }
    CFStream::MergeList list;
    for (std::size_t i = 0; i < workers.size(); ++i) {
        ASSERT_TRUE(watches[i].WaitForEnd(std::chrono::minutes(5)));
        EXPECT_EQ(watches[i].Finished(), 1);
        EXPECT_TRUE(watches[i].Failures().empty());
        ASSERT_TRUE(workers[i]->Stop());
        EXPECT_TRUE(workers[i]->IsComplete());
        EXPECT_FALSE(workers[i]->Start()) << "a complete worker does not start again";
        EXPECT_EQ(fs::file_size(fs::path(downloads / ("pkg.exe_" + std::to_string(i)))),
                  PlannedSegments(size, c.processors)[i].length);
        list.emplace(workers[i]->GetTargetPath(), workers[i]->GetSegmentPath());
    }

    double percent = 0.0, speed = 1.0;
    std::uint32_t bytes = 0, storedTotal = 0;
    double percentTotal = 0.0;
    for (auto& worker : workers) {
        worker->GetProgress(percent, speed, bytes);
        EXPECT_EQ(speed, 0.0);
        percentTotal += percent;
        storedTotal += bytes;
    }
    EXPECT_NEAR(percentTotal, 100.0, 1e-9);
    EXPECT_EQ(storedTotal, size);

    const auto firstSegment = Inode(downloads / "pkg.exe_0");
    CFStream joiner;
    const auto merged = download_testing::MergeAndWait(joiner, list);
    EXPECT_EQ(merged.size(), 1u);
    EXPECT_EQ(Sha256OfFile(downloads / "pkg.exe"), Sha256OfFile(served / "pkg.exe"));
    for (std::size_t i = 0; i < workers.size(); ++i) {
        EXPECT_FALSE(fs::exists(downloads / ("pkg.exe_" + std::to_string(i))));
    }
    if (c.segments == 1) {
        EXPECT_EQ(Inode(downloads / "pkg.exe"), firstSegment) << "renamed, not copied";
    }
}

INSTANTIATE_TEST_SUITE_P(Packages, NginxDownloadTest,
                         testing::Values(PackageCase{"OneSegment", 3000000, 4, 1},
                                         PackageCase{"FiveSegments", 104857601, 4, 5}),
                         [](const testing::TestParamInfo<PackageCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
