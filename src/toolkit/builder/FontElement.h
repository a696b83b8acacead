#pragma once

#include <pugixml.hpp>

#include "toolkit/render/SkinDesc.h"

namespace DuiLib {

// A layout's `Font` element as a font: `name` (the family), `size` in pixels (1 to 512, 12
// when missing or unreadable), `bold`, `italic`, `underline`.
TFontInfo FontOfElement(const pugi::xml_node& node);

// A `Font` element's id: its `id` attribute (0 to 65536), else one past the largest id so far,
// which `next` carries from one element of a layout to the next.
int FontIdOf(const pugi::xml_node& node, int& next);

}  // namespace DuiLib
