#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "WorkflowTestSupport.h"
#include "app/TextConversion.h"
#include "download/DownloadFile.h"
#include "workflow/DownloadRun.h"

using namespace workflow_tests;
using namespace std::chrono_literals;

namespace {

// A run of its own against the fixture's nginx: nothing of it is process-wide.
class DownloadRunTest : public InstallationFixture {
protected:
    // The plan of `name` (served with `size` bytes unless 0) into the Downloads folder.
    DownloadPlan PlanOf(const std::string& name, std::uint32_t size) {
        DownloadPlan plan;
        plan.options = transfer;
        PlanSegmentsAt(Url("/" + name), FromUtf8((Downloads() / name).string()), size, 1, plan);
        return plan;
    }
};

TEST_F(DownloadRunTest, TheWaitEndsWhenEverySegmentIsCompleteAndTheJoinIsTakenOnce) {
    testing_support::WriteFile(Served() / "pkg.bin", std::string(300000, 'p'));
    DownloadRun run;
    std::atomic<int> finished{0}, failed{0};
    run.Subscribe([&](const std::wstring&) { ++finished; },
                  [&](std::int32_t, const DownloadFailure&) { ++failed; });
    run.Add(PlanOf("pkg.bin", 300000));
    run.StartWorkers();

    EXPECT_EQ(run.Wait(50ms, nullptr, nullptr), DownloadRun::End::Complete);
    run.StopWorkers();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(run.FirstFailure().code, 0);
    const auto segments = run.TakeJoinList();
    ASSERT_TRUE(segments.has_value());
    EXPECT_EQ(segments->size(), 1u);
    EXPECT_FALSE(run.TakeJoinList().has_value()) << "the join is handed out once";
}

// The run's own totals weigh the progress: a package of twice the planned bytes stands at
// about half of the whole, whatever any other run planned.
TEST_F(DownloadRunTest, ProgressIsWeighedByTheTotalsOfTheRunsOwnPlan) {
    testing_support::WriteFile(Served() / "half.bin", std::string(200000, 'h'));
    DownloadPlan plan = PlanOf("half.bin", 200000);
    plan.totals.AddPackage(200000);  // a second package of the plan, not downloaded here
    DownloadRun run;
    run.Add(plan);
    run.StartWorkers();
    ASSERT_EQ(run.Wait(50ms, nullptr, nullptr), DownloadRun::End::Complete);
    run.StopWorkers();
    const CombinedProgress progress = run.Progress();
    EXPECT_NEAR(progress.percent, 50.0, 0.5);
    EXPECT_EQ(progress.remainingSeconds, 0.0);
}

// Nobody listens on port 1: the worker gives up after its retries, and the wait ends with the
// words the worker chose; Clear forgets them for a run begun again.
TEST_F(DownloadRunTest, AWorkerThatGivesUpEndsTheWaitWithItsOwnWords) {
    transfer.retryPause = 1ms;
    transfer.retryJitter = 0;
    DownloadPlan plan;
    plan.options = transfer;
    PlanSegmentsAt("https://127.0.0.1:1/gone.bin", FromUtf8((Downloads() / "gone.bin").string()),
                   1000, 1, plan);
    DownloadRun run;
    std::mutex lock;
    std::vector<std::string> reasons;
    run.Subscribe([](const std::wstring&) {},
                  [&](std::int32_t code, const DownloadFailure& failure) {
                      std::lock_guard hold(lock);
                      EXPECT_EQ(failure.code, code);
                      reasons.push_back(failure.reason);
                  });
    run.Add(plan);
    run.StartWorkers();

    ASSERT_EQ(run.Wait(50ms, nullptr, nullptr), DownloadRun::End::Failed);
    run.StopWorkers();
    const DownloadFailure first = run.FirstFailure();
    EXPECT_NE(first.code, 0);
    ASSERT_EQ(reasons.size(), 1u);
    EXPECT_EQ(first.reason, reasons.front());
    EXPECT_FALSE(run.TakeJoinList().has_value());

    run.Clear();
    EXPECT_EQ(run.FirstFailure().code, 0);
    EXPECT_TRUE(run.Empty());
}

// An interruption is seen before any wait, and the workers are left as they were: stopping
// them is the caller's step.
TEST_F(DownloadRunTest, AnInterruptionEndsTheWaitAndLeavesTheWorkersAlone) {
    const DownloadPlan plan = PlanOf("never.bin", 1000);
    DownloadRun run;
    run.Add(plan);
    int progressCalls = 0;
    const auto end = run.Wait(
        10s, [&](const CombinedProgress&) { ++progressCalls; }, [] { return true; });
    EXPECT_EQ(end, DownloadRun::End::Interrupted);
    EXPECT_EQ(progressCalls, 0);
    EXPECT_EQ(plan.workers.front()->GetState(), DownloadState::Idle);
}

}  // namespace
