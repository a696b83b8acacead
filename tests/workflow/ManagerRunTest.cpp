#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "WorkflowTestSupport.h"
#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "download/FStream.h"
#include "download/PackageHashCheck.h"
#include "installers/DriverTestSupport.h"
#include "installers/FrameworkCheck.h"
#include "platform/FileSha256.h"
#include "platform/Registry.h"
#include "workflow/PackageChoice.h"

using namespace workflow_tests;
using testing_support::ScopedEnv;

namespace {

using namespace std::chrono_literals;

std::int64_t ModificationTime(const std::filesystem::path& path) {
    return GetFileTime(FromUtf8(path.string()));
}

// The fixture of a whole installation through a manager of its own, the way the download
// window drives it: the configuration on the manager's thread, the choice, the start.
class ManagerRunTest : public InstallationFixture {
protected:
    void SetUp() override {
        InstallationFixture::SetUp();
        // The stand-in installer pauses a few milliseconds per step instead of 250.
        setupPace = std::make_unique<ScopedEnv>("VCX_STANDIN_SETUP_STEP_MS", "5");
        frameworkPace = std::make_unique<ScopedEnv>("VCX_STANDIN_FRAMEWORK_STEP_MS", "5");
    }

    // Runs the installation; `processors` stands for this machine's count in the plan.
    void Install(CMsgManager& manager, EventLog& events, int processors = 2) {
        manager.FetchConfigAsync(
            ConfigUrl(), [this, &manager, &events, processors](const ConfigResult& config) {
                const PackageChoice choice = ChoosePackages(
                    config, !IsFrameworkPresent(kRequiredFrameworkRelease), processors, transfer);
                chosen = choice;
                // The test looks at the plan only: the run alone holds the package locks, so
                // that its own restart can take them again.
                chosen.locks.reset();
                if (!choice.available) {
                    events.OnFailure()(0, MSG_STEP_DOWNLOAD);
                    return false;
                }
                StartChosenPackages(manager, choice, events.OnProgress(), events.OnStage(),
                                    events.OnFailure(), L"");
                return true;
            });
    }

    // A served package copied into Downloads with the served modification time plus `skew`.
    void PlaceDownloaded(const char* name, std::int64_t skew = 0) {
        const auto target = Downloads() / name;
        std::filesystem::copy_file(Served() / name, target,
                                   std::filesystem::copy_options::overwrite_existing);
        SetFileTime(FromUtf8(target.string()), ModificationTime(Served() / name) + skew);
    }

    // This machine has the framework: only the product is wanted.
    static void MarkFrameworkPresent() {
        auto key = platform::RegistryKey::Create(
            platform::RegistryHive::LocalMachine,
            "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full");
        ASSERT_TRUE(key && key->Set("Release", platform::RegistryValue::Dword(528040)));
    }

    // A fault server for the only wanted package, the product: its first request breaks off
    // after 1000 bytes and the next two fail, so the worker gives up with 1000 bytes on
    // disk; from then on it behaves. `moreKeys` go into its script.
    std::unique_ptr<testing_support::HttpsTestServer> ServeProductThatGivesUpOnce(
        const std::filesystem::path& body, const std::string& moreKeys = "") {
        auto faults = testing_support::HttpsTestServer::StartFaultServer(
            body,
            "{" + moreKeys +
                R"("get": [{"drop_after": 1000}, {"status": 500}, {"status": 500}], "default": {}})",
            Certificates());
        WriteRemoteIni(RemoteIni(faults->Url("/" + std::string(kProductPackage)), ""));
        MarkFrameworkPresent();
        return faults;
    }

