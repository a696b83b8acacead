#pragma once

#include <string>

#include "platform/UniqueFd.h"

namespace platform {

// An exclusive lock on a lock file, held while the object lives. It is an flock, so it ends
// with its holder's process, crash or not; the holder removes the file as it lets go, so
// nothing is left behind in the folder. The descriptor is close-on-exec: programs we start
// cannot keep a lock alive.
class FileLock {
public:
    enum class Outcome { Held, HeldByAnother, Failed };

    FileLock() = default;
    FileLock(FileLock&& other) noexcept = default;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

    // Takes the lock of `path` (created with mode 0600, never through a symbolic link)
    // without waiting. `error` gets the cause of a failure in words.
    Outcome TryAcquire(const std::string& path, std::string* error = nullptr);
    bool Held() const { return fd_.Valid(); }
    // Removes the file and lets go; harmless when nothing is held.
    void Release();

private:
    UniqueFd fd_;
    std::string path_;
};

}  // namespace platform
