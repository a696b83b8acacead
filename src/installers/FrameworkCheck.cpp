#include "installers/FrameworkCheck.h"

#include "platform/Registry.h"

namespace {
constexpr const char* kFrameworkKey = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
}

std::optional<std::uint32_t> InstalledFrameworkRelease() {
    const auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine,
                                                 kFrameworkKey, platform::RegistryView::Default);
    if (!key) {
        return std::nullopt;
    }
    platform::RegistryValue value;
    switch (key->Query("Release", value)) {
        case platform::RegistryStatus::Ok:
            if (value.type != platform::kRegDword) {
                return std::nullopt;
            }
            return value.dword;
        case platform::RegistryStatus::ValueNotFound:
            if (key->Query("Install", value) != platform::RegistryStatus::Ok ||
                value.type != platform::kRegDword || value.dword != 1) {
                return std::nullopt;
            }
            return 0;
        default:
            return std::nullopt;
    }
}

bool IsFrameworkPresent(std::uint32_t minimumRelease) {
    const auto release = InstalledFrameworkRelease();
    return release && *release >= minimumRelease;
}
