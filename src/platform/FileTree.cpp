#include "platform/FileTree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>

#include "platform/FileDescriptors.h"
#include "platform/UniqueFd.h"

namespace platform {

namespace {

std::string Cause(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

bool MakeFolders(const std::string& root, const std::string& relative,
                 std::set<std::string>& made, std::string* why) {
    std::size_t slash = 0;
    while ((slash = relative.find('/', slash)) != std::string::npos) {
        const std::string folder = relative.substr(0, slash);
        ++slash;
        if (!made.insert(folder).second) {
            continue;
        }
        const std::string full = root + "/" + folder;
        if (::mkdir(full.c_str(), 0700) != 0 && errno != EEXIST) {
            *why = Cause("cannot create " + full, errno);
            return false;
        }
    }
    return true;
}

bool WriteTree(const std::string& root, const std::vector<TreeFile>& files, std::string* why) {
    std::set<std::string> made;
    for (const TreeFile& file : files) {
        if (!IsPlainRelativePath(file.path)) {
            *why = "refused a file name that leaves its folder: " + file.path;
            return false;
        }
        if (!MakeFolders(root, file.path, made, why)) {
            return false;
        }
        const std::string full = root + "/" + file.path;
        UniqueFd fd(::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                           0600));
        if (!fd) {
            *why = Cause("cannot create " + full, errno);
            return false;
        }
        if (!WriteAllBytes(fd.Get(), file.bytes.data(), file.bytes.size())) {
            *why = Cause("cannot write " + full, errno);
            return false;
        }
        if (!fd.Close()) {
            *why = Cause("cannot write " + full, errno);
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsPlainRelativePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

PublishOutcome PublishFileTree(const std::string& folder, const std::vector<TreeFile>& files,
                               std::string* why) {
    std::string trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') {
        trimmed.pop_back();
    }
    struct stat existing {};
    if (::lstat(trimmed.c_str(), &existing) == 0) {
        return PublishOutcome::AlreadyThere;
    }
    std::string pattern = trimmed + ".partial-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        *why = Cause("cannot create a folder beside " + trimmed, errno);
        return PublishOutcome::Failed;
    }
    const std::string temp = pattern;
    std::error_code ignored;
    if (!WriteTree(temp, files, why)) {
        std::filesystem::remove_all(temp, ignored);
        return PublishOutcome::Failed;
    }
    if (::rename(temp.c_str(), trimmed.c_str()) != 0) {
        const int error = errno;
        std::filesystem::remove_all(temp, ignored);
        // Another copy renamed its complete tree there first.
        if (error == EEXIST || error == ENOTEMPTY) {
            return PublishOutcome::AlreadyThere;
        }
        *why = Cause("cannot rename " + temp + " to " + trimmed, error);
        return PublishOutcome::Failed;
    }
    return PublishOutcome::Published;
}

std::optional<std::string> ReadFileRange(const std::string& path, std::uint64_t offset,
                                         std::size_t length) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        return std::nullopt;
    }
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(fd.Get(), bytes.data() + done, length - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        done += static_cast<std::size_t>(got);
    }
    return bytes;
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace platform
