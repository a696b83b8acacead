#include "toolkit/window/WindowPictures.h"

#include <algorithm>

#include "toolkit/builder/LayoutResources.h"
#include "toolkit/system/MessageQueue.h"

namespace DuiLib {

std::unique_ptr<PicturePrefetch> PrefetchWindowPictures(const std::vector<std::wstring>& layouts,
                                                        std::vector<std::wstring> pictures) {
    if (!detail::EnsureVideo()) {
        return nullptr;
    }
    std::vector<std::wstring> files;
    for (const std::wstring& layout : layouts) {
        for (std::wstring& file : PicturesOfLayout(layout)) {
            files.push_back(std::move(file));
        }
    }
    for (std::wstring& file : pictures) {
        if (std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(std::move(file));
        }
    }
    return std::make_unique<PicturePrefetch>(std::move(files));
}

}  // namespace DuiLib
