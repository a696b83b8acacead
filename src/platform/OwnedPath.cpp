#include "platform/OwnedPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

std::string Reason(const std::string& path, const std::string& what) {
    return path + ": " + what;
}

bool TrustedOwner(const struct stat& info) {
    return info.st_uid == ::geteuid() || info.st_uid == 0;
}

// Why the folder `info` describes cannot be trusted, or "".
std::string FolderFault(const struct stat& info) {
    if (!S_ISDIR(info.st_mode)) {
        return "not a folder";
    }
    if (!TrustedOwner(info)) {
        return "belongs to uid " + std::to_string(info.st_uid) + ", not to this user";
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0) {
        return "others may write to it";
    }
    return {};
}

}  // namespace

UniqueFd OpenOwnedFolder(const std::filesystem::path& path, bool create, std::string& why) {
    if (!path.is_absolute()) {
        why = Reason(path.string(), "not an absolute path");
        return {};
    }
    constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd folder(::open("/", kFolderFlags));
    std::filesystem::path walked = "/";
    for (auto part = std::next(path.begin()); folder; ++part) {
        struct stat info {};
        if (::fstat(folder.Get(), &info) != 0) {
            why = Reason(walked.string(), std::strerror(errno));
            return {};
        }
        if (const std::string fault = FolderFault(info); !fault.empty()) {
            why = Reason(walked.string(), fault);
            return {};
        }
        while (part != path.end() && (part->empty() || *part == ".")) {
            ++part;
        }
        if (part == path.end()) {
            return folder;
        }
        const std::string name = part->string();
        walked /= name;
        if (name == "..") {
            why = Reason(walked.string(), "a path through \"..\" is not followed");
            return {};
        }
        UniqueFd next(::openat(folder.Get(), name.c_str(), kFolderFlags));
        if (!next && errno == ENOENT && create) {
            if (::mkdirat(folder.Get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
                why = Reason(walked.string(), std::string("cannot be made: ") + std::strerror(errno));
                return {};
            }
            next = UniqueFd(::openat(folder.Get(), name.c_str(), kFolderFlags));
        }
        if (!next) {
            why = Reason(walked.string(), errno == ELOOP || errno == ENOTDIR
                                              ? "a symbolic link or not a folder"
                                              : std::strerror(errno));
            return {};
        }
        folder = std::move(next);
    }
    why = Reason("/", std::strerror(errno));
    return {};
}

UniqueFd OpenOwnedFile(int folder, const std::string& name, unsigned mode,
                       const std::string& shownPath, std::string& why) {
    UniqueFd file(::openat(folder, name.c_str(),
                           O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY |
                               O_CLOEXEC,
                           static_cast<mode_t>(mode)));
    if (!file) {
        why = Reason(shownPath, errno == ELOOP ? "a symbolic link" : std::strerror(errno));
        return {};
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        why = Reason(shownPath, std::strerror(errno));
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        why = Reason(shownPath, "not a regular file");
        return {};
    }
    if (info.st_uid != ::geteuid()) {
        why = Reason(shownPath, "belongs to uid " + std::to_string(info.st_uid) +
                                    ", not to this user");
        return {};
    }
    if (info.st_nlink != 1) {
        why = Reason(shownPath, "has more than one name (a hard link)");
        return {};
    }
    return file;
}

std::optional<std::string> ReadTail(int fd, std::size_t cap) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        return std::nullopt;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    off_t offset = size > cap ? static_cast<off_t>(size - cap) : 0;
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < cap) {
        const std::size_t want = std::min(sizeof buffer, cap - bytes.size());
        const ssize_t got = ::pread(fd, buffer, want, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
        offset += got;
    }
    return bytes;
}

}  // namespace platform
