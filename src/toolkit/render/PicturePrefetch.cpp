#include "toolkit/render/PicturePrefetch.h"

namespace DuiLib {

PicturePrefetch::PicturePrefetch(const std::vector<std::wstring>& files) {
    for (const std::wstring& file : files) {
        if (std::shared_ptr<Picture> promise = PromisePicture(file)) {
            promised_.push_back(std::move(promise));
        }
    }
    worker_ = std::thread(&PicturePrefetch::Run, this);
}

PicturePrefetch::~PicturePrefetch() {
    stop_ = true;
    Wait();
}

void PicturePrefetch::Wait() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void PicturePrefetch::Run() {
    for (std::shared_ptr<Picture>& promise : promised_) {
        // Stopped: a picture a window took is still read, since the window waits for it.
        if (stop_ && WithdrawUnclaimedPromise(promise)) {
            continue;
        }
        promise->KeepPromise();
    }
}

}  // namespace DuiLib
