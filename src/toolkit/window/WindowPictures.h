#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/render/PicturePrefetch.h"

namespace DuiLib {

// Starts reading the pictures the given layouts name, and further picture files, for windows
// about to open; the object holds them until it goes. The video system comes up first: the
// display's scale picks the art. Null when there is no display.
std::unique_ptr<PicturePrefetch> PrefetchWindowPictures(const std::vector<std::wstring>& layouts,
                                                        std::vector<std::wstring> pictures = {});

}  // namespace DuiLib
