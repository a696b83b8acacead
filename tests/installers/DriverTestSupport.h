#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

namespace driver_tests {

// Every program of the build, the signed packages and the skin land in one folder, this
// test's own included.
inline std::filesystem::path Programs() { return platform::ExecutableFolder(); }

// A copy of one of the build's signed packages in `folder`, as a download leaves it.
inline std::filesystem::path CopyPackage(const std::string& name, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const auto target = folder / name;
    std::filesystem::copy_file(Programs() / "packages" / name, target,
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(target, std::filesystem::perms(0644));
    return target;
}

// A fresh installer state whose Config.ini says `install_netframe=<frameworkMode>`.
inline CInstallPublic* FreshInstallState(const std::filesystem::path& exeFolder,
                                         const std::string& frameworkMode) {
    DestroyInstallPublic();
    testing_support::WriteFile(exeFolder / "skin_anima" / "Config.ini",
                               "[Config]\ninstall_netframe=" + frameworkMode + "\n");
    CInstallPublic* state = GetInstallPublic();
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
