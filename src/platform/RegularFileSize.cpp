#include "platform/RegularFileSize.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/UniqueFd.h"

namespace platform {

std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace platform
