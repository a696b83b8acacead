#pragma once

#include <chrono>

namespace DuiLib::access {

// Keeps a value's announcements at least `gap` apart, so a bar moving many times a second is
// read out at a pace a listener can follow, and its last value is never swallowed: a change
// inside the gap is announced when the gap ends. Time is passed in.
class ValueThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Decision {
        bool announceNow = false;
        // Arm one timer for `wait`, then call Fired; false when one is armed already.
        bool arm = false;
        Clock::duration wait{};
    };

    explicit ValueThrottle(Clock::duration gap) : gap_(gap) {}

    Decision Changed(Clock::time_point now) {
        if (armed_) {
            return {};
        }
        if (!announced_ || now - last_ >= gap_) {
            announced_ = true;
            last_ = now;
            return {true, false, {}};
        }
        armed_ = true;
        return {false, true, last_ + gap_ - now};
    }

    // The armed timer ran out: the caller announces the value it holds now.
    void Fired(Clock::time_point now) {
        armed_ = false;
        announced_ = true;
        last_ = now;
    }

private:
    Clock::duration gap_;
    Clock::time_point last_{};
    bool announced_ = false;
    bool armed_ = false;
};

}  // namespace DuiLib::access
