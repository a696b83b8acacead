#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>

#include "DriverTestSupport.h"
#include "app/InstallerLog.h"
#include "installers/FrameworkCheck.h"
#include "installers/InnosetupOLInteract.h"
#include "platform/Registry.h"
#include "platform/RobustMutex.h"

using namespace driver_tests;

namespace {

constexpr const char* kFrameworkKey = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";

// The framework driver as the workflow runs it, keeping the result it finished with.
class RecordingFrameworkDriver : public CCInnosetupOLInteract {
public:
    using CCInnosetupOLInteract::CCInnosetupOLInteract;
    void NotifyFinished(ChainerSample::HRESULT result) override {
        finishedWith = result;
        ++finishedCount;
        CCInnosetupOLInteract::NotifyFinished(result);
    }
    std::atomic<ChainerSample::HRESULT> finishedWith{0x7fffffff};
    std::atomic<int> finishedCount{0};
};

class FrameworkDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        state = FreshInstallState(machine.Root() / "installer", "0");
        package = CopyPackage("framework-web-installer.exe",
                              machine.Root() / "Downloads dir" / "with spaces");
    }

    std::unique_ptr<RecordingFrameworkDriver> MakeDriver() {
        auto driver = std::make_unique<RecordingFrameworkDriver>(FromUtf8(package.string()), L"",
                                                                 L"Framework", log.Callback());
        driver->UseInstallState(*state);
        return driver;
    }
    // Runs the driver on a thread of its own, as the workflow's installer thread does,
    // while this thread reads its progress the way the window would.
    bool RunOnInstallerThread(RecordingFrameworkDriver& driver) {
        std::atomic<bool> finished{false};
        bool started = false;
        std::thread installer([&] {
            started = driver.Run();
            driver.Wait();
            finished = true;
        });
        while (!finished.load()) {
            const double percent = driver.ReadProgress();
            EXPECT_GE(percent, 0.0);
            EXPECT_LE(percent, 100.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        installer.join();
        return started;
    }
    std::string StandinReport() const { return ReadFile(report); }

    IsolatedMachine machine;
    std::unique_ptr<CInstallPublic> state;
    std::filesystem::path package;
    std::filesystem::path report = machine.Root() / "standin-report.txt";
    ScopedEnv reportEnv{"VCX_STANDIN_FRAMEWORK_REPORT", report.string()};
    ReportLog log;
};

}  // namespace

TEST_F(FrameworkDriverTest, FollowsTheInstallerToItsEndAndGoesOnWithoutClosingApplications) {
    ScopedEnv step("VCX_STANDIN_FRAMEWORK_STEP_MS", "30");
    auto driver = MakeDriver();
    testing::internal::CaptureStdout();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(RunOnInstallerThread(*driver));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(driver->finishedWith.load(), 0);
    EXPECT_EQ(driver->finishedCount.load(), 1);
    EXPECT_TRUE(driver->IsDone());
    EXPECT_EQ(driver->ReadProgress(), 100.0);
    EXPECT_NE(out.find("recieved message: 17235969\n"), std::string::npos) << out;
    EXPECT_NE(StandinReport().find("answer 7 signalled 1 cleared 1"), std::string::npos)
        << StandinReport();

    const auto reports = log.Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().percent, 100.0);
    for (const auto& report : reports) {
        EXPECT_EQ(report.name, L"Framework");
    }
    // Progress reports (all but the final one) at most once per 100 ms, where the installer
    // signals every 30 ms. The margin is for the scheduling of this thread, not the throttle.
    for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_GE(reports[i].at - reports[i - 1].at, std::chrono::milliseconds(80)) << i;
    }
    const auto intervals =
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() / 100;
    EXPECT_LE(reports.size(), static_cast<std::size_t>(intervals) + 2);

    platform::RegistryValue release;
    auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, kFrameworkKey);
    ASSERT_TRUE(key);
    ASSERT_EQ(key->Query("Release", release), platform::RegistryStatus::Ok);
    EXPECT_GE(release.dword, kRequiredFrameworkRelease);
}

