#pragma once

#include <pthread.h>

#include <string>

#include "platform/SharedSection.h"

// A named mutex shared between processes of one user: a process-shared robust pthread
// mutex in a small mapped file in the private runtime folder. When its owner dies holding
// it, the next locker gets it anyway ("abandoned counts as acquired"): the mutex is made
// consistent again and the lock succeeds.
namespace platform {

class RobustMutex {
public:
    enum class LockResult { Acquired, Abandoned, TimedOut, Failed };

    RobustMutex() = default;
    // Creates the mutex, not owned. Invalid when that fails.
    static RobustMutex Create(const std::string& name);
    // Opens a mutex another process created; invalid when there is none or its creator has
    // not finished setting it up.
    static RobustMutex Open(const std::string& name);

    RobustMutex(RobustMutex&&) noexcept = default;
    RobustMutex& operator=(RobustMutex&&) noexcept = default;

    bool Valid() const { return mutex() != nullptr; }
    // Waits up to `timeoutMs` (negative: without limit). Acquired and Abandoned both mean
    // the caller now holds the mutex.
    LockResult Lock(int timeoutMs = -1);
    static bool Held(LockResult result) {
        return result == LockResult::Acquired || result == LockResult::Abandoned;
    }
    void Unlock();
    void Close();

private:
    pthread_mutex_t* mutex() const;

    SharedSection section_;
    SectionView view_;
};

}  // namespace platform
