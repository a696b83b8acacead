#include "platform/Folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {
namespace {

std::string WithTrailingSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// A private folder must be a real directory of ours that nobody else can enter or plant in.
bool IsPrivateFolder(const std::string& folder) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        return false;
    }
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

std::string EnvFolder(const char* name) {
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : std::string();
}

// The folder with a final "/", created 0700 when missing; "" when it is not private.
std::string UsablePrivateFolder(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return {};
    }
    return IsPrivateFolder(folder) ? WithTrailingSlash(folder) : std::string();
}

}  // namespace

std::string PrivateRuntimeFolder() {
    // A folder named by the environment that is not private (another user's, a link) is
    // passed over, never used: files written there could be read or replaced by others.
    const std::string candidates[] = {EnvFolder("VCX_RUNTIME_DIR"), EnvFolder("XDG_RUNTIME_DIR"),
                                      "/tmp/vcx-" + std::to_string(::geteuid())};
    for (const std::string& folder : candidates) {
        if (folder.empty()) {
            continue;
        }
        if (std::string usable = UsablePrivateFolder(folder); !usable.empty()) {
            return usable;
        }
    }
    return {};
}

std::string ProfileFolder() {
    std::string home = EnvFolder("HOME");
    if (home.empty()) {
        std::vector<char> buffer(16384);
        struct passwd entry {};
        struct passwd* found = nullptr;
        if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir && *found->pw_dir) {
            home = found->pw_dir;
        }
    }
    return WithTrailingSlash(home);
}

bool RunsAsAdministrator() {
    return ::geteuid() == 0;
}

std::string ProgramsFolder() {
    if (RunsAsAdministrator()) {
        return "/opt";
    }
    // A relative XDG value is invalid by that convention and must be ignored, or the
    // product would land somewhere under whatever folder the installer was started from.
    if (const std::string data = EnvFolder("XDG_DATA_HOME"); data.starts_with('/')) {
        std::string folder = data;
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    }
    const std::string home = ProfileFolder();
    return home.empty() ? std::string() : home + ".local/share";
}

std::string ExecutablePath() {
    std::vector<char> buffer(4096);
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) {
        return {};
    }
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string ExecutableFolder() {
    const std::string path = ExecutablePath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {

std::string& ChosenSkinFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

std::string SkinFolder() {
    const std::string& chosen = ChosenSkinFolder();
    return chosen.empty() ? ExecutableFolder() + "skin_anima/" : chosen;
}

void UseSkinFolder(const std::string& folder) {
    ChosenSkinFolder() = WithTrailingSlash(folder);
}

}  // namespace platform
