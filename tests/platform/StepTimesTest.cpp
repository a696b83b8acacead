// Step timings the first-window benchmark prints, and the huge-page buffers windows draw in.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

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

// Resident memory of this process, in bytes.
std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// A buffer up to 64 MiB is mapped as it is made; a larger one (a size read from a hostile
// picture header, say) takes memory only as it is written.
TEST(LargeBufferTest, ABufferIsMappedAheadUpTo64MiBAndNoLarger) {
    constexpr std::size_t kLimit = std::size_t{64} << 20;
    std::size_t before = ResidentBytes();
    platform::LargeBuffer atLimit(kLimit);
    ASSERT_NE(atLimit.Data(), nullptr);
    EXPECT_GE(ResidentBytes() - before, kLimit - (std::size_t{4} << 20));
    before = ResidentBytes();
    platform::LargeBuffer past(kLimit + 1);
    ASSERT_NE(past.Data(), nullptr);
    EXPECT_LT(ResidentBytes() - before, std::size_t{8} << 20);
}

// Mapping ahead only maps: bytes already written stay, and so do those in the partial pages
// at either end of a range that does not start or end on a page.
TEST(LargeBufferTest, MappingPagesAheadKeepsWhatTheyHold) {
    const std::size_t page = 4096;
    std::vector<unsigned char> memory(8 * page);
    for (std::size_t i = 0; i < memory.size(); ++i) {
        memory[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    const std::vector<unsigned char> before = memory;
    struct Range {
        std::size_t offset;
        std::size_t bytes;
    };
    for (const Range range : {Range{0, 0}, Range{1, 10}, Range{page - 1, 2}, Range{3, 5 * page + 17},
                              Range{0, memory.size()}}) {
        SCOPED_TRACE(range.offset);
        platform::MapWritableNow(memory.data() + range.offset, range.bytes);
        EXPECT_EQ(memory, before);
    }
    platform::MapWritableNow(nullptr, page);  // nothing to map, nothing to fail
}

}  // namespace
