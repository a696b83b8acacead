#pragma once

#include <pugixml.hpp>

#include "toolkit/render/SkinDesc.h"

namespace DuiLib {

// A layout's `Font` element as a font: `name` (the family), `size` in pixels (1 to 512, 12
// when missing or unreadable), `bold`, `italic`, `underline`.
TFontInfo FontOfElement(const pugi::xml_node& node);

}  // namespace DuiLib
