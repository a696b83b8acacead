#include "platform/SharedSection.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/Folders.h"
#include "platform/NamedObject.h"

namespace platform {

bool RemoveNamedObject(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) {
        return false;
    }
    const std::string folder = PrivateRuntimeFolder();
    if (folder.empty()) {
        return false;
    }
    return ::unlink((folder + name).c_str()) == 0 || errno == ENOENT;
}

SharedSection::SharedSection(UniqueFd fd, std::string ownedName)
    : fd_(std::move(fd)), ownedName_(std::move(ownedName)) {
    struct stat info {};
    if (!ownedName_.empty() && ::fstat(fd_.Get(), &info) == 0) {
        device_ = info.st_dev;
        inode_ = info.st_ino;
    }
}

SharedSection SharedSection::Create(const std::string& name, std::size_t size) {
    errno = 0;
    UniqueFd fd = OpenNamedObjectFile(name, /*create=*/true, /*exclusive=*/true);
    if (!fd && errno == EEXIST && RemoveNamedObject(name)) {
        fd = OpenNamedObjectFile(name, /*create=*/true, /*exclusive=*/true);
    }
    if (!fd) {
        return {};
    }
    if (::ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) {
        fd.Reset();
        RemoveNamedObject(name);
        return {};
    }
    return SharedSection(std::move(fd), name);
}

SharedSection SharedSection::Open(const std::string& name) {
    UniqueFd fd = OpenNamedObjectFile(name, /*create=*/false, /*exclusive=*/false);
    return fd ? SharedSection(std::move(fd), {}) : SharedSection();
}

SharedSection::SharedSection(SharedSection&& other) noexcept
    : fd_(std::move(other.fd_)),
      ownedName_(std::exchange(other.ownedName_, {})),
      device_(other.device_),
      inode_(other.inode_) {}

SharedSection& SharedSection::operator=(SharedSection&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::move(other.fd_);
        ownedName_ = std::exchange(other.ownedName_, {});
        device_ = other.device_;
        inode_ = other.inode_;
    }
    return *this;
}

SharedSection::~SharedSection() {
    Close();
}

void SharedSection::Close() {
    fd_.Reset();
    if (!ownedName_.empty()) {
        const std::string folder = PrivateRuntimeFolder();
        struct stat info {};
        if (!folder.empty() && ::lstat((folder + ownedName_).c_str(), &info) == 0 &&
            info.st_dev == device_ && info.st_ino == inode_) {
            ::unlink((folder + ownedName_).c_str());
        }
        ownedName_.clear();
    }
}

SectionView::SectionView(const SharedSection& section) {
    if (!section.Valid()) {
        return;
    }
    struct stat info {};
    if (::fstat(section.Descriptor(), &info) != 0 || info.st_size <= 0) {
        return;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, section.Descriptor(), 0);
    if (data == MAP_FAILED) {
        return;
    }
    data_ = data;
    size_ = size;
}

SectionView::SectionView(SectionView&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
}

SectionView& SectionView::operator=(SectionView&& other) noexcept {
    if (this != &other) {
        Unmap();
        data_ = other.data_;
        size_ = other.size_;
        other.data_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

SectionView::~SectionView() {
    Unmap();
}

void SectionView::Unmap() {
    if (data_) {
        ::munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
}

}  // namespace platform
