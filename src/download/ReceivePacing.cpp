#include "download/ReceivePacing.h"

#include <algorithm>

void ReceivePacing::Restart(Clock::time_point now) {
    *this = ReceivePacing{};
    windowStart_ = now;
    lastBlock_ = now;
}

std::chrono::microseconds ReceivePacing::AfterBlock(std::size_t bytes, Clock::time_point now) {
    const bool waited = now - lastBlock_ >= kWaitedGap;
    lastBlock_ = now;
    windowBytes_ += bytes;
    if (!waited) {
        backlog_ += draining_ ? bytes : 0;
        return std::chrono::microseconds(0);
    }
    if (draining_) {
        JudgeBacklog();
    }
    // The window reaches back to the last pause, so the rate counts what queued during it.
    const auto window = now - windowStart_;
    if (rate_ == 0 && window < kMaxPause) {
        return std::chrono::microseconds(0);  // too early to know the rate
    }
    // A window in which the socket was full and held the server back shows less than the
    // connection can bring: the estimate keeps most of the best rate seen, so a pause never
    // grows because of an earlier one that was too long.
    const double windowRate =
        static_cast<double>(windowBytes_) / std::chrono::duration<double>(window).count();
    rate_ = std::max(windowRate, rate_ * kRateKept);
    const auto pause = std::min<std::chrono::microseconds>(
        kMaxPause, std::chrono::microseconds(
                       static_cast<std::int64_t>(static_cast<double>(budget_) / rate_ * 1e6)));
    const double queued = rate_ * std::chrono::duration<double>(pause).count();
    // Worth a wake of its own only when it saves at least one: two blocks like this one
    // must queue meanwhile.
    if (pause < kMinPause || queued < 2.0 * static_cast<double>(bytes)) {
        return std::chrono::microseconds(0);
    }
    windowStart_ = now;
    windowBytes_ = 0;
    draining_ = true;
    backlog_ = 0;
    expected_ = static_cast<std::uint64_t>(queued);
    return pause;
}

void ReceivePacing::Resumed(Clock::time_point now) {
    lastBlock_ = now;
}

void ReceivePacing::JudgeBacklog() {
    draining_ = false;
    if (backlog_ * 4 >= expected_ * 3) {
        if (holdOff_ > 0) {
            --holdOff_;
        } else {
            budget_ = std::min(budget_ * 2, kMaxBudget);
        }
        return;
    }
    // The socket held only the backlog: stay well within it for a while.
    budget_ = std::max(backlog_ / 4 * 3, kFirstBudget);
    holdOff_ = kHoldOff;
}
