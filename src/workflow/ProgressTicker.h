#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Calls its tick on a thread of its own, strictly more than one interval after the last
// one, until it is ended; an ended ticker ticks no more until it is rearmed.
//
// Threads: Start, End, EndWith, Join and Rearm come from any thread (the window's, the
// configuration thread, the worker that completes the download, the installer thread);
// the tick runs on the ticker's thread.
// Locks: `lock` guards `ended`, `tick`, the thread object and every tick, so what EndWith
// runs under it is never followed by a tick.
class ProgressTicker {
public:
    using Tick = std::function<void()>;

    explicit ProgressTicker(std::chrono::milliseconds interval) : interval(interval) {}
    ~ProgressTicker();
    ProgressTicker(const ProgressTicker&) = delete;
    ProgressTicker& operator=(const ProgressTicker&) = delete;

    // Starts the thread the first time; does nothing once started or ended.
    void Start(Tick tick);
    // Ends the loop; harmless twice and before Start.
    void End();
    // Runs `last` under the tick lock and ends the loop: no tick comes after it.
    void EndWith(const std::function<void()>& last);
    // Waits for the thread to end; returns at once on the ticker's own thread.
    void Join();
    // After End and Join: a later Start may begin again (a download begun anew).
    void Rearm();
    bool Running() const { return running.load(); }

private:
    void Loop();

    const std::chrono::milliseconds interval;
    std::mutex lock;
    std::condition_variable wake;
    bool ended = false;
    Tick tick;
    std::thread thread;
    std::atomic<bool> running{false};
};
