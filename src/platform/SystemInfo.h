#pragma once

#include <cstdint>

namespace platform {

inline constexpr std::uint16_t kProcessorArchitectureIntel = 0;
inline constexpr std::uint16_t kProcessorArchitectureArm = 5;
inline constexpr std::uint16_t kProcessorArchitectureIa64 = 6;
inline constexpr std::uint16_t kProcessorArchitectureAmd64 = 9;
inline constexpr std::uint16_t kProcessorArchitectureArm64 = 12;
inline constexpr std::uint16_t kProcessorArchitectureUnknown = 0xffff;

// The fields of the system information record that the installer reads.
struct SystemInfo {
    std::uint16_t processorArchitecture = kProcessorArchitectureUnknown;
    std::uint32_t pageSize = 0;
    std::uint32_t numberOfProcessors = 0;
};

// What the machine is, independent of how this program was built.
SystemInfo NativeSystemInfo();

// Processors available to this process (at least 1).
int ProcessorCount();

}  // namespace platform
