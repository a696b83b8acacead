#include "platform/VerifiedPackage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/FileDescriptors.h"
#include "platform/Folders.h"
#include "platform/SignatureVerifier.h"
#include "platform/UniqueFd.h"

namespace platform {
namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

std::string FileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Copies all of `from` into a new file `to` (mode 0700); false on any error.
bool CopyInto(int from, const std::string& to) {
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
    if (!out) {
        return false;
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
    // Closed before anything starts it: a file still open for writing cannot be executed.
    return out.Close() && copied && ::chmod(to.c_str(), 0700) == 0;
}

}  // namespace

std::optional<VerifiedPackage> VerifiedPackage::Prepare(const std::string& path,
                                                        PackageCheck* check) {
    return Prepare(path, DefaultTrustFolder(), check);
}

std::optional<VerifiedPackage> VerifiedPackage::Prepare(const std::string& path,
                                                        const std::string& trustFolder,
                                                        PackageCheck* check) {
    PackageCheck found;
    auto prepared = PrepareChecked(path, trustFolder, found);
    if (check) {
        *check = std::move(found);
    }
    return prepared;
}

std::optional<VerifiedPackage> VerifiedPackage::PrepareChecked(const std::string& path,
                                                               const std::string& trustFolder,
                                                               PackageCheck& check) {
    const std::string name = FileNameOf(path);
    const std::string runtime = PrivateRuntimeFolder();
    if (name.empty() || runtime.empty()) {
        check.failure = "no private runtime folder to copy it into";
        return std::nullopt;
    }
    const UniqueFd source(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!source || ::fstat(source.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        check.failure = "cannot be read as a regular file";
        return std::nullopt;
    }
    std::string folder = runtime + "package-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        check.failure = "no private folder could be made for its copy";
        return std::nullopt;
    }
    VerifiedPackage package(folder, folder + "/" + name);
    if (!CopyInto(source.Get(), package.path_)) {
        check.failure = "its private copy could not be written";
        return std::nullopt;
    }
    // The copy is checked, not the original: only we can write it, so it stays what was
    // checked until it is started.
    const UniqueFd copy(::open(package.path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const SignatureStatus status =
        copy ? VerifyPackageDescriptor(copy.Get(), trustFolder, &check.signerSubject)
             : SignatureStatus::Unreadable;
    if (status != SignatureStatus::Valid) {
        check.failure = DescribeSignatureStatus(status);
        return std::nullopt;
    }
    return package;
}

VerifiedPackage::VerifiedPackage(VerifiedPackage&& other) noexcept
    : folder_(std::move(other.folder_)), path_(std::move(other.path_)) {
    other.folder_.clear();
    other.path_.clear();
}

VerifiedPackage& VerifiedPackage::operator=(VerifiedPackage&& other) noexcept {
    if (this != &other) {
        Remove();
        folder_ = std::move(other.folder_);
        path_ = std::move(other.path_);
        other.folder_.clear();
        other.path_.clear();
    }
    return *this;
}

VerifiedPackage::~VerifiedPackage() {
    Remove();
}

void VerifiedPackage::Remove() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
    if (!folder_.empty()) {
        ::rmdir(folder_.c_str());
    }
    folder_.clear();
    path_.clear();
}

}  // namespace platform
