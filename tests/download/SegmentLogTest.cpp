#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "DownloadTestSupport.h"
#include "app/InstallerLog.h"
#include "download/DownloadFile.h"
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

// The installer log's lines as the echo hands them over, from whichever worker thread.
class CapturedLines {
public:
    CapturedLines() {
        installer_log::SetEcho([this](std::string_view line) {
            std::lock_guard guard(lock_);
            lines_.emplace_back(line);
        });
    }
    ~CapturedLines() { installer_log::SetEcho({}); }

    // Whether one line holds every part.
    bool HasLine(const std::vector<std::string>& parts) const {
        std::lock_guard guard(lock_);
        for (const auto& line : lines_) {
            bool all = true;
            for (const auto& part : parts) {
                all = all && line.find(part) != std::string::npos;
            }
            if (all) {
                return true;
            }
        }
        return false;
    }

    std::string Text() const {
        std::lock_guard guard(lock_);
        std::string text;
        for (const auto& line : lines_) {
            text += line + "\n";
        }
        return text;
    }

private:
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

}  // namespace

// One package fetched by `segments` workers at once from a fault server following `script`;
// each expected line is a set of parts one logged line must hold. Segment files are named
// by their folder-relative suffix ("pkg.exe_0").
TEST(SegmentLog, EachAttemptRetryStallAndGivingUpIsOneLine) {
    download_testing::EnsureCurlReady();
    const std::string half = std::to_string(kBodySize / 2);
    const std::string last = std::to_string(kBodySize - 1);
    const struct {
        const char* name;
        const char* script;
        int segments;
        bool completes;
        std::vector<std::vector<std::string>> lines;
    } cases[] = {
        {"good download in two segments at once",
         "{}",
         2,
         true,
         {{"segment: ", "pkg.exe_0 bytes 0-" + std::to_string(kBodySize / 2 - 1) + ": HTTP 206, ",
           half + " bytes in ", ", segment complete"},
          {"pkg.exe_1 bytes " + half + "-" + last + ": HTTP 206, ", half + " bytes in ",
           ", segment complete"}}},
        {"stalled segment",
         R"({"get": [{"stall_after": 120000, "stall_seconds": 60}]})",
         1,
         true,
         {{"pkg.exe_0 bytes 0-" + last + ": HTTP 206, 120000 bytes in ", "curl 42 "},
          {"pkg.exe_0: stalled: no byte for 1.", " s; resuming after its 120000 stored bytes"},
          {"pkg.exe_0 bytes 120000-" + last + ": HTTP 206, 180000 bytes in ",
           ", segment complete"}}},
        {"retried segment",
         R"({"get": [{"status": 503}, {"drop_after": 1000}]})",
         1,
         true,
         {{"pkg.exe_0 bytes 0-" + last + ": HTTP 503, 0 bytes in "},
          {"pkg.exe_0: failure 1 of 3 (HTTP 503 from 127.0.0.1); retrying in 0.020 s"},
          {"pkg.exe_0 bytes 0-" + last + ": HTTP 206, 1000 bytes in "},
          {"pkg.exe_0: failure 2 of 3 (connection to 127.0.0.1 broken off); retrying in"},
          {"pkg.exe_0 bytes 1000-" + last + ": HTTP 206, 299000 bytes in ", ", segment complete"}}},
        {"segment that gives up",
         R"({"default": {"status": 503}})",
         1,
         false,
         {{"pkg.exe_0: failure 2 of 3 (HTTP 503 from 127.0.0.1)"},
          {"pkg.exe_0: gave up after 3 failures (HTTP 503 from 127.0.0.1)"}}},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string body = PatternBytes(kBodySize, 3);
        testing_support::WriteFile(dir.Path() / "served.bin", body);
        const auto server = HttpsTestServer::StartFaultServer(dir.Path() / "served.bin", c.script);
        TransferOptions options;
        options.caFile = server->CaFile().string();
        options.retryPause = 20ms;
        options.retryJitter = 0.0;  // the line names the pause to the millisecond
        options.stallTimeout = 1s;

        const CapturedLines captured;
        const std::uint32_t length = kBodySize / c.segments;
        std::vector<std::unique_ptr<CDownloadFile>> workers;
        std::vector<std::unique_ptr<SegmentWatch>> watches;
        for (int index = 0; index < c.segments; ++index) {
            workers.push_back(std::make_unique<CDownloadFile>(server->Url("/pkg.exe"),
                                                              Wide(dir.Path() / "pkg.exe")));
            workers.back()->SetSegment(index * length, length, length);
            workers.back()->SetTransferOptions(options);
            watches.push_back(std::make_unique<SegmentWatch>());
            watches.back()->Attach(*workers.back());
        }
        for (const auto& worker : workers) {
            ASSERT_TRUE(worker->Start()) << c.name;
        }
        for (std::size_t index = 0; index < workers.size(); ++index) {
            ASSERT_TRUE(watches[index]->WaitForEnd(30s)) << c.name;
            EXPECT_EQ(watches[index]->Finished(), c.completes ? 1 : 0) << c.name;
            workers[index]->Stop();
        }
        if (c.completes) {
            std::string joined;
            for (int index = 0; index < c.segments; ++index) {
                joined += ReadFile(dir.Path() / ("pkg.exe_" + std::to_string(index)));
            }
            EXPECT_EQ(joined, body) << c.name;
        }
        for (const auto& parts : c.lines) {
            EXPECT_TRUE(captured.HasLine(parts))
                << c.name << ": no line with \"" << parts.front() << "\"\n"
                << captured.Text();
        }
    }
}
