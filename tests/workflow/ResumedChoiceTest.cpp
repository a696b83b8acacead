#include <gtest/gtest.h>

#include <functional>

#include "DownloadTestSupport.h"
#include "WorkflowTestSupport.h"
#include "workflow/PackageChoice.h"

using namespace workflow_tests;
using testing_support::WriteFile;

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kPackageSize = 300 * 1024;
constexpr std::size_t kKeptBytes = 120 * 1024;

// The product half fetched by an earlier run: the choice of that run wrote its journal, and
// its one segment file holds the first kKeptBytes. The server names versions by a digest of
// the bytes, as object stores do, so a package replaced by one of the same size and time
// differs only in its ETag.
class ResumedChoiceTest : public InstallationFixture {
protected:
    void SetUp() override {
        InstallationFixture::SetUp();
        download_testing::EnsureCurlReady();
        std::filesystem::create_directories(Served());
        ServeOriginal();
        faults = testing_support::HttpsTestServer::StartFaultServer(
            ServedPackage(), R"({"etag": "content"})", Certificates());
        WriteRemoteIni(RemoteIni(faults->Url("/" + std::string(kProductPackage)), ""));
    }

    std::filesystem::path ServedPackage() const { return Served() / kProductPackage; }
    std::filesystem::path SegmentFile() const {
        return Downloads() / (std::string(kProductPackage) + "_0");
    }

    void ServeOriginal() {
        WriteFile(ServedPackage(), download_testing::PatternBytes(kPackageSize, 1));
        std::filesystem::last_write_time(ServedPackage(), kServedTime);
    }

    PackageChoice Choose() {
        return ChoosePackages(FetchRemoteConfig(ConfigUrl(), transfer), /*frameworkNeeded=*/false, 2,
                              transfer);
    }

    // The run that was cut short: its choice and the bytes it stored.
    void LeaveAnEarlierRun() {
        std::filesystem::remove_all(Downloads());
        std::filesystem::create_directories(Downloads());
        const PackageChoice earlier = Choose();
        ASSERT_EQ(earlier.workers.size(), 1u);
        WriteFile(SegmentFile(),
                  download_testing::PatternBytes(kPackageSize, 1).substr(0, kKeptBytes));
    }

    static void Download(const PackageChoice& choice) {
        for (const auto& worker : choice.workers) {
            download_testing::SegmentWatch watch;
            watch.Attach(*worker);
            ASSERT_TRUE(worker->Start());
            ASSERT_TRUE(watch.WaitForEnd(60s));
            ASSERT_EQ(watch.Finished(), 1);
        }
    }

    const std::filesystem::file_time_type kServedTime =
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::unique_ptr<testing_support::HttpsTestServer> faults;
};

}  // namespace

TEST_F(ResumedChoiceTest, SegmentFilesAreContinuedOnlyForTheVersionTheProbeNames) {
    const auto served = [this] { return ServedPackage(); };
    const struct {
        const char* name;
        std::function<void()> changeOnTheServer;
        bool continued;
    } cases[] = {
        {"the same file", [] {}, true},
        {"other bytes of the same size and time (only the ETag tells)",
         [&] {
             WriteFile(served(), download_testing::PatternBytes(kPackageSize, 2));
             std::filesystem::last_write_time(served(), kServedTime);
         },
         false},
        {"the same bytes with a new time",
         [&] { std::filesystem::last_write_time(served(), kServedTime + std::chrono::hours(1)); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServeOriginal();
        LeaveAnEarlierRun();
        c.changeOnTheServer();
        const std::size_t earlierRequests = faults->RequestedRanges().size();

        const PackageChoice choice = Choose();
        ASSERT_TRUE(choice.available);
        Download(choice);
        const auto ranges = faults->RequestedRanges();
        ASSERT_EQ(ranges.size(), earlierRequests + 1);
        const std::size_t first = c.continued ? kKeptBytes : 0;
        EXPECT_EQ(ranges.back(),
                  "bytes=" + std::to_string(first) + "-" + std::to_string(kPackageSize - 1));
        // Never the earlier version's bytes under the new version's rest.
        EXPECT_EQ(download_testing::Sha256OfFile(SegmentFile()),
                  download_testing::Sha256OfFile(ServedPackage()));
    }
}