    static bool WaitForTickerEnd(const CMsgManager& manager) {
        for (auto until = std::chrono::steady_clock::now() + 5s;
             std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms)) {
            if (!manager.IsTickerRunning()) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<ScopedEnv> setupPace;
    std::unique_ptr<ScopedEnv> frameworkPace;
    EventLog log;
    PackageChoice chosen;
};

std::vector<std::wstring> InstallerLabelsInOrder(const std::vector<EventLog::Progress>& records) {
    std::vector<std::wstring> labels;
    for (const auto& progress : records) {
        if (progress.record.phase == kPhaseInstalling &&
            std::ranges::find(labels, progress.record.label) == labels.end()) {
            labels.push_back(progress.record.label);
        }
    }
    return labels;
}

}  // namespace

TEST_F(ManagerRunTest, DownloadsJoinsAndInstallsBothPackagesInFileNameOrder) {
    constexpr std::uint64_t kProductSize = 100ull * 1024 * 1024 + 1;
    ServeBothPackages(kProductSize);
    {
        CMsgManager manager(transfer);
        Install(manager, log);
        ASSERT_TRUE(log.WaitForEnd());
        EXPECT_EQ(manager.GetPhase(), MANAGER_PHASE_FINISHED);
        EXPECT_TRUE(WaitForTickerEnd(manager));
    }
    EXPECT_EQ(log.Stages(),
              (std::vector<E_MSG_STEP>{MSG_STEP_MERGE, MSG_STEP_DOWNLOAD, MSG_STEP_INSTALL_OK}));
    EXPECT_TRUE(log.Failures().empty());

    // The product in three segments (two halves and one byte), the framework in one.
    ASSERT_EQ(chosen.workers.size(), 4u);
    EXPECT_EQ(chosen.workers.back()->GetSegmentPath(),
              FromUtf8((Downloads() / kProductPackage).string()) + L"_2");
    EXPECT_TRUE(chosen.complete.empty());

    const auto records = log.ProgressRecords();
    std::vector<EventLog::Progress> downloading;
    std::ranges::copy_if(records, std::back_inserter(downloading),
                         [](const auto& p) { return p.record.phase == kPhaseDownloading; });
    ASSERT_GE(downloading.size(), 2u);
    EXPECT_EQ(downloading.back().record.percent, 100.0);
    for (std::size_t i = 0; i + 1 < downloading.size(); ++i) {
        const auto& record = downloading[i].record;
        EXPECT_TRUE(record.label.empty());
        EXPECT_FALSE(record.speedText.empty());
        EXPECT_EQ(record.remainingText.size(), 8u);
        // Ticks never come closer than the interval (the closing 100 % record may).
        if (i + 2 < downloading.size()) {
            EXPECT_GE(downloading[i + 1].at - downloading[i].at, 490ms);
        }
    }
    const std::wstring productPath = FromUtf8((Downloads() / kProductPackage).string());
    EXPECT_EQ(InstallerLabelsInOrder(records),
              (std::vector<std::wstring>{productPath, L"Framework"}));

    EXPECT_TRUE(std::filesystem::exists(InstalledProgram()));
    EXPECT_TRUE(driver_tests::InstalledLocation().has_value());
    EXPECT_TRUE(IsFrameworkPresent(kRequiredFrameworkRelease));
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Downloads())) {
        left.push_back(entry.path().filename().string());
    }
    std::ranges::sort(left);
    EXPECT_EQ(left, (std::vector<std::string>{kProductPackage, kFrameworkPackage}));
    EXPECT_FALSE(std::filesystem::exists(machine.RuntimeDir() / "installFile.ini"));
    EXPECT_EQ(std::filesystem::file_size(Downloads() / kProductPackage), kProductSize);
    for (const char* name : {kProductPackage, kFrameworkPackage}) {
        EXPECT_EQ(ModificationTime(Downloads() / name), ModificationTime(Served() / name)) << name;
    }
}

