#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/SharedSection.h"

// A named auto-reset event shared between processes of one user. It is a flag word in a
// small mapped file in the private runtime folder with a futex to sleep on: setting it wakes
// one waiter, and a successful wait takes the flag back down. Holding no lock, it cannot be
// left locked by a process that dies.
namespace platform {

class NamedEvent {
public:
    NamedEvent() = default;
    // Creates the event, not signalled. Invalid when that fails.
    static NamedEvent Create(const std::string& name);
    // Opens an event another process created; invalid when there is none.
    static NamedEvent Open(const std::string& name);

    NamedEvent(NamedEvent&&) noexcept = default;
    NamedEvent& operator=(NamedEvent&&) noexcept = default;

    bool Valid() const { return state() != nullptr; }
    bool Set();
    // Waits up to `timeoutMs` (negative: without limit) for the event; true when it was
    // signalled, and then it is reset again.
    bool Wait(int timeoutMs);
    void Close();

private:
    static NamedEvent FromSection(SharedSection section);
    std::atomic<std::uint32_t>* state() const;

    SharedSection section_;
    SectionView view_;
};

}  // namespace platform

namespace platform {

class Process;

enum class WaitOutcome { ProcessEnded, EventSignalled, TimedOut };

// Waits up to `timeoutMs` for whichever comes first: the end of `process` or `event`. When
// both are there, the process's end is reported first, as a wait on several objects
// reports the first one of its list.
WaitOutcome WaitForProcessOrEvent(Process& process, NamedEvent& event, int timeoutMs);

}  // namespace platform
