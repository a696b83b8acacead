#pragma once

#include <cstdint>
#include <string>

// A progress record. Records of a segment download carry its address and index; the
// manager's records carry neither. Strings of 8 bits hold UTF-8.
struct _tagDownloadInfo {
    std::string source;
    std::wstring label;
    double percent = 0.0;
    std::string speedText;
    std::string remainingText;
    std::int32_t segmentIndex = 0;
    std::int32_t phase = 0;  // see kPhaseDownloading, kPhaseInstalling
};

inline constexpr std::int32_t kPhaseDownloading = 1;
inline constexpr std::int32_t kPhaseInstalling = 2;
