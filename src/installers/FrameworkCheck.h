#pragma once

#include <cstdint>

// The framework release every caller requires (4.5.2).
inline constexpr std::uint32_t kRequiredFrameworkRelease = 379893;

// Whether the framework's own setup entry names a release of at least `minimumRelease`.
// Any registry failure (missing key, missing or mistyped value) counts as absent.
bool IsFrameworkPresent(std::uint32_t minimumRelease);
