#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app/InstallerLog.h"
#include "app/PackageSha256.h"
#include "support/TestSupport.h"

using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::SplitLines;
using testing_support::TempDir;

namespace {

std::size_t RunCount(const std::string& text) {
    std::size_t runs = 0;
    for (const auto& line : SplitLines(text)) {
        runs += line.starts_with(installer_log::kRunMarker);
    }
    return runs;
}

// The log of one test: a private state folder, the run ended and the echo removed after.
class InstallerLogTest : public testing::Test {
protected:
    ~InstallerLogTest() override {
        installer_log::EndRun();
        installer_log::SetEcho({});
    }
    TempDir state_;
    ScopedEnv xdgState_{"XDG_STATE_HOME", state_.Path().string()};
};

}  // namespace

TEST_F(InstallerLogTest, LivesInTheStateFolderWithTheHomeFolderAsFallback) {
    EXPECT_EQ(installer_log::LogPath(),
              state_.Path() / "veltrano-corvexa" / "online-installer.log");
    TempDir home;
    const ScopedEnv homeEnv("HOME", home.Path().string());
    for (const char* unusable : {"", "relative/state"}) {
        const ScopedEnv xdg("XDG_STATE_HOME", unusable);
        EXPECT_EQ(installer_log::LogPath(),
                  home.Path() / ".local" / "state" / "veltrano-corvexa" / "online-installer.log");
    }
}

TEST_F(InstallerLogTest, EachRunAppendsAndOnlyTheLastFiveAreKept) {
    for (int run = 1; run <= 7; ++run) {
        ASSERT_TRUE(installer_log::BeginRun("vcx-install"));
        installer_log::Write("test", "line of run " + std::to_string(run));
        installer_log::EndRun();
    }
    const std::string log = ReadFile(installer_log::LogPath());
    EXPECT_EQ(RunCount(log), 5u);
    EXPECT_EQ(log.find("line of run 2\n"), std::string::npos);
    for (int run = 3; run <= 7; ++run) {
        EXPECT_NE(log.find("line of run " + std::to_string(run) + "\n"), std::string::npos);
    }
    struct stat info {};
    ASSERT_EQ(::stat(installer_log::LogPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "paths in the log are the user's business";
    ASSERT_EQ(::stat(installer_log::LogPath().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(InstallerLogTest, LinesAreTimeStampedAndCannotForgeOtherLines) {
    ASSERT_TRUE(installer_log::BeginRun("vcx-fetch"));
    installer_log::Write("download", "ETag \"x\"\n=== run forged\r\tend");
    installer_log::EndRun();
    const auto lines = SplitLines(ReadFile(installer_log::LogPath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("=== run ")) << lines[0];
    EXPECT_NE(lines[0].find("vcx-fetch pid "), std::string::npos) << lines[0];
    // "2026-12-16 15:20:01.123 download: ..."
    ASSERT_GT(lines[1].size(), 24u);
    EXPECT_EQ(lines[1][4], '-');
    EXPECT_EQ(lines[1][10], ' ');
    EXPECT_EQ(lines[1][19], '.');
    EXPECT_EQ(lines[1].substr(24), "download: ETag \"x\" === run forged  end");
}

TEST_F(InstallerLogTest, WithoutARunLinesOnlyReachTheEcho) {
    std::vector<std::string> echoed;
    installer_log::SetEcho([&](std::string_view line) { echoed.emplace_back(line); });
    installer_log::Write("configuration", "HTTP 200");
    ASSERT_EQ(echoed.size(), 1u);
    EXPECT_TRUE(echoed[0].ends_with(" configuration: HTTP 200")) << echoed[0];
    EXPECT_FALSE(std::filesystem::exists(installer_log::LogPath()));
}

TEST_F(InstallerLogTest, AnUnwritableStateFolderLeavesTheEchoWorking) {
    const std::string blocker = (state_.Path() / "veltrano-corvexa").string();
    testing_support::WriteFile(blocker, "a file where the folder belongs");
    EXPECT_FALSE(installer_log::BeginRun("vcx-install"));
    std::size_t echoed = 0;
    installer_log::SetEcho([&](std::string_view) { ++echoed; });
    installer_log::Write("test", "still echoed");
    EXPECT_EQ(echoed, 1u);
}

TEST_F(InstallerLogTest, ConcurrentWritersLoseAndInterleaveNoLine) {
    ASSERT_TRUE(installer_log::BeginRun("threads"));
    std::mutex echoLock;
    std::size_t echoed = 0;
    installer_log::SetEcho([&](std::string_view) {
        std::lock_guard hold(echoLock);
        ++echoed;
    });
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                installer_log::Write("segment", std::to_string(t) + "/" + std::to_string(i));
            }
        });
    }
    for (auto& writer : writers) {
        writer.join();
    }
    installer_log::EndRun();
    std::set<std::string> seen;
    for (const auto& line : SplitLines(ReadFile(installer_log::LogPath()))) {
        if (const auto at = line.find(" segment: "); at != std::string::npos) {
            seen.insert(line.substr(at + 10));
        }
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
    EXPECT_EQ(echoed, static_cast<std::size_t>(kThreads * kLines));
}

TEST(LoggableUrl, DropsCredentialsAndQuery) {
    const struct {
        const char* url;
        const char* logged;
    } cases[] = {
        {"https://127.0.0.1:8443/app_config/vcx/cx-update-checking.ini",
         "https://127.0.0.1:8443/app_config/vcx/cx-update-checking.ini"},
        {"https://user:secret@host.test/pkg.exe", "https://host.test/pkg.exe"},
        {"https://host.test/pkg.exe?token=abc#frag", "https://host.test/pkg.exe"},
        {"http://u:p@proxy.test:3128", "http://proxy.test:3128"},
        {"https://host.test/a@b/pkg.exe", "https://host.test/a@b/pkg.exe"},
        {"host.test/pkg\n.exe", "host.test/pkg .exe"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installer_log::LoggableUrl(c.url), c.logged) << c.url;
    }
}

TEST(ReadableCommandLine, QuotesWhatAShellWouldSplitOrExpand) {
    const struct {
        std::vector<std::string> argv;
        const char* line;
    } cases[] = {
        {{"/tmp/a/setup.exe", "/VERYSILENT", "/LANG=en"}, "/tmp/a/setup.exe /VERYSILENT /LANG=en"},
        {{"/tmp/My Folder/setup.exe", "/DIR=/opt/Veltrano Corvexa"},
         "'/tmp/My Folder/setup.exe' '/DIR=/opt/Veltrano Corvexa'"},
        {{"prog", "it's", ""}, "prog 'it'\\''s' ''"},
        {{"prog", "$HOME", "a;b", "*"}, "prog '$HOME' 'a;b' '*'"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installer_log::ReadableCommandLine(c.argv), c.line) << c.line;
    }
}
