#include <gtest/gtest.h>

#include <thread>

#include "DownloadTestSupport.h"
#include "download/DownloadFile.h"
#include "support/HttpsTestServer.h"

namespace {

using download_testing::SegmentWatch;
using download_testing::Wide;
using testing_support::HttpsTestServer;
using testing_support::TempDir;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

constexpr std::uint32_t kSize = 4 * 1024 * 1024;

std::uint32_t Stored(CDownloadFile& worker) {
    double percent = 0, speed = 0;
    std::uint32_t bytes = 0;
    worker.GetProgress(percent, speed, bytes);
    return bytes;
}

// nginx at 2 MiB/s a connection: slower than the worker, which then waits for records to
// queue between its wakes.
TEST(SlowConnection, TheFileKeepsUpWithTheCountAStopIsPromptAndTheResumeCompletesIt) {
    download_testing::EnsureCurlReady();
    TempDir served, downloads;
    download_testing::WritePatternFile(served / "pkg.exe", kSize, 23);
    const auto server = HttpsTestServer::StartNginx(served.Path(), {.limitRate = "2m"});
    TransferOptions options;
    options.caFile = server->CaFile().string();
    CDownloadFile worker(server->Url("/pkg.exe"), Wide(downloads / "pkg.exe"));
    worker.SetSegment(0, kSize, kSize);
    worker.SetTransferOptions(options);
    SegmentWatch watch;
    watch.Attach(worker);
    ASSERT_TRUE(worker.Start());

    // Every byte counted is on disk, and the file holds at most the block being written
    // beyond the count read after it.
    const fs::path segment = downloads / "pkg.exe_0";
    int samples = 0;
    while (Stored(worker) < kSize / 2 && samples < 3000) {
        const std::uint32_t before = Stored(worker);
        std::error_code error;
        const auto size = fs::file_size(segment, error);
        const std::uint32_t after = Stored(worker);
        if (!error) {
            EXPECT_GE(size, before);
            EXPECT_LE(size, after + 16384u);
        }
        ++samples;
        std::this_thread::sleep_for(3ms);
    }
    ASSERT_GE(Stored(worker), kSize / 2);
    ASSERT_LT(Stored(worker), kSize) << "the limit let it finish before the stop";

    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(worker.Stop());
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_EQ(fs::file_size(segment), Stored(worker));
    EXPECT_TRUE(watch.Failures().empty());

    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(watch.WaitForEnd(60s));
    worker.Stop();
    EXPECT_EQ(watch.Finished(), 1);
    EXPECT_EQ(download_testing::Sha256OfFile(segment),
              download_testing::Sha256OfFile(served / "pkg.exe"));
}

}  // namespace
