#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/render/SkinDesc.h"

namespace DuiLib {

// The picture files a layout names in its picture attributes (`bkimage`, `normalimage`, …,
// either a bare file name or `file='…'`), each once, in the order they appear; a kind of
// control's `Default` pictures count where a control of that kind appears without its own.
// Empty when the layout cannot be read. Used to read a window's pictures before it is built.
std::vector<std::wstring> PicturesOfLayout(std::wstring_view layoutFile);

// The fonts a layout's text is drawn in (its `Font` elements, as the builder reads and numbers
// them): its default font, then each font its controls name (a `font` attribute, of their own
// or in a `Default` list), each once, in the order they are first named. A declared font that
// nothing names is left out: it is loaded when it is first drawn. Empty when the layout cannot
// be read. Used to load a window's fonts before it is built.
std::vector<TFontInfo> FontsOfLayout(std::wstring_view layoutFile);

}  // namespace DuiLib
