#pragma once

#include <chrono>
#include <cstdint>

// Tells a transfer that has gone silent from a slow one: fed the byte count from the
// transfer's progress step (called about once a second even when nothing arrives), it trips
// once no byte arrived for the limit. The transfer's own time-out would only end a dead
// connection after minutes; this ends it within about a second of the limit. One thread.
class StallWatch {
public:
    using Clock = std::chrono::steady_clock;

    // At the start of each transfer; a limit of 0 or less never trips.
    void Restart(std::chrono::milliseconds limit, Clock::time_point now = Clock::now());
    // `received`: the bytes of this transfer so far. True (and from then on Tripped) when
    // the count has not grown for the limit.
    bool Stalled(std::int64_t received, Clock::time_point now = Clock::now());
    bool Tripped() const { return tripped_; }
    // How long no byte had arrived when it tripped.
    std::chrono::milliseconds Silence() const { return silence_; }

private:
    std::chrono::milliseconds limit_{0};
    Clock::time_point lastGrowth_{};
    std::int64_t received_ = 0;
    bool tripped_ = false;
    std::chrono::milliseconds silence_{0};
};
