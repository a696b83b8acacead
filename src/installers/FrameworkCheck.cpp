#include "installers/FrameworkCheck.h"

#include "platform/Registry.h"

namespace {
constexpr const char* kFrameworkKey = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
}

bool IsFrameworkPresent(std::uint32_t minimumRelease) {
    const auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine,
                                                 kFrameworkKey, platform::RegistryView::Default);
    if (!key) {
        return false;
    }
    std::uint32_t release = 0;
    platform::RegistryValue value;
    switch (key->Query("Release", value)) {
        case platform::RegistryStatus::Ok:
            if (value.type != platform::kRegDword) {
                return false;
            }
            release = value.dword;
            break;
        case platform::RegistryStatus::ValueNotFound:
            // A framework 4 from before release numbers only says that it is installed.
            if (key->Query("Install", value) != platform::RegistryStatus::Ok ||
                value.type != platform::kRegDword || value.dword != 1) {
                return false;
            }
            release = 0;
            break;
        default:
            return false;
    }
    return release >= minimumRelease;
}
