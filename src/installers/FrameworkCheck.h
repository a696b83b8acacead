#pragma once

#include <cstdint>
#include <optional>

// The framework release every caller requires (4.5.2).
inline constexpr std::uint32_t kRequiredFrameworkRelease = 379893;

// The release the framework's own setup entry names; 0 for a framework 4 from before
// release numbers, whose entry only says that it is installed. Any registry failure
// (missing key, missing or mistyped value) counts as no framework: nullopt.
std::optional<std::uint32_t> InstalledFrameworkRelease();

// Whether the installed framework's release is at least `minimumRelease`.
bool IsFrameworkPresent(std::uint32_t minimumRelease);
