#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "download/ReceivePacing.h"

namespace {

using namespace std::chrono_literals;
using Clock = ReceivePacing::Clock;

constexpr double kMiB = 1048576.0;
constexpr double kRecord = 16384.0;

// A connection as the worker sees it: the server sends at `rate` into a socket that holds at
// most `capacity` bytes and sends nothing while it is full (no catching up afterwards, the
// worst case for a pause). The worker takes one record at a time, spending `perRecord` on it,
// sleeps when none is queued, and waits as long as the pacing asks after each record.
struct Link {
    double rate;      // bytes per second
    double capacity;  // bytes
};

struct Outcome {
    int wakes = 0;  // sleeps ended, for a record or at the end of a pause
    int pauses = 0;
    double seconds = 0;
    double mostQueued = 0;
    double throughput = 0;  // bytes per second
};

Outcome Download(const Link& link, double total, bool paced,
                 std::chrono::microseconds perRecord = 40us) {
    Outcome out;
    const Clock::time_point origin = Clock::time_point{} + 1h;
    double t = 0, queued = 0, taken = 0;
    const auto at = [&] {
        return origin +
               std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
    };
    const auto pass = [&](double seconds) {
        queued = std::min(link.capacity, queued + link.rate * seconds);
        out.mostQueued = std::max(out.mostQueued, queued);
        t += seconds;
    };
    ReceivePacing pacing;
    pacing.Restart(at());
    while (taken < total) {
        if (queued < kRecord) {
            pass((kRecord - queued) / link.rate);
            ++out.wakes;
        }
        pass(std::chrono::duration<double>(perRecord).count());
        queued -= kRecord;
        taken += kRecord;
        const auto pause = paced ? pacing.AfterBlock(static_cast<std::size_t>(kRecord), at())
                                 : std::chrono::microseconds(0);
        if (pause > 0us) {
            EXPECT_LE(pause, ReceivePacing::kMaxPause);
            pass(std::chrono::duration<double>(pause).count());
            pacing.Resumed(at());
            ++out.wakes;
            ++out.pauses;
        }
    }
    out.seconds = t;
    out.throughput = total / t;
    return out;
}

TEST(ReceivePacing, BatchesASlowConnectionWithoutSlowingItAndLeavesAFastOneAlone) {
    const struct Case {
        const char* name;
        Link link;
        double wakeShare;  // paced wakes at most this share of the unpaced ones
        double keptShare;  // of the link's rate, at least
        bool pauses;
    } cases[] = {
        {"10 MiB/s, the socket grows as wide as needed", {10 * kMiB, 8 * kMiB}, 0.25, 0.97, true},
        // 50 ms let about three records queue: two wakes for three.
        {"1 MiB/s, pauses at their longest", {1 * kMiB, 8 * kMiB}, 0.7, 0.97, true},
        {"10 MiB/s into a socket that never holds more than 96 KiB",
         {10 * kMiB, 96 * 1024.0},
         0.5,
         0.95,
         true},
        {"200 MiB/s: the next record is always at hand", {200 * kMiB, 8 * kMiB}, 1.0, 0.99, false},
        {"100 KiB/s: a record every 160 ms, no wake to save",
         {100 * 1024.0, 8 * kMiB},
         1.0,
         0.99,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double total = std::min(64 * kMiB, c.link.rate * 8);
        const Outcome unpaced = Download(c.link, total, false);
        const Outcome paced = Download(c.link, total, true);
        EXPECT_GE(paced.throughput, c.keptShare * std::min(c.link.rate, unpaced.throughput));
        EXPECT_LE(paced.wakes, c.wakeShare * unpaced.wakes);
        EXPECT_LE(paced.mostQueued, ReceivePacing::kMaxBudget + 4 * kRecord);
        EXPECT_EQ(paced.pauses > 0, c.pauses);
    }
}

TEST(ReceivePacing, TheBudgetGrowsToTheMostAndStaysWithinASocketThatHoldsLess) {
    // 10 MiB/s; `capacity`: what the socket holds. The share of pauses whose budget fits in
    // it: a narrow socket is tried beyond its size only now and then.
    const struct {
        double capacity;
        bool reachesMost;  // the budget ends at kMaxBudget
        double fitting;    // share of the pauses, at least
    } cases[] = {
        {8 * kMiB, true, 1.0},
        {96 * 1024.0, false, 0.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        ReceivePacing pacing;
        const Clock::time_point origin = Clock::time_point{} + 1h;
        double t = 0, queued = 0;
        const auto at = [&] {
            return origin +
                   std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(t));
        };
        pacing.Restart(at());
        const double rate = 10 * kMiB;
        int pauses = 0, fitting = 0;
        for (int record = 0; record < 8000; ++record) {
            if (queued < kRecord) {
                t += (kRecord - queued) / rate;
                queued = kRecord;
            }
            t += 40e-6;
            queued = std::min(c.capacity, queued + rate * 40e-6) - kRecord;
            const std::uint64_t budget = pacing.Budget();
            const auto pause = pacing.AfterBlock(static_cast<std::size_t>(kRecord), at());
            if (pause > 0us) {
                ++pauses;
                fitting += budget <= c.capacity;
                const double seconds = std::chrono::duration<double>(pause).count();
                queued = std::min(c.capacity, queued + rate * seconds);
                t += seconds;
                pacing.Resumed(at());
            }
        }
        ASSERT_GT(pauses, 0);
        EXPECT_EQ(pacing.Budget() == ReceivePacing::kMaxBudget, c.reachesMost);
        EXPECT_GE(fitting, c.fitting * pauses);
    }
}

TEST(ReceivePacing, NoPauseBeforeTheRateIsKnownNorForARecordThatWasAlreadyThere) {
    ReceivePacing pacing;
    const Clock::time_point t0 = Clock::time_point{} + 1h;
    pacing.Restart(t0);
    // Waited-for records in the first 50 ms: the rate is not known yet.
    EXPECT_EQ(pacing.AfterBlock(16384, t0 + 10ms), 0us);
    EXPECT_EQ(pacing.AfterBlock(16384, t0 + 49ms), 0us);
    // One taken right after the one before was queued already.
    EXPECT_EQ(pacing.AfterBlock(16384, t0 + 49ms + 299us), 0us);
    // The next one waited for, 50 ms after the start: about 1 MiB/s, so a long pause.
    const auto pause = pacing.AfterBlock(16384, t0 + 50ms + 299us);
    EXPECT_GT(pause, ReceivePacing::kMinPause);
    EXPECT_LE(pause, ReceivePacing::kMaxPause);
}

}  // namespace
