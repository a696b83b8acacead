// Step timings the first-window benchmark prints, and the huge-page buffers windows draw in.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/LargeBuffer.h"
#include "platform/StepTimes.h"

namespace {

using platform::step_times::Scope;
using platform::step_times::StepTotal;

const StepTotal* Find(const std::vector<StepTotal>& totals, const std::string& step) {
    for (const StepTotal& total : totals) {
        if (total.step == step) {
            return &total;
        }
    }
    return nullptr;
}

// A step inside another is counted once: in its own line, not again in the outer one.
TEST(StepTimesTest, AnInnerStepIsTakenOutOfTheOuterOneAndRepeatsAddUp) {
    {
        Scope outer("test outer");
        for (int i = 0; i < 2; ++i) {
            Scope inner("test inner");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }
    const auto totals = platform::step_times::Totals();
    const StepTotal* outer = Find(totals, "test outer");
    const StepTotal* inner = Find(totals, "test inner");
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(outer->count, 1);
    EXPECT_EQ(inner->count, 2);
    EXPECT_GE(inner->own, std::chrono::milliseconds(60));
    EXPECT_LT(outer->own, std::chrono::milliseconds(30));
}

TEST(StepTimesTest, StepsOnAnotherThreadAreTheirOwn) {
    Scope here("test here");
    std::thread([] { Scope there("test there"); }).join();
    const auto totals = platform::step_times::Totals();
    EXPECT_TRUE(Find(totals, "test there"));
    EXPECT_FALSE(Find(totals, "test here")) << "still open";
}

TEST(LargeBufferTest, ABufferIsZeroedWritableAndMovesItsMemory) {
    for (const std::size_t bytes : {std::size_t{1}, std::size_t{2} << 20, (std::size_t{5} << 20) + 3}) {
        SCOPED_TRACE(bytes);
        platform::LargeBuffer buffer(bytes);
        ASSERT_NE(buffer.Data(), nullptr);
        EXPECT_EQ(buffer.Size(), bytes);
        EXPECT_EQ(buffer.Data()[0], 0);
        EXPECT_EQ(buffer.Data()[bytes - 1], 0);
        std::memset(buffer.Data(), 0xAB, bytes);
        unsigned char* data = buffer.Data();
        platform::LargeBuffer moved(std::move(buffer));
        EXPECT_EQ(buffer.Data(), nullptr);
        EXPECT_EQ(moved.Data(), data);
        EXPECT_EQ(moved.Data()[bytes - 1], 0xAB);
        platform::LargeBuffer assigned;
        assigned = std::move(moved);
        EXPECT_EQ(assigned.Data(), data);
        EXPECT_EQ(assigned.Size(), bytes);
    }
    EXPECT_EQ(platform::LargeBuffer(0).Data(), nullptr);
}

}  // namespace
