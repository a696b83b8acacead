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
// The largest quarter step at most `scale` at which a window of `needWidth` by `needHeight`
// layout units fits `workWidth` by `workHeight` display pixels; 1 when even 1 does not fit,
// `scale` when no size is needed or the work area is unknown (0).
double FitScale(double scale, int workWidth, int workHeight, int needWidth, int needHeight);

}  // namespace DuiLib::detail
