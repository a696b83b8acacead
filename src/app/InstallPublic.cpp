#include "app/InstallPublic.h"

#include <atomic>
#include <cstdlib>

#include "app/FileHelpers.h"
#include "app/PathHelpers.h"
#include "app/TextConversion.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"

namespace {

constexpr const char* kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "VT-CX-5B0D8E47-C13A-4A92-B7E6-0F4C91D2E385_is1";
constexpr const char* kUninstallKeyWow64 =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "VT-CX-5B0D8E47-C13A-4A92-B7E6-0F4C91D2E385_is1";
// The value is read into a 255-byte buffer of UTF-16 text: with its terminating zero it
// holds at most 126 characters.
constexpr std::size_t kInstallLocationBufferBytes = 255;
constexpr std::size_t kConfigSectionChars = 1024;
constexpr std::size_t kSingleInstanceBytes = sizeof("ShareMemory");

std::size_t Utf16Length(std::wstring_view text) {
    std::size_t units = 0;
    for (wchar_t c : text) {
        units += static_cast<std::uint32_t>(c) > 0xFFFF ? 2 : 1;
    }
    return units;
}

std::atomic<CInstallPublic*> g_installPublic{nullptr};
std::mutex g_installPublicLock;

}  // namespace

CInstallPublic::CInstallPublic() = default;
CInstallPublic::~CInstallPublic() = default;

std::vector<std::wstring> ReadProfileSectionBounded(const std::wstring& iniPath,
                                                    const std::string& section,
                                                    std::size_t maxChars) {
    std::vector<std::wstring> entries;
    std::size_t used = 1;
    for (const auto& entry : platform::ReadProfileSection(ToUtf8(iniPath), section)) {
        std::wstring wide = FromUtf8(entry);
        used += Utf16Length(wide) + 1;
        if (used > maxChars) {
            break;
        }
        entries.push_back(std::move(wide));
    }
    return entries;
}

bool CInstallPublic::LoadConfig(const std::wstring& exeFolder) {
    return LoadConfigFile(exeFolder + L"skin_anima/Config.ini");
}

bool CInstallPublic::LoadConfigFile(const std::wstring& iniPath) {
    configIniPath = iniPath;
    const std::map<std::wstring, std::wstring CInstallPublic::*> named = {
        {L"install_software_defaultdir_name", &CInstallPublic::defaultDirName},
        {L"install_software_defaultexe_name", &CInstallPublic::productExeName},
        {L"license_link_http", &CInstallPublic::licenseLink},
        {L"privacy_link_http", &CInstallPublic::privacyLink},
        {L"install_netframe", &CInstallPublic::frameworkMode},
        {L"insatll_software_name", &CInstallPublic::productPackageName},
        {L"install_netframe_name", &CInstallPublic::frameworkPackageName},
        {L"editionver", &CInstallPublic::editionVersion},
    };
    for (const auto& entry :
         ReadProfileSectionBounded(configIniPath, "Config", kConfigSectionChars)) {
        const auto equals = entry.find(L'=');
        if (equals == std::wstring::npos || equals == 0) {
            continue;
        }
        std::wstring key = entry.substr(0, equals);
        std::wstring value = entry.substr(equals + 1);
        if (const auto field = named.find(key); field != named.end()) {
            this->*(field->second) = std::move(value);
        } else {
            extraKeys.emplace(std::move(key), std::move(value));
        }
    }
    if (const char* programs = std::getenv("ProgramW6432"); programs && *programs) {
        installPath = FromUtf8(programs);
    } else {
        installPath = FromUtf8(platform::ProgramsFolder());
    }
    defaultBaseDir = installPath;
    return true;
}

std::wstring CInstallPublic::GetTempFolder() {
    std::lock_guard lock(tempFolderLock);
    if (tempFolder.empty()) {
        // Never the Downloads folder: others may write there, and start-up refuses to go on
        // without a private folder (the single-instance object lives in it too).
        tempFolder = FromUtf8(platform::PrivateRuntimeFolder());
    }
    return tempFolder;
}

