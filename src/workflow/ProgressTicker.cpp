#include "workflow/ProgressTicker.h"

ProgressTicker::~ProgressTicker() {
    End();
    Join();
}

void ProgressTicker::Start(Tick value) {
    std::lock_guard hold(lock);
    if (thread.joinable() || ended) {
        return;
    }
    tick = std::move(value);
    running = true;
    thread = std::thread([this] { Loop(); });
}

void ProgressTicker::End() {
    EndWith([] {});
}

void ProgressTicker::EndWith(const std::function<void()>& last) {
    std::lock_guard hold(lock);
    last();
    ended = true;
    wake.notify_all();
}

void ProgressTicker::Join() {
    // Start may run on another thread; once `ended` is set under the lock it never touches
    // the thread object again, so the join can happen outside the lock.
    bool joinable = false;
    {
        std::lock_guard hold(lock);
        joinable = thread.joinable() && thread.get_id() != std::this_thread::get_id();
    }
    if (joinable) {
        thread.join();
    }
}

void ProgressTicker::Rearm() {
    std::lock_guard hold(lock);
    ended = false;
}

void ProgressTicker::Loop() {
    using Clock = std::chrono::steady_clock;
    std::unique_lock hold(lock);
    auto last = Clock::now();
    while (!ended) {
        // Strictly more than one interval after the last tick, so records never come closer.
        const auto due = last + interval + std::chrono::milliseconds(1);
        if (wake.wait_until(hold, due, [this] { return ended; })) {
            break;
        }
        tick();
        last = Clock::now();
    }
    running = false;
}
