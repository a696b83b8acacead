#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "WorkflowTestSupport.h"
#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "download/DownloadTotals.h"
#include "workflow/MsgManager.h"

using namespace workflow_tests;

TEST(MsgManager, StopsHarmlesslyBeforeStartAndTwice) {
    CMsgManager manager;
    manager.Stop();
    manager.Stop();
    EXPECT_EQ(manager.GetPhase(), MANAGER_PHASE_IDLE);
    EXPECT_FALSE(manager.IsTickerRunning());
}

TEST(MsgManager, TheTickerEndsForGoodWithStop) {
    CMsgManager manager;
    EventLog log;
    manager.Start(log.OnProgress(), log.OnStage(), log.OnFailure(), L"");
    EXPECT_EQ(manager.GetPhase(), MANAGER_PHASE_DOWNLOADING);
    EXPECT_TRUE(manager.IsTickerRunning());
    manager.Stop();
    manager.Stop();
    EXPECT_FALSE(manager.IsTickerRunning());
    // A second Start connects its handlers but never brings the ticker back.
    manager.Start(log.OnProgress(), log.OnStage(), log.OnFailure(), L"");
    EXPECT_FALSE(manager.IsTickerRunning());
}

// The window's manager weighs its progress by the process-wide totals the design names; any
// other manager by its own, so a test's run never touches what the window shows.
TEST(MsgManager, OnlyTheWindowsManagerWeighsByTheProcessWideTotals) {
    DownloadTotals planned;
    planned.AddPackage(4321);
    const std::uint32_t before = GetDownloadTotals().GetTotalBytes();
    {
        CMsgManager own;
        own.SetDownloadTotals(planned);
    }
    EXPECT_EQ(GetDownloadTotals().GetTotalBytes(), before);

    GetMsgManager()->SetDownloadTotals(planned);
    EXPECT_EQ(GetDownloadTotals().GetTotalBytes(), 4321u);
    DestroyMsgManager();
}

class EmptyRunTest : public InstallationFixture {};

TEST_F(EmptyRunTest, NothingQueuedEndsInInstallFailWithoutDownloadStages) {
    EventLog log;
    {
        CMsgManager manager(transfer);
        manager.StopAll();
        manager.StartAll();
        manager.Start(log.OnProgress(), log.OnStage(), log.OnFailure(), L"");
        manager.StartInstallers();
        ASSERT_TRUE(log.WaitForEnd(std::chrono::seconds(30)));
        EXPECT_EQ(manager.GetPhase(), MANAGER_PHASE_FINISHED);
    }
    EXPECT_EQ(log.Stages(), (std::vector<E_MSG_STEP>{MSG_STEP_INSTALL_FAIL}));
}

// Every segment of a package is complete on disk and all workers start at the same moment,
// so several may find the whole package complete at once: the join starts exactly once, also
// for a report that comes after it began.
// The package has no installer, so the installers end at once: the window still sees the
// downloaded stage before the outcome.
TEST_F(EmptyRunTest, SegmentsFinishingTogetherStartTheJoinOnceAndTheStagesComeInOrder) {
    constexpr int kSegments = 12;
    constexpr int kRounds = 10;
    constexpr std::uint32_t kLength = 1000;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto target = Downloads() / ("together-" + std::to_string(round) + ".bin");
        std::string expected;
        EventLog events;
        {
            CMsgManager manager(transfer);
            std::vector<std::shared_ptr<CDownloadFile>> workers;
            for (int i = 0; i < kSegments; ++i) {
                const std::string bytes(kLength, static_cast<char>('a' + i));
                expected += bytes;
                testing_support::WriteFile(target.string() + "_" + std::to_string(i), bytes);
                auto worker = std::make_shared<CDownloadFile>("https://127.0.0.1:1/together.bin",
                                                              FromUtf8(target.string()));
                worker->SetSegment(i * kLength, kLength, kLength, /*continueSegmentFile=*/true);
                worker->SetRemoteFile({kSegments * kLength, 1700000000, "\"v1\"", ""});
                manager.AddWorker(worker);
                workers.push_back(std::move(worker));
            }
            manager.Start(events.OnProgress(), events.OnStage(), events.OnFailure(), L"");
            std::latch go(kSegments);
            std::vector<std::thread> starters;
            for (const auto& worker : workers) {
                starters.emplace_back([&go, worker] {
                    go.arrive_and_wait();
                    worker->Start();
                });
            }
            for (auto& starter : starters) {
                starter.join();
            }
            ASSERT_TRUE(events.WaitForEnd(std::chrono::seconds(60)));
            // A worker whose report was late, after the join began, finds it begun.
            MsgManagerTestAccess::ReportSegmentFinished(manager, FromUtf8(target.string()));
        }
        EXPECT_EQ(events.Stages(), (std::vector<E_MSG_STEP>{MSG_STEP_MERGE, MSG_STEP_DOWNLOAD,
                                                             MSG_STEP_INSTALL_FAIL}));
        EXPECT_EQ(testing_support::ReadFile(target), expected);
    }
}