std::wstring CInstallPublic::GetDownloadsFolder() const {
    const std::string profile = platform::ProfileFolder();
    if (profile.empty()) {
        return L"/";
    }
    const std::wstring downloads = FromUtf8(profile) + L"Downloads/";
    CreateDirectories(downloads);
    return downloads;
}

bool CInstallPublic::ReadUninstallEntry(const char* subKey, bool nativeView,
                                        std::wstring* location) const {
    const auto view = nativeView && Is64BitSystem() ? platform::RegistryView::Bits64
                                                    : platform::RegistryView::Bits32;
    const auto key =
        platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, subKey, view);
    if (!key) {
        return false;
    }
    platform::RegistryValue value;
    if (key->Query("InstallLocation", value) != platform::RegistryStatus::Ok) {
        return false;
    }
    std::wstring text = value.type == platform::kRegSz ? FromUtf8(value.text) : std::wstring();
    if ((Utf16Length(text) + 1) * sizeof(char16_t) > kInstallLocationBufferBytes) {
        return false;
    }
    if (location) {
        *location = std::move(text);
    }
    return true;
}

bool CInstallPublic::FindEarlierInstallationNative() const {
    return ReadUninstallEntry(kUninstallKey, /*nativeView=*/true, nullptr);
}

bool CInstallPublic::FindEarlierInstallationWow64() const {
    return ReadUninstallEntry(kUninstallKeyWow64, /*nativeView=*/true, nullptr);
}

std::wstring CInstallPublic::ReadInstallLocation() const {
    std::wstring location;
    return ReadUninstallEntry(kUninstallKey, /*nativeView=*/false, &location) ? location
                                                                              : std::wstring();
}

std::wstring CInstallPublic::GetInstallerClass(const std::wstring& packageFileName) const {
    if (const auto it = extraKeys.find(packageFileName); it != extraKeys.end()) {
        return it->second;
    }
    if (const auto it = extraKeys.find(L"exe"); it != extraKeys.end()) {
        return it->second;
    }
    return {};
}

std::int64_t CInstallPublic::GetRemoteTime(const std::wstring& packageFileName) const {
    std::lock_guard guard(remoteTimeLock);
    const auto it = remoteTimes.find(ToUtf8(packageFileName));
    return it == remoteTimes.end() ? 0 : it->second;
}

void CInstallPublic::SetRemoteTime(const std::string& packageFileName, std::int64_t time) {
    std::lock_guard guard(remoteTimeLock);
    remoteTimes[packageFileName] = time;
}

platform::InstanceObject::Outcome CInstallPublic::HoldSingleInstance(const std::wstring& appId) {
    return singleInstance.Acquire(ToUtf8(appId), kSingleInstanceBytes);
}

int CInstallPublic::GetProcessorCount() const {
    return platform::ProcessorCount();
}

void CInstallPublic::QueryNativeSystemInfo(platform::SystemInfo* info) {
    if (info) {
        *info = platform::NativeSystemInfo();
    }
}

bool CInstallPublic::Is64BitSystem() {
    platform::SystemInfo info;
    QueryNativeSystemInfo(&info);
    return info.processorArchitecture == platform::kProcessorArchitectureAmd64 ||
           info.processorArchitecture == platform::kProcessorArchitectureIa64;
}

CInstallPublic* GetInstallPublic() {
    CInstallPublic* record = g_installPublic.load(std::memory_order_acquire);
    if (!record) {
        std::lock_guard lock(g_installPublicLock);
        record = g_installPublic.load(std::memory_order_relaxed);
        if (!record) {
            record = new CInstallPublic();
            g_installPublic.store(record, std::memory_order_release);
        }
    }
    return record;
}

void DestroyInstallPublic() {
    std::lock_guard lock(g_installPublicLock);
    delete g_installPublic.exchange(nullptr, std::memory_order_acq_rel);
}

bool StampRemoteTime(const std::wstring& packagePath, std::int64_t time) {
    return time != 0 && SetFileTime(packagePath, time);
}
