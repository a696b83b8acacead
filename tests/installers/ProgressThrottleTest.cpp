/*
 * Drives ProgressThrottle::Pass with made-up times instead of a real clock. The first report only
 * starts the clock, and a later one passes once 100 ms have gone by since the last report that
 * passed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "installers/ProgressThrottle.h"

namespace {

using std::chrono::milliseconds;

TEST(ProgressThrottle, DropsTheFirstThenPassesOneEvery100Ms) {
    const struct {
        const char* name;
        std::vector<int> reportsAtMs;
        std::vector<bool> passed;
    } cases[] = {
        {"the first only starts the clock", {0}, {false}},
        {"one short of the interval", {0, 99}, {false, false}},
        {"exactly the interval", {0, 100}, {false, true}},
        {"the clock restarts at each report let through",
         {0, 100, 199, 200},
         {false, true, false, true}},
        {"dropped reports do not move the clock", {0, 50, 90, 100}, {false, false, false, true}},
        {"a long silence lets the next through at once", {0, 5000, 5001}, {false, true, false}},
    };
    // All times are offsets from this fixed point, so the results do not depend on when the test
    // runs.
    const ProgressThrottle::Clock::time_point start{std::chrono::seconds(1000)};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressThrottle throttle;
        std::vector<bool> passed;
        for (const int at : c.reportsAtMs) {
            passed.push_back(throttle.Pass(start + milliseconds(at)));
        }
        EXPECT_EQ(passed, c.passed);
    }
}

}  // namespace
