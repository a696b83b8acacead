// The heap the first window's threads share: a thread started after it was prepared allocates
// from memory already mapped, instead of faulting in a heap of its own page by page.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/SharedHeap.h"

namespace {

constexpr std::size_t kPrepared = std::size_t{8} << 20;

long ThreadFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The page faults a new thread takes to allocate and write 4 MiB in blocks of 64 KiB (each
// below the size the C library maps on its own), in a child process that has one thread, as
// the program has when it prepares the heap.
long FaultsOfANewThread(bool prepare) {
    int out[2];
    if (pipe(out) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        long faults = -1;
        if (!prepare || platform::PrepareSharedHeap(kPrepared)) {
            std::thread worker([&faults] {
                const long before = ThreadFaults();
                std::vector<void*> blocks;
                for (int i = 0; i < 64; ++i) {
                    void* block = std::malloc(64 << 10);
                    std::memset(block, i, 64 << 10);
                    blocks.push_back(block);
                }
                faults = ThreadFaults() - before;
                for (void* block : blocks) {
                    std::free(block);
                }
            });
            worker.join();
        }
        const bool written = write(out[1], &faults, sizeof faults) == sizeof faults;
        _exit(written ? 0 : 1);
    }
    close(out[1]);
    long faults = -1;
    if (child < 0 || read(out[0], &faults, sizeof faults) != sizeof faults) {
        faults = -1;
    }
    close(out[0]);
    int status = 0;
    if (child > 0) {
        waitpid(child, &status, 0);
    }
    return faults;
}

TEST(SharedHeapTest, AThreadStartedAfterwardsAllocatesFromMemoryAlreadyMapped) {
    const long unprepared = FaultsOfANewThread(false);
    const long prepared = FaultsOfANewThread(true);
    ASSERT_GE(unprepared, 0);
    ASSERT_GE(prepared, 0) << "the heap could not be prepared";
    // 4 MiB of fresh ordinary pages is a thousand faults; the shared heap needs next to none.
    EXPECT_GT(unprepared, 500);
    EXPECT_LT(prepared, unprepared / 10) << unprepared;
}

// Whether PrepareSharedHeap(bytes) prepared the heap, in a child process of one thread.
bool PreparedInAChild(std::size_t bytes) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(platform::PrepareSharedHeap(bytes) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// From one huge page up to 16 MiB, the most the C library keeps in its heap once freed; one
// byte outside either end is refused, and nothing is changed then.
TEST(SharedHeapTest, OneHugePageTo16MiBIsPreparedAndNothingOutside) {
    const struct {
        std::size_t bytes;
        bool prepared;
    } cases[] = {
        {0, false},
        {(std::size_t{2} << 20) - 1, false},
        {std::size_t{2} << 20, true},
        {std::size_t{16} << 20, true},
        {(std::size_t{16} << 20) + 1, false},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.bytes);
        EXPECT_EQ(PreparedInAChild(entry.bytes), entry.prepared);
    }
}

}  // namespace
