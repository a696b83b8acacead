#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"

// A named object shared between processes of one user: a file in the private runtime
// folder, created with mode 0600 and never through a symbolic link.
namespace platform {

// The single-instance object: a small shared mapping whose holder keeps an exclusive lock
// on it. The lock goes with the process, so the object stops counting the moment its
// holder exits, crash or not. The descriptor is close-on-exec: programs we start do not
// inherit it and cannot keep a dead installer "running".
class InstanceObject {
public:
    enum class Outcome { Created, HeldByAnother, Failed };

    InstanceObject() = default;
    ~InstanceObject();
    InstanceObject(const InstanceObject&) = delete;
    InstanceObject& operator=(const InstanceObject&) = delete;

    // Takes the object named `name` of `size` bytes: Created when this process now holds it.
    Outcome Acquire(const std::string& name, std::size_t size);
    void* View() const { return view_; }
    bool Held() const { return view_ != nullptr; }
    void Release();
    // Leaves a number in the object for a copy started later to read (the window it should
    // bring forward); nothing when the object is not held or too small.
    void Publish(std::uint64_t value);

private:
    UniqueFd fd_;
    void* view_ = nullptr;
    std::size_t size_ = 0;
};

// The number the holder of the single-instance object `name` published (0 before it did),
// or nothing when no such object of ours can be read.
std::optional<std::uint64_t> ReadPublishedNumber(const std::string& name);

// Opens (creating when asked) a named object file in the private runtime folder. Refuses
// names with "/" and files not owned by this user. Invalid when that fails.
UniqueFd OpenNamedObjectFile(const std::string& name, bool create, bool exclusive);

}  // namespace platform
