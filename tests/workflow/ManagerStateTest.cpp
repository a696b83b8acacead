#include <gtest/gtest.h>

#include "WorkflowTestSupport.h"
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

class EmptyRunTest : public InstallationFixture {};

TEST_F(EmptyRunTest, NothingQueuedEndsInInstallFailWithoutDownloadStages) {
    EventLog log;
    {
        CMsgManager manager;
        manager.StopAll();
        manager.StartAll();
        manager.Start(log.OnProgress(), log.OnStage(), log.OnFailure(), L"");
        manager.StartInstallers();
        ASSERT_TRUE(log.WaitForEnd(std::chrono::seconds(30)));
        EXPECT_EQ(manager.GetPhase(), MANAGER_PHASE_FINISHED);
    }
    EXPECT_EQ(log.Stages(), (std::vector<E_MSG_STEP>{MSG_STEP_INSTALL_FAIL}));
}
