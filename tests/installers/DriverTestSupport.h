#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

namespace driver_tests {

// The general helpers every driver test uses, reachable through this namespace.
using testing_support::IsolatedMachine;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::ScopedEnv;
using testing_support::SplitLines;
using testing_support::TempDir;
using testing_support::WriteFile;

// Every program of the build, the signed packages and the skin land in one folder, this
// test's own included.
inline std::filesystem::path Programs() {
    return platform::ExecutableFolder();
}

inline constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "VT-CX-5B0D8E47-C13A-4A92-B7E6-0F4C91D2E385_is1";

// The InstallLocation of the product's uninstall entry in the 32-bit registry view; none
// when there is no entry.
inline std::optional<std::string> InstalledLocation() {
    auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, kUninstallKey,
                                           platform::RegistryView::Bits32);
    platform::RegistryValue location;
    if (!key || key->Query("InstallLocation", location) != platform::RegistryStatus::Ok) {
        return std::nullopt;
    }
    return location.text;
}

// A copy of one of the build's signed packages in `folder`, as a download leaves it.
inline std::filesystem::path CopyPackage(const std::string& name,
                                         const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto target = folder / name;
    std::filesystem::copy_file(Programs() / "packages" / name, target,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms(0644));
    return target;
}

// An installer state of the test's own whose Config.ini says
// `install_netframe=<frameworkMode>`; a driver reads it once given it (UseInstallState).
inline std::unique_ptr<CInstallPublic> FreshInstallState(const std::filesystem::path& exeFolder,
                                                         const std::string& frameworkMode) {
    testing_support::WriteFile(exeFolder / "skin_anima" / "Config.ini",
                               "[Config]\ninstall_netframe=" + frameworkMode + "\n");
    auto state = std::make_unique<CInstallPublic>();
    state->LoadConfig(FromUtf8(exeFolder.string() + "/"));
    return state;
}

// Every progress report a driver made, from whichever thread.
class ReportLog {
public:
    struct Report {
        std::wstring name;
        double percent;
        std::chrono::steady_clock::time_point at;
    };

    auto Callback() {
        return [this](const std::wstring& name, const double& percent) {
            std::lock_guard lock(mutex_);
            reports_.push_back({name, percent, std::chrono::steady_clock::now()});
        };
    }
    std::vector<Report> Reports() const {
        std::lock_guard lock(mutex_);
        return reports_;
    }
    std::vector<double> Percents() const {
        std::vector<double> out;
        for (const auto& report : Reports()) {
            out.push_back(report.percent);
        }
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
};

}  // namespace driver_tests
