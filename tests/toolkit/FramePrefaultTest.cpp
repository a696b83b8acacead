// The frame buffer written over ahead of the first frame: every byte, on another thread,
// and finished before anyone may use or free the buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "toolkit/system/FramePrefault.h"

using DuiLib::detail::FramePrefault;

namespace {

bool AllZero(const std::vector<unsigned char>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](unsigned char b) { return b == 0; });
}

TEST(FramePrefaultTest, FinishReturnsOnceEveryByteWasWritten) {
    // One byte past a page and a window-sized frame: the last byte counts as much as the
    // first.
    for (const std::size_t size : {std::size_t{4097}, std::size_t{1300} * 1040 * 4}) {
        std::vector<unsigned char> frame(size, 0xAB);
        FramePrefault prefault;
        prefault.Start(frame.data(), frame.size());
        prefault.Finish();
        EXPECT_TRUE(AllZero(frame)) << size;
        prefault.Finish();  // a second wait returns at once
    }
}

// A window made again starts a second write: the first has finished before it, and the
// destructor waits for the last, so the buffer is never written after its owner let go.
TEST(FramePrefaultTest, AnotherStartAndTheDestructorWaitForTheWriteUnderWay) {
    std::vector<unsigned char> first(1 << 20, 1);
    std::vector<unsigned char> second(1 << 20, 2);
    {
        FramePrefault prefault;
        prefault.Start(first.data(), first.size());
        prefault.Start(second.data(), second.size());
        EXPECT_TRUE(AllZero(first));
    }
    EXPECT_TRUE(AllZero(second));
}

TEST(FramePrefaultTest, NoBufferStartsNoThread) {
    FramePrefault prefault;
    prefault.Start(nullptr, 100);
    unsigned char one = 7;
    prefault.Start(&one, 0);
    prefault.Finish();
    EXPECT_EQ(one, 7);
}

}  // namespace
