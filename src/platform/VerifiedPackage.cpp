#include "platform/VerifiedPackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/FileDescriptors.h"
#include "platform/FileSha256.h"
#include "platform/Folders.h"
#include "platform/SignatureVerifier.h"

namespace platform {
namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ErrorText(int error) {
    return std::strerror(error);
}

std::string OctalMode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Bytes an unprivileged writer may still put into the folder's file system; nullopt when
// that cannot be asked.
std::optional<std::uint64_t> FreeBytes(const std::string& folder) {
    struct statvfs info {};
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

// Copies all of `from` into a new file `to` (mode 0700); empty when done, else why not.
std::string CopyInto(int from, const std::string& to) {
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (!out) {
        return ErrorText(errno);
    }
    bool copied = false;
    switch (CopyInKernel(from, out.Get())) {
        case KernelCopyResult::Copied:
            copied = true;
            break;
        case KernelCopyResult::Unsupported: {
            std::vector<char> buffer(kCopyBlock);
            copied = CopyThroughBuffer(from, out.Get(), buffer.data(), buffer.size());
            break;
        }
        case KernelCopyResult::Failed:
            break;
    }
    const int copyError = errno;
    // Closed before anything starts it: a file still open for writing cannot be executed.
    if (!out.Close()) {
        return ErrorText(errno);
    }
    if (!copied) {
        return ErrorText(copyError);
    }
    return ::chmod(to.c_str(), 0700) == 0 ? std::string() : ErrorText(errno);
}

// The hash, then the signature, of the bytes behind `fd`; false with `check.failure` set
// when either refuses them.
bool CheckBytes(int fd, const std::optional<std::string>& expectedSha256,
                const std::string& trustFolder, PackageCheck& check) {
    if (expectedSha256) {
        std::string error;
        const auto actual = DescriptorSha256(fd, &error);
        if (!actual) {
            check.failure = "its SHA-256 cannot be computed: " + error;
            return false;
        }
        check.sha256 = *actual;
        if (*actual != *expectedSha256) {
            check.failure = "its SHA-256 " + *actual + " differs from the configuration's " +
                            *expectedSha256;
            return false;
        }
    }
    const SignatureStatus status = VerifyPackageDescriptor(fd, trustFolder, &check.signerSubject);
    if (status != SignatureStatus::Valid) {
        check.failure = DescribeSignatureStatus(status);
        return false;
    }
    return true;
}

}  // namespace

std::optional<VerifiedPackage> VerifiedPackage::Prepare(
    const std::string& path, const std::optional<std::string>& expectedSha256,
    PackageCheck* check) {
    return Prepare(path, expectedSha256, DefaultTrustFolder(), check);
}

std::optional<VerifiedPackage> VerifiedPackage::Prepare(
    const std::string& path, const std::optional<std::string>& expectedSha256,
    const std::string& trustFolder, PackageCheck* check) {
    PackageCheck found;
    auto prepared = PrepareChecked(path, expectedSha256, trustFolder, found);
    if (check) {
        *check = std::move(found);
    }
    return prepared;
}

std::optional<VerifiedPackage> VerifiedPackage::PrepareChecked(
    const std::string& path, const std::optional<std::string>& expectedSha256,
    const std::string& trustFolder, PackageCheck& check) {
    const std::string name = FileNameOf(path);
    // Non-blocking, so that a FIFO planted under the name cannot hold the open.
    UniqueFd source(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!source) {
        const int error = errno;
        check.failure = error == ELOOP ? "it is a symbolic link"
                                       : "it cannot be opened: " + ErrorText(error);
        return std::nullopt;
    }
    struct stat info {};
    if (name.empty() || ::fstat(source.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        check.failure = "it is not a regular file";
        return std::nullopt;
    }
    const auto size = static_cast<std::uint64_t>(info.st_size);

    const std::string runtime = PrivateRuntimeFolder();
    const auto free = FreeBytes(runtime);
    if (free && *free >= size + kRuntimeReserve) {
        std::string folder = runtime + "package-XXXXXX";
        if (!::mkdtemp(folder.data())) {
            check.failure = "no private folder could be made in " + runtime + ": " +
                            ErrorText(errno);
            return std::nullopt;
        }
        VerifiedPackage package;
        package.folder_ = folder;
        package.path_ = folder + "/" + name;
        if (const std::string error = CopyInto(source.Get(), package.path_); !error.empty()) {
            check.failure = "its private copy in " + runtime + " could not be written: " + error;
            return std::nullopt;
        }
        // The copy is checked, not the original: only we can write it, so it stays what was
        // checked until it is started.
        const UniqueFd copy(::open(package.path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!copy) {
            check.failure = "its private copy cannot be read: " + ErrorText(errno);
            return std::nullopt;
        }
        if (!CheckBytes(copy.Get(), expectedSha256, trustFolder, check)) {
            return std::nullopt;
        }
        package.executable_ = package.path_;
        check.where = "a private copy in " + folder;
        return package;
    }

    // No room for a copy: the downloaded file is started through the descriptor checked
    // here, and only when nobody but us could change its bytes in between.
    const std::string whyInPlace =
        runtime.empty() ? std::string("there is no private runtime folder for a copy")
        : free          ? runtime + " has " + std::to_string(*free) + " bytes free for its " +
                     std::to_string(size)
                        : "the free space of " + runtime + " cannot be asked";
    if (info.st_uid != ::geteuid()) {
        check.failure = whyInPlace + ", and it cannot start where it is: it belongs to user " +
                        std::to_string(info.st_uid);
        return std::nullopt;
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        check.failure = whyInPlace + ", and it cannot start where it is: others may write to it " +
                        "(mode " + OctalMode(info.st_mode) + ")";
        return std::nullopt;
    }
    if (!CheckBytes(source.Get(), expectedSha256, trustFolder, check)) {
        return std::nullopt;
    }
    // Only a verified package becomes executable, and never set-id.
    const mode_t mode = (info.st_mode & 0755) | S_IXUSR;
    if (::fchmod(source.Get(), mode) != 0) {
        check.failure = "it cannot be made executable: " + ErrorText(errno);
        return std::nullopt;
    }
    VerifiedPackage package;
    package.path_ = path;
    package.executable_ = "/proc/self/fd/" + std::to_string(source.Get());
    package.descriptor_ = std::move(source);
    check.where = "in place (" + whyInPlace + ")";
    return package;
}

VerifiedPackage::VerifiedPackage(VerifiedPackage&& other) noexcept
    : folder_(std::move(other.folder_)),
      path_(std::move(other.path_)),
      executable_(std::move(other.executable_)),
      descriptor_(std::move(other.descriptor_)) {
    other.folder_.clear();
    other.path_.clear();
    other.executable_.clear();
}

VerifiedPackage& VerifiedPackage::operator=(VerifiedPackage&& other) noexcept {
    if (this != &other) {
        Remove();
        folder_ = std::move(other.folder_);
        path_ = std::move(other.path_);
        executable_ = std::move(other.executable_);
        descriptor_ = std::move(other.descriptor_);
        other.folder_.clear();
        other.path_.clear();
        other.executable_.clear();
    }
    return *this;
}

VerifiedPackage::~VerifiedPackage() {
    Remove();
}

void VerifiedPackage::Remove() {
    // A package started in place is the user's download: only a copy is ever deleted.
    if (!folder_.empty()) {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
        ::rmdir(folder_.c_str());
    }
    descriptor_.Reset();
    folder_.clear();
    path_.clear();
    executable_.clear();
}

}  // namespace platform
