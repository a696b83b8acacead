#include "toolkit/render/PicturePrefetch.h"

namespace DuiLib {

PicturePrefetch::PicturePrefetch(std::vector<std::wstring> files)
    : files_(std::move(files)), worker_(&PicturePrefetch::Run, this) {}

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
    for (const std::wstring& file : files_) {
        if (stop_) {
            return;
        }
        if (PicturePtr picture = LoadPicture(file)) {
            held_.push_back(std::move(picture));
        }
    }
}

}  // namespace DuiLib