TEST_F(FrameworkDriverTest, ReportsTheMeanOfBothProgressBytesAndNeverTheFirstSignal) {
    ScopedEnv plan("VCX_STANDIN_FRAMEWORK_PROGRESS", "10:0,128:64");
    ScopedEnv step("VCX_STANDIN_FRAMEWORK_STEP_MS", "250");
    ScopedEnv noQuestion("VCX_STANDIN_FRAMEWORK_MESSAGE", "0");
    auto driver = MakeDriver();
    EXPECT_TRUE(RunOnInstallerThread(*driver));
    // The first signal (10:0) is dropped by the throttle; then 96 / 255; then the final
    // record (255:255) and the finish, both 100.
    const auto percents = log.Percents();
    ASSERT_GE(percents.size(), 2u) << StandinReport();
    EXPECT_NEAR(percents[0], 37.647058823529, 1e-9);
    for (std::size_t i = 1; i < percents.size(); ++i) {
        EXPECT_EQ(percents[i], 100.0) << i;
    }
}

TEST_F(FrameworkDriverTest, AnswersAnyOtherQuestionWith0) {
    ScopedEnv step("VCX_STANDIN_FRAMEWORK_STEP_MS", "5");
    ScopedEnv question("VCX_STANDIN_FRAMEWORK_MESSAGE", "0x2000");
    auto driver = MakeDriver();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(RunOnInstallerThread(*driver));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("recieved message: 8192\n"),
              std::string::npos);
    EXPECT_NE(StandinReport().find("answer 0 signalled 1 cleared 1"), std::string::npos)
        << StandinReport();
}

TEST_F(FrameworkDriverTest, EndsWithTheInstallersResultOrEFailWhenItLeavesEarly) {
    struct Case {
        const char* mode;
        const char* result;
        ChainerSample::HRESULT expected;
        const char* logged;  // how the log says the installer ended
    };
    const Case cases[] = {
        {"", "3010", 3010, " ended with exit code "},
        {"", "0x80070643", static_cast<ChainerSample::HRESULT>(0x80070643u),
         " ended with exit code "},
        {"exit-early", "0", ChainerSample::E_FAIL, " ended with exit code "},
        {"die-holding-mutex", "0", ChainerSample::E_FAIL,
         " ended with signal 9 (exit status 137)"},
    };
    ScopedEnv step("VCX_STANDIN_FRAMEWORK_STEP_MS", "5");
    ScopedEnv noQuestion("VCX_STANDIN_FRAMEWORK_MESSAGE", "0");
    std::mutex linesLock;
    std::vector<std::string> lines;
    installer_log::SetEcho([&](std::string_view line) {
        std::lock_guard hold(linesLock);
        lines.emplace_back(line);
    });
    for (const auto& c : cases) {
        ScopedEnv mode("VCX_STANDIN_FRAMEWORK_MODE", c.mode);
        ScopedEnv result("VCX_STANDIN_FRAMEWORK_RESULT", c.result);
        {
            std::lock_guard hold(linesLock);
            lines.clear();
        }
        auto driver = MakeDriver();
        EXPECT_TRUE(RunOnInstallerThread(*driver)) << c.mode;
        {
            std::lock_guard hold(linesLock);
            EXPECT_EQ(std::ranges::count_if(lines,
                                            [&](const std::string& line) {
                                                return line.find(c.logged) != std::string::npos;
                                            }),
                      1)
                << c.mode << " " << c.result;
        }
        EXPECT_EQ(driver->finishedWith.load(), c.expected) << c.mode << " " << c.result;
        EXPECT_EQ(driver->ReadProgress(), 100.0);
        EXPECT_TRUE(driver->IsDone());
        if (std::string(c.mode) == "die-holding-mutex") {
            EXPECT_NE(StandinReport().find("dying"), std::string::npos);
            // The driver got past the dead installer's lock; so does anyone after it.
            platform::RobustMutex mutex = platform::RobustMutex::Open("TheEventName_mutex");
            ASSERT_TRUE(mutex.Valid());
            EXPECT_TRUE(platform::RobustMutex::Held(mutex.Lock(2000)));
            mutex.Unlock();
        }
    }
    installer_log::SetEcho({});
}

