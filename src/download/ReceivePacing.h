#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// Lets a worker whose connection brings bytes more slowly than it stores them take them in
// batches. Woken for every TLS record (16 KiB), a worker on a rate-limited connection spends
// more CPU on waking up than on the bytes; waiting a moment after a record it had to wait
// for lets the next ones queue in the socket, to be taken one after the other in a single
// wake. The wait lets about a budget of bytes queue at the connection's rate, at most
// kMaxPause, and only when at least two more records will queue. The budget starts at
// kFirstBudget, within the first receive window, and doubles while the bytes found queued
// after a wait are about what the rate promised (the kernel widens the window as it sees
// them taken in bursts). When clearly fewer came, the socket was full and held the server
// back: the budget drops within what it held and stays there for kHoldOff waits. A
// connection that hands the next record within kWaitedGap is never held. One thread; every
// byte is still stored as soon as the transfer hands it over.
class ReceivePacing {
public:
    using Clock = std::chrono::steady_clock;

    // A block that came at least this long after the one before was waited for.
    static constexpr std::chrono::microseconds kWaitedGap{300};
    static constexpr std::chrono::milliseconds kMinPause{2};
    static constexpr std::chrono::milliseconds kMaxPause{50};
    static constexpr std::uint64_t kFirstBudget = 64 * 1024;
    static constexpr std::uint64_t kMaxBudget = 512 * 1024;
    // After a short backlog, pauses that bring their bytes in full before the budget grows.
    static constexpr int kHoldOff = 20;
    // The share of the rate estimate a slower window keeps.
    static constexpr double kRateKept = 0.9;

    // At the start of each transfer.
    void Restart(Clock::time_point now = Clock::now());
    // After each block the transfer handed over: how long to wait before taking the next
    // one (zero: at once). The caller waits that long, or less when the transfer is stopped.
    std::chrono::microseconds AfterBlock(std::size_t bytes, Clock::time_point now = Clock::now());
    // When the wait AfterBlock asked for is over.
    void Resumed(Clock::time_point now = Clock::now());

    std::uint64_t Budget() const { return budget_; }

private:
    // Judges the bytes found queued after the last pause against those the rate promised.
    void JudgeBacklog();

    Clock::time_point windowStart_{};  // the rate is measured from here (the last pause)
    std::uint64_t windowBytes_ = 0;
    Clock::time_point lastBlock_{};  // or the end of the last pause
    std::uint64_t budget_ = kFirstBudget;
    bool draining_ = false;  // taking what queued during the last pause
    std::uint64_t backlog_ = 0;
    std::uint64_t expected_ = 0;  // what the last pause should have let queue
    double rate_ = 0;             // bytes per second
    int holdOff_ = 0;
};
