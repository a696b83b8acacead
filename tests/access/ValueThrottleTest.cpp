// The pace of value announcements: at most one every half second, the last value never lost.

#include <gtest/gtest.h>

#include "toolkit/access/ValueThrottle.h"

using DuiLib::access::ValueThrottle;
using namespace std::chrono_literals;

namespace {

TEST(ValueThrottleTest, AnnouncesAtOnceWhenTheGapHasPassedAndDefersInsideIt) {
    const ValueThrottle::Clock::time_point t0{10s};
    struct Row {
        const char* what;
        std::chrono::milliseconds second;
        bool now;
        std::chrono::milliseconds wait;
    } rows[] = {
        {"exactly the gap later", 500ms, true, 0ms},
        {"one millisecond short", 499ms, false, 1ms},
        {"at the same moment", 0ms, false, 500ms},
    };
    for (const Row& row : rows) {
        ValueThrottle throttle(500ms);
        ASSERT_TRUE(throttle.Changed(t0).announceNow) << row.what;
        auto decision = throttle.Changed(t0 + row.second);
        EXPECT_EQ(decision.announceNow, row.now) << row.what;
        EXPECT_EQ(decision.arm, !row.now) << row.what;
        EXPECT_EQ(decision.wait, row.now ? ValueThrottle::Clock::duration{} : row.wait)
            << row.what;
    }
}

TEST(ValueThrottleTest, OneTimerCarriesEveryChangeInsideTheGap) {
    const ValueThrottle::Clock::time_point t0{10s};
    ValueThrottle throttle(500ms);
    ASSERT_TRUE(throttle.Changed(t0).announceNow);
    EXPECT_TRUE(throttle.Changed(t0 + 100ms).arm);
    auto again = throttle.Changed(t0 + 200ms);
    EXPECT_FALSE(again.announceNow);
    EXPECT_FALSE(again.arm) << "armed twice";
    // The timer announced at 500 ms: the next change waits a full gap from there.
    throttle.Fired(t0 + 500ms);
    auto after = throttle.Changed(t0 + 600ms);
    EXPECT_TRUE(after.arm);
    EXPECT_EQ(after.wait, ValueThrottle::Clock::duration{400ms});
}

}  // namespace