TEST_F(FrameworkDriverTest, StartsNothingWhenTheFrameworkIsPresentOrNotOurs) {
    struct Case {
        std::optional<std::uint32_t> release;
        const char* frameworkMode;
        bool started;
    };
    const Case cases[] = {
        {379893, "0", false},
        {528040, "", false},
        {std::nullopt, "1", false},
        {std::nullopt, " 01 ", false},
        {379892, "0", true},  // one release short of the required
                              // one
        {std::nullopt, "2", true},
        {std::nullopt, "1x", true},
    };
    ScopedEnv step("VCX_STANDIN_FRAMEWORK_STEP_MS", "1");
    ScopedEnv noQuestion("VCX_STANDIN_FRAMEWORK_MESSAGE", "0");
    for (const auto& c : cases) {
        platform::RegistryKey::DeleteTree(platform::RegistryHive::LocalMachine, kFrameworkKey);
        if (c.release) {
            platform::RegistryKey::Create(platform::RegistryHive::LocalMachine, kFrameworkKey)
                ->Set("Release", platform::RegistryValue::Dword(*c.release));
        }
        const auto state = FreshInstallState(machine.Root() / "installer", c.frameworkMode);
        std::filesystem::remove(report);
        ReportLog caseLog;
        auto driver = std::make_unique<CCInnosetupOLInteract>(FromUtf8(package.string()), L"", L"",
                                                              caseLog.Callback());
        driver->UseInstallState(*state);
        EXPECT_EQ(driver->Run(), c.started) << c.frameworkMode;
        EXPECT_EQ(std::filesystem::exists(report), c.started) << c.frameworkMode;
        EXPECT_EQ(caseLog.Reports().empty(), !c.started) << c.frameworkMode;
    }
}

TEST(FrameworkDriver, QuotesThePackagePathOnItsCommandLine) {
    EXPECT_EQ(
        CCInnosetupOLInteract::CommandLine(L"/home/u/My Downloads/framework-web-installer.exe"),
        L"\"/home/u/My Downloads/framework-web-installer.exe\" /q /verysilent /norestart "
        L"/pipe TheSectionName");
}

TEST(FrameworkDriver, ThrottlesProgressAndDropsTheFirstReport) {
    IsolatedMachine machine;
    ReportLog log;
    CCInnosetupOLInteract first(L"/p/a.exe", L"", L"", log.Callback());
    first.NotifyProgress(51);
    EXPECT_TRUE(log.Reports().empty()) << "the first report of the driver";
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    first.NotifyProgress(51);
    first.NotifyProgress(102);  // within 100 ms of the last report
    ASSERT_EQ(log.Reports().size(), 1u);
    EXPECT_EQ(log.Reports()[0].percent, 20.0);
    EXPECT_EQ(log.Reports()[0].name, L"/p/a.exe");
    EXPECT_EQ(first.ReadProgress(), 20.0);
}

// The drivers of one run report through the queue's throttle: a later driver's first report
// is not dropped again, and it waits out the clock an earlier driver started.
TEST(FrameworkDriver, DriversSharingAThrottleFollowOneClock) {
    IsolatedMachine machine;
    ProgressThrottle runThrottle;
    ReportLog log;
    CCInnosetupOLInteract first(L"/p/a.exe", L"", L"", log.Callback());
    CCInnosetupOLInteract second(L"/p/b.exe", L"", L"", log.Callback());
    first.ShareProgressThrottle(runThrottle);
    second.ShareProgressThrottle(runThrottle);
    first.NotifyProgress(51);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    second.NotifyProgress(102);
    ASSERT_EQ(log.Reports().size(), 1u) << "only the run's very first report is dropped";
    EXPECT_EQ(log.Reports()[0].name, L"/p/b.exe");
    EXPECT_EQ(log.Reports()[0].percent, 40.0);
}
