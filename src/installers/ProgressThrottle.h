#pragma once

#include <chrono>
#include <mutex>
#include <optional>

// Thins out the progress the framework's web installer sends, which can be many reports a
// second: the first report only starts the clock, and after it a report goes through when
// at least 100 ms have passed since the last one that did (or since the first). The
// installer queue keeps one for its run and shares it with every framework driver it
// queues, so drivers run one after the other share one clock; a driver on its own uses its
// own. Reports may come from any thread; the time is passed in, so a test drives it.
class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kInterval = std::chrono::milliseconds(100);

    // Whether the report made at `now` goes through.
    bool Pass(Clock::time_point now);

private:
    std::mutex lock;
    std::optional<Clock::time_point> lastPassed;  // guarded by `lock`; empty before the first
};
