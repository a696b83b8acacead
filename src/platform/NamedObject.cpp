#include "platform/NamedObject.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/Folders.h"

namespace platform {

UniqueFd OpenNamedObjectFile(const std::string& name, bool create, bool exclusive) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        return {};
    }
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) {
        return {};
    }
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    if (create) {
        flags |= O_CREAT;
    }
    if (exclusive) {
        flags |= O_EXCL;
    }
    UniqueFd fd(::open((folder + name).c_str(), flags, 0600));
    if (!fd) {
        return {};
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        return {};
    }
    return fd;
}

InstanceObject::~InstanceObject() {
    Release();
}

InstanceObject::Outcome InstanceObject::Acquire(const std::string& name, std::size_t size) {
    Release();
    UniqueFd fd = OpenNamedObjectFile(name, /*create=*/true, /*exclusive=*/false);
    if (!fd) {
        return Outcome::Failed;
    }
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? Outcome::HeldByAnother : Outcome::Failed;
    }
    if (::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) {
        return Outcome::Failed;
    }
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
    if (view == MAP_FAILED) {
        return Outcome::Failed;
    }
    // What a dead holder published (a window that is gone, whose number the X server may
    // give to another program's window) must not reach a later copy.
    std::memset(view, 0, size);
    fd_ = std::move(fd);
    view_ = view;
    size_ = size;
    return Outcome::Created;
}

void InstanceObject::Publish(std::uint64_t value) {
    if (view_ && size_ >= sizeof(value)) {
        std::memcpy(view_, &value, sizeof(value));
    }
}

std::optional<std::uint64_t> ReadPublishedNumber(const std::string& name) {
    UniqueFd fd = OpenNamedObjectFile(name, /*create=*/false, /*exclusive=*/false);
    if (!fd) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    if (::pread(fd.Get(), &value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value))) {
        return std::nullopt;
    }
    return value;
}

void InstanceObject::Release() {
    if (view_) {
        ::munmap(view_, size_);
        view_ = nullptr;
    }
    fd_.Reset();
}

}  // namespace platform