TEST_F(ManagerRunTest, ReusesCompletePackagesAndDownloadsOnesWithAnotherTime) {
    ServeBothPackages();
    PlaceDownloaded(kProductPackage);
    PlaceDownloaded(kFrameworkPackage);
    {
        CMsgManager manager(transfer);
        Install(manager, log);
        ASSERT_TRUE(log.WaitForEnd());
    }
    EXPECT_EQ(log.Stages(), (std::vector<E_MSG_STEP>{MSG_STEP_INSTALL_OK}));
    EXPECT_TRUE(chosen.workers.empty());
    EXPECT_EQ(chosen.complete.size(), 2u);
    // The framework's package first, as the choice walks them.
    EXPECT_EQ(InstallerLabelsInOrder(log.ProgressRecords()).front(), L"Framework");

    // The framework is now present: only the product is wanted. A file of its size but
    // another time and other bytes (its signature no longer verifies) is fetched again;
    // another time alone would not do, since the size and a valid signature vouch for a
    // complete package the user put there.
    PlaceDownloaded(kProductPackage, -3600);
    {
        std::fstream file(Downloads() / kProductPackage, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(1000);
        file.put('\x5a');
    }
    SetFileTime(FromUtf8((Downloads() / kProductPackage).string()),
                ModificationTime(Served() / kProductPackage) - 3600);
    EventLog second;
    {
        CMsgManager manager(transfer);
        Install(manager, second);
        ASSERT_TRUE(second.WaitForEnd());
    }
    EXPECT_EQ(second.Stages(),
              (std::vector<E_MSG_STEP>{MSG_STEP_MERGE, MSG_STEP_DOWNLOAD, MSG_STEP_INSTALL_OK}));
    ASSERT_EQ(chosen.workers.size(), 1u);
    EXPECT_EQ(chosen.workers.front()->GetTargetPath(),
              FromUtf8((Downloads() / kProductPackage).string()));
    EXPECT_EQ(ModificationTime(Downloads() / kProductPackage),
              ModificationTime(Served() / kProductPackage));
}

TEST_F(ManagerRunTest, AFailingInstallerEndsInInstallFail) {
    ServeBothPackages();
    PlaceDownloaded(kProductPackage);
    PlaceDownloaded(kFrameworkPackage);
    ScopedEnv fail("VCX_STANDIN_SETUP_FAIL", "1");
    CMsgManager manager(transfer);
    Install(manager, log);
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(log.Stages(), (std::vector<E_MSG_STEP>{MSG_STEP_INSTALL_FAIL}));
    EXPECT_FALSE(std::filesystem::exists(InstalledProgram()));
}

TEST_F(ManagerRunTest, ATamperedPackageIsNeverRunEvenOverAnEarlierInstallation) {
    ServeBothPackages();
    auto bytes = testing_support::ReadFile(Served() / kProductPackage);
    bytes[bytes.size() / 2] ^= 0x01;
    testing_support::WriteFile(Served() / kProductPackage, bytes);
    // What an earlier installation left must not count as this one's success.
    testing_support::WriteFile(InstalledProgram(), "earlier");
    CMsgManager manager(transfer);
    Install(manager, log);
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(log.Stages(),
              (std::vector<E_MSG_STEP>{MSG_STEP_MERGE, MSG_STEP_DOWNLOAD, MSG_STEP_INSTALL_FAIL}));
    EXPECT_EQ(testing_support::ReadFile(InstalledProgram()), "earlier");
    EXPECT_FALSE(driver_tests::InstalledLocation().has_value());
}

// Two runs appending to the same segment files once joined a package longer than the file
// on the server; here the plan expects one byte more than the server sends.
TEST_F(ManagerRunTest, AJoinedPackageOfAnotherLengthThanProbedIsRefusedBeforeAnythingElse) {
    ServePackage(kProductPackage, Served());
    WriteRemoteIni(RemoteIni(Url("/" + std::string(kProductPackage)), ""));
    MarkFrameworkPresent();
    CMsgManager manager(transfer);
    manager.FetchConfigAsync(ConfigUrl(), [this, &manager](const ConfigResult& config) {
        PackageChoice choice = ChoosePackages(config, false, 2, transfer);
        if (!choice.available) {
            log.OnFailure()(0, MSG_STEP_DOWNLOAD);
            return false;
        }
        for (PackageSpec& package : choice.toDownload) {
            ++package.remote.size;
        }
        StartChosenPackages(manager, choice, log.OnProgress(), log.OnStage(), log.OnFailure(),
                            L"");
        return true;
    });
    ASSERT_TRUE(log.WaitForFailure());
    EXPECT_EQ(log.Failures(), (std::vector<std::int32_t>{kPackageJoinFailed}));
    EXPECT_EQ(log.Stages(), (std::vector<E_MSG_STEP>{MSG_STEP_MERGE}));
    EXPECT_TRUE(manager.RestartsDownload());
    // The package, its segment files and its journal are gone; the run still holds its lock.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Downloads())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, (std::vector<std::string>{std::string(kProductPackage) + ".lock"}));
    EXPECT_FALSE(std::filesystem::exists(InstalledProgram()));
}

TEST_F(ManagerRunTest, ASegmentThatGivesUpResumesFromItsBytesAfterStopAllAndStartAll) {
    ServePackage(kProductPackage, Served());
    auto faults = ServeProductThatGivesUpOnce(Served() / kProductPackage);

    CMsgManager manager(transfer);
    Install(manager, log);
    ASSERT_TRUE(log.WaitForFailure());
    EXPECT_EQ(manager.GetPhase(), MANAGER_PHASE_DOWNLOADING);
    manager.StopAll();
    std::this_thread::sleep_for(200ms);  // nothing more may come of a worker that gave up
    EXPECT_EQ(log.Failures().size(), 1u);
    EXPECT_TRUE(log.Stages().empty());

    manager.StartAll();
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(log.Stages(),
              (std::vector<E_MSG_STEP>{MSG_STEP_MERGE, MSG_STEP_DOWNLOAD, MSG_STEP_INSTALL_OK}));
    const auto ranges = faults->RequestedRanges();
    ASSERT_EQ(ranges.size(), 4u);
    EXPECT_TRUE(ranges[3].starts_with("bytes=1000-")) << ranges[3];
    EXPECT_EQ(testing_support::ReadFile(Downloads() / kProductPackage),
              testing_support::ReadFile(Served() / kProductPackage));
}

TEST_F(ManagerRunTest, AfterAFailurePastTheMergeStartAllFetchesThePackageAgain) {
    ServePackage(kProductPackage, Served());
    MarkFrameworkPresent();
    const auto served = Served() / kProductPackage;
    const auto downloaded = Downloads() / kProductPackage;
    const std::string good = testing_support::ReadFile(served);
    const std::string goodSha256 = *platform::FileSha256(served);
    WriteRemoteIni(RemoteIni(Url("/" + std::string(kProductPackage)), "") +
                   "CheckUpdateDownLoadSha256=" + goodSha256 + "\n");
    const struct {
        const char* name;
        std::function<void()> spoil;
        std::function<void()> repair;
        std::int32_t code;
    } cases[] = {
        {"bytes other than the hash names",
         [&] {
             std::string bytes = good;
             bytes[bytes.size() / 2] ^= 0x01;
             testing_support::WriteFile(served, bytes);
         },
         [&] { testing_support::WriteFile(served, good); }, kPackageHashMismatch},
        {"a package that cannot be joined",
         [&] { std::filesystem::create_directories(downloaded / "in-the-way"); },
         [&] { std::filesystem::remove_all(downloaded); }, kPackageJoinFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(Downloads());
        std::filesystem::create_directories(Downloads());
        c.spoil();
        EventLog events;
        CMsgManager manager(transfer);
        Install(manager, events);
        ASSERT_TRUE(events.WaitForFailure());
        EXPECT_EQ(events.Failures(), (std::vector<std::int32_t>{c.code}));
        EXPECT_TRUE(manager.RestartsDownload());

        // What the offline page and its "Restartdownload" do.
        manager.StopAll();
        c.repair();
        manager.StartAll();
        ASSERT_TRUE(events.WaitForEnd());
        EXPECT_FALSE(manager.RestartsDownload());
        // Each event of the new download reached the handlers once.
        EXPECT_EQ(events.Stages(),
                  (std::vector<E_MSG_STEP>{MSG_STEP_MERGE, MSG_STEP_MERGE, MSG_STEP_DOWNLOAD,
                                           MSG_STEP_INSTALL_OK}));
        EXPECT_EQ(events.Failures().size(), 1u);
        EXPECT_EQ(platform::FileSha256(downloaded), goodSha256);
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(Downloads())) {
            left.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(left, (std::vector<std::string>{kProductPackage}));
    }
}

TEST_F(ManagerRunTest, ASegmentOfAFileReplacedOnTheServerIsPlannedAnewOnStartAll) {
    // Two signed packages of one size (each signature is new): only bytes and ETag differ.
    const std::uint64_t size =
        std::filesystem::file_size(testing_support::BinDir() / "packages" / kProductPackage) + 4096;
    const auto served = ServePackage(kProductPackage, Served(), size);
    const auto replacement = ServePackage(kProductPackage, Served() / "next", size);
    ASSERT_NE(testing_support::ReadFile(replacement), testing_support::ReadFile(served));
    // The server names versions by a digest of the bytes.
    auto faults = ServeProductThatGivesUpOnce(served, R"("etag": "content", )");

    CMsgManager manager(transfer);
    Install(manager, log);
    ASSERT_TRUE(log.WaitForFailure());
    EXPECT_FALSE(manager.RestartsDownload()) << "an ordinary failure is resumed";

    // Meanwhile the package is replaced: the resumed worker's ranges are of a version that
    // is gone, so it gives up again, saying so.
    std::filesystem::copy_file(replacement, served,
                               std::filesystem::copy_options::overwrite_existing);
    manager.StopAll();
    manager.StartAll();
    ASSERT_TRUE(log.WaitForFailure(60s, 2));
    EXPECT_EQ(log.Failures().back(), kRemoteFileChanged);
    EXPECT_TRUE(manager.RestartsDownload());

    const std::size_t requestsBefore = faults->RequestedRanges().size();
    manager.StopAll();
    manager.StartAll();
    ASSERT_TRUE(log.WaitForEnd());
    EXPECT_EQ(log.Stages(),
              (std::vector<E_MSG_STEP>{MSG_STEP_MERGE, MSG_STEP_DOWNLOAD, MSG_STEP_INSTALL_OK}));
    const auto ranges = faults->RequestedRanges();
    ASSERT_GT(ranges.size(), requestsBefore);
    EXPECT_TRUE(ranges[requestsBefore].starts_with("bytes=0-")) << ranges[requestsBefore];
    EXPECT_EQ(platform::FileSha256(Downloads() / kProductPackage),
              platform::FileSha256(replacement));
}

// "Restartdownload" right after a failure: the window stops every worker for the failure and
// starts them again at once. The stop walk is held at the failed segment, whose thread is
// still inside its failure report, until the start walk has been asked for; it must still run
// first, so that every segment ends downloading rather than stopped.
TEST_F(ManagerRunTest, RestartRightAfterAFailureWithSlowWorkersLeavesEverySegmentDownloading) {
    ServePackage(kProductPackage, Served());
    const auto body = Served() / kProductPackage;
    auto failing = testing_support::HttpsTestServer::StartFaultServer(
        body, R"({"default": {"status": 500}})", Certificates());
    auto slow = testing_support::HttpsTestServer::StartFaultServer(
        body, R"({"default": {"stall_after": 1000, "stall_seconds": 120}})", Certificates());
    const std::string path = "/" + std::string(kProductPackage);
    const RemoteFileInfo remote = ProbeRemote(slow->Url(path), transfer);
    ASSERT_GT(remote.size, 3u);

    std::promise<void> failed;
    std::atomic<bool> failedOnce{false};
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    CMsgManager manager(transfer);
    DownloadWorkerList workers;
    const std::uint32_t third = remote.size / 3;
    for (std::uint32_t i = 0; i < 3; ++i) {
        // The failing segment first: the stop walk waits at it.
        auto worker = std::make_shared<CDownloadFile>((i == 0 ? *failing : *slow).Url(path),
                                                      FromUtf8((Downloads() / kProductPackage).string()),
                                                      transfer);
        worker->SetSegment(i * third, i == 2 ? remote.size - 2 * third : third, third);
        worker->SetRemoteFile(remote);
        manager.AddWorker(worker);
        workers.push_back(std::move(worker));
    }
    manager.Start(log.OnProgress(), log.OnStage(),
                  [&](const std::int32_t&, const E_MSG_STEP&) {
                      if (!failedOnce.exchange(true)) {
                          failed.set_value();
                      }
                      opened.wait();
                  },
                  L"");
    for (const auto& worker : workers) {
        worker->Start();
    }
    ASSERT_EQ(failed.get_future().wait_for(60s), std::future_status::ready);
    manager.StopAll();
    manager.StartAll();
    gate.set_value();
    MsgManagerTestAccess::JoinWalks(manager);
    for (std::size_t i = 0; i < workers.size(); ++i) {
        EXPECT_EQ(workers[i]->GetState(), DownloadState::Running) << "segment " << i;
    }
    EXPECT_TRUE(log.Stages().empty());
}
