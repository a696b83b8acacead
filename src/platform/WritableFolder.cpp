#include "platform/WritableFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

FolderCheck Problem(FolderProblem problem, const std::string& path, int error) {
    return {problem, path + ": " + std::strerror(error)};
}

}  // namespace

FolderCheck PrepareWritableFolder(const std::string& folder) {
    if (folder.empty() || folder.front() != '/') {
        return Problem(FolderProblem::CannotCreate, folder, ENOENT);
    }
    std::string path = folder;
    if (path.back() != '/') {
        path += '/';
    }
    // Each prefix in turn, so that the answer names the first step that failed.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (prefix.back() == '/') {
            continue;  // a doubled separator
        }
        struct stat info {};
        if (::stat(prefix.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                return Problem(FolderProblem::NotAFolder, prefix, ENOTDIR);
            }
            continue;
        }
        if (errno == ENOTDIR) {
            return Problem(FolderProblem::NotAFolder, prefix, ENOTDIR);
        }
        if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
            return Problem(FolderProblem::CannotCreate, prefix, errno);
        }
        if (::stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return Problem(FolderProblem::NotAFolder, prefix, ENOTDIR);
        }
    }
    // access() also answers for root, who passes permission bits but not a read-only mount.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        return Problem(FolderProblem::NotWritable, folder, errno);
    }
    return {};
}

}  // namespace platform
