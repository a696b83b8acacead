#include "workflow/PackageSource.h"

#include <mutex>

#include "app/InstallerLog.h"
#include "platform/Environment.h"
#include "platform/FileDescriptors.h"
#include "platform/FileStatus.h"
#include "platform/Folders.h"
#include "workflow/RemoteConfig.h"

namespace {

std::mutex g_sourceLock;
PackageSourceSetting g_chosen;

std::string WithSlash(std::string location) {
    if (!location.empty() && !location.ends_with('/')) {
        location += '/';
    }
    return location;
}

}  // namespace

void UsePackageSource(const std::string& folder, const std::string& origin) {
    std::lock_guard lock(g_sourceLock);
    g_chosen = {WithSlash(folder), origin};
}

PackageSourceSetting ConfiguredPackageSource() {
    {
        std::lock_guard lock(g_sourceLock);
        if (!g_chosen.Empty()) {
            return g_chosen;
        }
    }
    if (std::string named = platform::EnvironmentText("VCX_PACKAGE_SOURCE"); !named.empty()) {
        return {WithSlash(std::move(named)), "VCX_PACKAGE_SOURCE"};
    }
    const std::string beside = platform::ExecutableFolder();
    if (!beside.empty() && platform::StatWithoutFollowing(beside + kLayoutIniName).regular) {
        return {beside, "layout.ini beside the program"};
    }
    return {};
}

std::optional<LoadedLayout> LoadLayout(const PackageSourceSetting& source,
                                       const TransferOptions& options, std::string* failure) {
    const auto refuse = [&](const std::string& why) -> std::optional<LoadedLayout> {
        if (failure) {
            *failure = why;
        }
        return std::nullopt;
    };
    if (source.Empty()) {
        return refuse("no layout is named");
    }
    std::string text;
    if (source.IsHttps()) {
        std::string why;
        text = FetchText(source.location + kLayoutIniName, options, &why);
        if (text.empty()) {
            return refuse("layout.ini of " + installer_log::LoggableUrl(source.location) +
                          " cannot be fetched" + (why.empty() ? "" : ": " + why));
        }
    } else if (source.location.find("://") != std::string::npos) {
        return refuse(installer_log::LoggableUrl(source.location) +
                      " is neither a folder nor an https address");
    } else if (source.location.front() != '/') {
        return refuse(installer_log::Printable(source.location) + " is not an absolute folder");
    } else {
        const auto bytes =
            platform::ReadRegularFile(source.location + kLayoutIniName, kMaxLayoutIniBytes);
        if (!bytes) {
            return refuse(installer_log::Printable(source.location + kLayoutIniName) +
                          " is missing, not a regular file, unreadable or larger than " +
                          std::to_string(kMaxLayoutIniBytes) + " bytes");
        }
        text = *bytes;
    }
    std::string why;
    auto index = ParseLayoutIni(text, &why);
    if (!index) {
        return refuse(installer_log::Printable(why));
    }
    return LoadedLayout{source, std::move(*index)};
}
