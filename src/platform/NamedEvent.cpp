#include "platform/NamedEvent.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/Process.h"

namespace platform {
namespace {

struct EventWord {
    std::atomic<std::uint32_t> signalled;
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(sizeof(EventWord) == 4);

// Not FUTEX_PRIVATE: the word lives in a file mapped by several processes.
void FutexWait(std::atomic<std::uint32_t>* word, std::uint32_t expected, const timespec* timeout) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAIT, expected, timeout,
              nullptr, 0);
}

void FutexWakeOne(std::atomic<std::uint32_t>* word) {
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(word), FUTEX_WAKE, 1, nullptr, nullptr,
              0);
}

}  // namespace

NamedEvent NamedEvent::FromSection(SharedSection section) {
    NamedEvent event;
    SectionView view(section);
    if (view.Size() < sizeof(EventWord)) {
        return event;
    }
    event.section_ = std::move(section);
    event.view_ = std::move(view);
    return event;
}

NamedEvent NamedEvent::Create(const std::string& name) {
    return FromSection(SharedSection::Create(name, sizeof(EventWord)));
}

NamedEvent NamedEvent::Open(const std::string& name) {
    return FromSection(SharedSection::Open(name));
}

std::atomic<std::uint32_t>* NamedEvent::state() const {
    return view_.Data() ? &static_cast<EventWord*>(view_.Data())->signalled : nullptr;
}

bool NamedEvent::Set() {
    auto* word = state();
    if (!word) {
        return false;
    }
    word->store(1, std::memory_order_release);
    FutexWakeOne(word);
    return true;
}

bool NamedEvent::Wait(int timeoutMs) {
    auto* word = state();
    if (!word) {
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (true) {
        std::uint32_t expected = 1;
        if (word->compare_exchange_strong(expected, 0, std::memory_order_acquire)) {
            return true;
        }
        if (timeoutMs < 0) {
            FutexWait(word, 0, nullptr);
            continue;
        }
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            return false;
        }
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        const timespec relative{static_cast<time_t>(ns / 1000000000),
                                static_cast<long>(ns % 1000000000)};
        FutexWait(word, 0, &relative);
    }
}

void NamedEvent::Close() {
    view_.Unmap();
    section_.Close();
}

}  // namespace platform

namespace platform {

WaitOutcome WaitForProcessOrEvent(Process& process, NamedEvent& event, int timeoutMs) {
    // The event sleeps on a futex and the process on its pidfd; one cannot sleep on both,
    // so the wait goes in short slices on the event and looks at the process between them.
    constexpr int kSliceMs = 10;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        if (process.HasEnded()) {
            return WaitOutcome::ProcessEnded;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return WaitOutcome::TimedOut;
        }
        const int slice = static_cast<int>(std::min<long long>(left, kSliceMs));
        if (event.Valid()) {
            if (event.Wait(slice)) {
                return WaitOutcome::EventSignalled;
            }
        } else if (process.Wait(slice)) {
            return WaitOutcome::ProcessEnded;
        }
    }
}

}  // namespace platform
