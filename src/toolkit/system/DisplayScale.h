#pragma once

#include <optional>
#include <string_view>

namespace DuiLib::detail {

// The display's scale factor, from the first that says: the toolkit's own VCX_UI_SCALE
// (whole or fractional, "1.5"), GDK_SCALE (whole), the X resource Xft.dpi divided by 96.
// 1 when none does. Fractions are kept to quarter steps; the factor stays within 1..4.
double ReadDisplayScale();
// A factor as text ("2", "1.5"): nothing when it is not a number within 1..4.
std::optional<double> ParseScale(std::string_view text);

}  // namespace DuiLib::detail
