#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/render/FontWarmup.h"

namespace DuiLib {

// Starts loading, on a thread of its own, the fonts the given layouts' text is drawn in
// (FontsOfLayout), for windows about to open; the first thread to lay out text then finds
// them loaded. Keep the object
// until the window has drawn its first frame. Brings the video system up first (before any
// thread of the toolkit's starts).
std::unique_ptr<FontWarmup> WarmWindowFonts(const std::vector<std::wstring>& layouts);

}  // namespace DuiLib
