#include "platform/NamedObject.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Folders.h"

namespace platform {

int OpenNamedObjectFile(const std::string& name, bool create, bool exclusive) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        return -1;
    }
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) {
        return -1;
    }
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    if (create) {
        flags |= O_CREAT;
    }
    if (exclusive) {
        flags |= O_EXCL;
    }
    const int fd = ::open((folder + name).c_str(), flags, 0600);
    if (fd < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

InstanceObject::~InstanceObject() {
    Release();
}

InstanceObject::Outcome InstanceObject::Acquire(const std::string& name, std::size_t size) {
    Release();
    const int fd = OpenNamedObjectFile(name, /*create=*/true, /*exclusive=*/false);
    if (fd < 0) {
        return Outcome::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(fd);
        return held ? Outcome::HeldByAnother : Outcome::Failed;
    }
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return Outcome::Failed;
    }
    void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED) {
        ::close(fd);
        return Outcome::Failed;
    }
    fd_ = fd;
    view_ = view;
    size_ = size;
    return Outcome::Created;
}

void InstanceObject::Release() {
    if (view_) {
        ::munmap(view_, size_);
        view_ = nullptr;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace platform
