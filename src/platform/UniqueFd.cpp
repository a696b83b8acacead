#include "platform/UniqueFd.h"

#include <unistd.h>

namespace platform {

void UniqueFd::Reset(int fd) noexcept {
    if (fd_ >= 0 && fd_ != fd) {
        ::close(fd_);
    }
    fd_ = fd;
}

bool UniqueFd::Close() noexcept {
    if (fd_ < 0) {
        return true;
    }
    const int fd = Release();
    return ::close(fd) == 0;
}

}  // namespace platform
