#include "platform/RobustMutex.h"

#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <new>

namespace platform {
namespace {

constexpr std::uint32_t kReady = 0x5854554d;  // "MUTX"

// `ready` is stored last by the creator, so an opener never uses a mutex that is still
// being initialised.
struct MutexFile {
    std::atomic<std::uint32_t> ready;
    std::uint32_t reserved;
    pthread_mutex_t mutex;
};

MutexFile* FileOf(const SectionView& view) {
    return view.Size() >= sizeof(MutexFile) ? static_cast<MutexFile*>(view.Data()) : nullptr;
}

}  // namespace

RobustMutex RobustMutex::Create(const std::string& name) {
    RobustMutex result;
    SharedSection section = SharedSection::Create(name, sizeof(MutexFile));
    SectionView view(section);
    MutexFile* file = FileOf(view);
    if (!file) {
        return result;
    }
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST);
    const int rc = pthread_mutex_init(&file->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (rc != 0) {
        return result;
    }
    file->ready.store(kReady, std::memory_order_release);
    result.section_ = std::move(section);
    result.view_ = std::move(view);
    return result;
}

RobustMutex RobustMutex::Open(const std::string& name) {
    RobustMutex result;
    SharedSection section = SharedSection::Open(name);
    SectionView view(section);
    MutexFile* file = FileOf(view);
    if (!file || file->ready.load(std::memory_order_acquire) != kReady) {
        return result;
    }
    result.section_ = std::move(section);
    result.view_ = std::move(view);
    return result;
}

pthread_mutex_t* RobustMutex::mutex() const {
    MutexFile* file = FileOf(view_);
    return file ? &file->mutex : nullptr;
}

RobustMutex::LockResult RobustMutex::Lock(int timeoutMs) {
    pthread_mutex_t* m = mutex();
    if (!m) {
        return LockResult::Failed;
    }
    int rc;
    if (timeoutMs < 0) {
        rc = pthread_mutex_lock(m);
    } else {
        timespec deadline{};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += timeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        rc = pthread_mutex_timedlock(m, &deadline);
    }
    switch (rc) {
        case 0:
            return LockResult::Acquired;
        case EOWNERDEAD:
            // The owner died holding it; whatever it left half-written is for the caller
            // to judge, the mutex itself is usable again.
            pthread_mutex_consistent(m);
            return LockResult::Abandoned;
        case ETIMEDOUT:
            return LockResult::TimedOut;
        default:
            return LockResult::Failed;
    }
}

void RobustMutex::Unlock() {
    if (pthread_mutex_t* m = mutex()) {
        pthread_mutex_unlock(m);
    }
}

void RobustMutex::Close() {
    view_.Unmap();
    section_.Close();
}

}  // namespace platform
