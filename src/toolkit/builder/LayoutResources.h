#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/render/SkinDesc.h"

namespace DuiLib {

// The picture files a layout names in its picture attributes (`bkimage`, `normalimage`, …,
// either a bare file name or `file='…'`), each once, in the order they appear; empty when the
// layout cannot be read. Used to read a window's pictures before it is built.
std::vector<std::wstring> PicturesOfLayout(std::wstring_view layoutFile);

// The fonts a layout declares (its `Font` elements, as the builder reads them), each once, in
// their order; empty when the layout cannot be read. Used to load them before the window is
// built.
std::vector<TFontInfo> FontsOfLayout(std::wstring_view layoutFile);

}  // namespace DuiLib
