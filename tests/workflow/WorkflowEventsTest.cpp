#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "workflow/WorkflowEvents.h"

TEST(DownloadInfo, StartsEmptyAndCopiesEveryField) {
    const _tagDownloadInfo fresh;
    EXPECT_TRUE(fresh.source.empty());
    EXPECT_TRUE(fresh.label.empty());
    EXPECT_EQ(fresh.percent, 0.0);
    EXPECT_EQ(fresh.segmentIndex, 0);
    EXPECT_EQ(fresh.phase, 0);

    _tagDownloadInfo record{"https://h/p.exe", L"label", 42.5, "1.00MB/s", "00:00:10", 3,
                            kPhaseDownloading};
    _tagDownloadInfo copy;
    copy = record;
    EXPECT_EQ(copy.phase, kPhaseDownloading);
    EXPECT_EQ(copy.source, record.source);
    EXPECT_EQ(copy.label, record.label);
    EXPECT_EQ(copy.percent, record.percent);
    EXPECT_EQ(copy.speedText, record.speedText);
    EXPECT_EQ(copy.remainingText, record.remainingText);
    EXPECT_EQ(copy.segmentIndex, 3);
}

TEST(WorkflowSignals, CallSubscribersInConnectionOrderFromManyThreads) {
    ProgressSignal progress;
    std::atomic<int> first{0}, second{0};
    std::atomic<bool> orderBroken{false};
    progress.connect([&](const _tagDownloadInfo&) { ++first; });
    progress.connect([&](const _tagDownloadInfo&) {
        if (second.fetch_add(1) + 1 > first.load()) {
            orderBroken = true;
        }
    });
    std::vector<std::thread> publishers;
    for (int t = 0; t < 4; ++t) {
        publishers.emplace_back([&] {
            _tagDownloadInfo record;
            record.phase = kPhaseDownloading;
            for (int i = 0; i < 500; ++i) {
                progress(record);
            }
        });
    }
    for (auto& t : publishers) {
        t.join();
    }
    EXPECT_EQ(first.load(), 2000);
    EXPECT_EQ(second.load(), 2000);
    EXPECT_FALSE(orderBroken.load());

    StageSignal stage;
    E_MSG_STEP seen{};
    stage.connect([&](const PackageFileMap&, const E_MSG_STEP& step) { seen = step; });
    stage(PackageFileMap{}, MSG_STEP_MERGE);
    EXPECT_EQ(seen, MSG_STEP_MERGE);
}
