#include "toolkit/system/FramePrefault.h"

#include <cstring>

#include "platform/LargeBuffer.h"

namespace DuiLib::detail {

FramePrefault::~FramePrefault() {
    Finish();
}

void FramePrefault::Start(void* pixels, std::size_t bytes) {
    Finish();
    if (!pixels || bytes == 0) {
        return;
    }
    worker_ = std::thread([pixels, bytes] {
        platform::MapWritableNow(pixels, bytes);
        std::memset(pixels, 0, bytes);
    });
}

void FramePrefault::Finish() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

}  // namespace DuiLib::detail
