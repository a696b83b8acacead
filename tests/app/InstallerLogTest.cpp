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

TEST_F(InstallerLogTest, ARefusedLogIsSkippedWithOneLineOnStandardError) {
    std::filesystem::create_directories(state_.Path() / "veltrano-corvexa");
    ASSERT_EQ(::mkfifo(installer_log::LogPath().c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(installer_log::BeginRun("vcx-install"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(SplitLines(err).size(), 1u) << err;
    EXPECT_TRUE(err.starts_with("installer log not kept: ")) << err;
    EXPECT_NE(err.find("online-installer.log: not a regular file"), std::string::npos) << err;
    // The run goes on: lines still reach the echo.
    std::size_t echoed = 0;
    installer_log::SetEcho([&](std::string_view) { ++echoed; });
    installer_log::Write("test", "still echoed");
    EXPECT_EQ(echoed, 1u);
}

TEST_F(InstallerLogTest, RepeatedLinesAreFoldedIntoACount) {
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> written;  // topic, text
        std::vector<std::string> logged;                           // without the time
    } cases[] = {
        {"a run of the same line becomes the line and a count",
         {{"retry", "range 0-9"}, {"retry", "range 0-9"}, {"retry", "range 0-9"},
          {"retry", "range 0-9"}, {"merge", "done"}},
         {"retry: range 0-9", "retry: \u2026 repeated 3 more times", "merge: done"}},
        {"a line that came twice is written twice",
         {{"retry", "a"}, {"retry", "a"}, {"merge", "done"}},
         {"retry: a", "retry: a", "merge: done"}},
        {"the same text under another topic is another line",
         {{"retry", "a"}, {"stall", "a"}, {"retry", "a"}},
         {"retry: a", "stall: a", "retry: a"}},
        {"the end of the run writes the count held back",
         {{"retry", "a"}, {"retry", "a"}, {"retry", "a"}},
         {"retry: a", "retry: \u2026 repeated 2 more times"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(installer_log::BeginRun("fold"));
        std::vector<std::string> echoed;
        installer_log::SetEcho([&](std::string_view line) { echoed.emplace_back(line.substr(24)); });
        for (const auto& [topic, text] : c.written) {
            installer_log::Write(topic, text);
        }
        installer_log::EndRun();
        installer_log::SetEcho({});
        const auto lines = SplitLines(ReadFile(installer_log::LogPath()));
        std::size_t runStart = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].starts_with(installer_log::kRunMarker)) {
                runStart = i + 1;
            }
        }
        std::vector<std::string> logged;
        for (std::size_t i = runStart; i < lines.size(); ++i) {
            logged.push_back(lines[i].substr(24));
        }
        EXPECT_EQ(logged, c.logged) << c.what;
        EXPECT_EQ(echoed, c.logged) << c.what << ": the echo shows what the log holds";
    }
}

TEST_F(InstallerLogTest, OneRunWritesAtMostItsLimit) {
    ASSERT_TRUE(installer_log::BeginRun("flood"));
    const std::string text(200, 'r');
    for (int line = 0; line < 8000; ++line) {
        installer_log::Write("retry", text + std::to_string(line));
    }
    installer_log::EndRun();
    const std::string log = ReadFile(installer_log::LogPath());
    EXPECT_LE(log.size(), installer_log::kMaxRunBytes + 100);
    EXPECT_GT(log.size(), installer_log::kMaxRunBytes - 300);
    EXPECT_TRUE(log.ends_with("later lines are left out\n"));
    // The next run starts with room again.
    ASSERT_TRUE(installer_log::BeginRun("next"));
    installer_log::Write("test", "written");
    installer_log::EndRun();
    EXPECT_TRUE(ReadFile(installer_log::LogPath()).ends_with(" test: written\n"));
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

TEST(Printable, TurnsEveryControlCharacterIntoASpace) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"plain https://host/p.exe", "plain https://host/p.exe"},
        {"esc\x1b[2Jcls", "esc [2Jcls"},
        {"bell\a del\x7f", "bell  del "},
        {"csi \xc2\x9b" "31m c1", "csi  31m c1"},
        {"nel \xc2\x85 end", "nel   end"},
        {"\xc2\xa0 no-break space and \xe2\x80\xa6 stay", "\xc2\xa0 no-break space and \xe2\x80\xa6 stay"},
        {"cut at the end \xc2", "cut at the end \xc2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(installer_log::Printable(c.text), c.shown) << c.text;
    }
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
