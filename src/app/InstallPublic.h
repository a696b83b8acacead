#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NamedObject.h"
#include "platform/SystemInfo.h"

struct WindowPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const WindowPoint&) const = default;
};

// The process-wide record of the installation: the user's choices, each window's outcome,
// the product settings of Config.ini, and the folders the installer works in.
//
// Hand-over order instead of a lock: the window thread writes the choices before the
// workflow starts, the configuration thread writes the offline address and remote times
// before it hands its result to the window, and worker threads only read afterwards. The
// lazily filled temporary folder is the exception and is guarded.
class CInstallPublic {
public:
    CInstallPublic();
    virtual ~CInstallPublic();
    CInstallPublic(const CInstallPublic&) = delete;
    CInstallPublic& operator=(const CInstallPublic&) = delete;

    // Reads skin_anima/Config.ini below `exeFolder` (which ends in "/"). Always true.
    bool LoadConfig(const std::wstring& exeFolder);
    // The same from a Config.ini elsewhere (tools that install against another server).
    bool LoadConfigFile(const std::wstring& iniPath);

    std::wstring GetTempFolder();
    std::wstring GetDownloadsFolder() const;

    bool FindEarlierInstallationNative() const;
    bool FindEarlierInstallationWow64() const;
    std::wstring ReadInstallLocation() const;

    std::wstring GetInstallerClass(const std::wstring& packageFileName) const;
    std::int64_t GetRemoteTime(const std::wstring& packageFileName) const;
    void SetRemoteTime(const std::string& packageFileName, std::int64_t time);

    // Takes the single-instance object named `appId`: Created when this process holds it
    // now (for as long as this record lives), HeldByAnother, or Failed when it could not be
    // had (no private runtime folder, a file there that is not ours).
    platform::InstanceObject::Outcome HoldSingleInstance(const std::wstring& appId);
    // The name the window and the headless installer share: one installation at a time.
    static constexpr const wchar_t* kSingleInstanceName = L"cxOnlineInstallApp";
    // The window a second copy should bring forward (its native id), in the object held.
    void PublishWindow(std::uint64_t nativeId) { singleInstance.Publish(nativeId); }

    int GetProcessorCount() const;
    static void QueryNativeSystemInfo(platform::SystemInfo* info);
    static bool Is64BitSystem();

    int GetResult() const { return result; }
    void SetResult(int value) { result = value; }
    int GetPageState() const { return pageState; }
    void SetPageState(int value) { pageState = value; }
    WindowPoint GetWindowPos() const { return windowPos; }
    void SetWindowPos(WindowPoint value) { windowPos = value; }
    std::wstring GetDefaultBaseDir() const { return defaultBaseDir; }
    std::wstring GetInstallPath() const { return installPath; }
    void SetInstallPath(const std::wstring& value) { installPath = value; }
    bool GetExperienceOptIn() const { return experienceOptIn; }
    void SetExperienceOptIn(bool value) { experienceOptIn = value; }
    std::wstring GetLanguage() const { return language; }
    void SetLanguage(const std::wstring& value) { language = value; }
    std::wstring GetDefaultDirName() const { return defaultDirName; }
    std::wstring GetProductExeName() const { return productExeName; }
    std::wstring GetLicenseLink() const { return licenseLink; }
    std::wstring GetPrivacyLink() const { return privacyLink; }
    std::wstring GetEditionVersion() const { return editionVersion; }
    std::wstring GetOfflineUrl() const { return offlineUrl; }
    void SetOfflineUrl(const std::wstring& value) { offlineUrl = value; }
    std::wstring GetProductPackageName() const { return productPackageName; }
    std::wstring GetFrameworkPackageName() const { return frameworkPackageName; }
    std::wstring GetFrameworkMode() const { return frameworkMode; }
    std::wstring GetConfigIniPath() const { return configIniPath; }
    const std::map<std::wstring, std::wstring>& GetExtraKeys() const { return extraKeys; }

private:
    bool ReadUninstallEntry(const char* subKey, bool nativeView, std::wstring* location) const;

    std::int32_t result = 0;
    std::int32_t pageState = 1;
    WindowPoint windowPos;
    std::wstring defaultBaseDir;
    std::wstring installPath = L"/opt";
    // Written by the download workers' probes while the window and the merge read it.
    mutable std::mutex remoteTimeLock;
    std::map<std::string, std::int64_t> remoteTimes;
    std::map<std::wstring, std::wstring> extraKeys;
    bool experienceOptIn = true;
    std::wstring language = L"en";
    std::wstring defaultDirName;
    std::wstring productExeName;
    std::wstring licenseLink;
    std::wstring privacyLink;
    std::wstring offlineUrl;
    std::wstring frameworkMode;
    std::wstring configIniPath;
    std::wstring tempFolder;
    std::wstring productPackageName;
    std::wstring frameworkPackageName;
    std::wstring editionVersion;
    platform::InstanceObject singleInstance;  // the mapping and its view

    std::mutex tempFolderLock;
};

// Exists so that a function-local static record can hold the single-instance object.
class CInstallPublicPtr : public CInstallPublic {};

// The process-wide record, created on first use; one record under concurrent first calls.
CInstallPublic* GetInstallPublic();
// Teardown: destroys the record; a later GetInstallPublic creates a fresh one.
void DestroyInstallPublic();

// Stamps a joined package with its remote modification time (`time`, as probed), so that a
// later run reuses it. Without a known remote time (0) the file keeps its own: a time of 0
// would make it pass for complete wherever a server names no time. False when nothing was
// stamped.
bool StampRemoteTime(const std::wstring& packagePath, std::int64_t time);

// The section text of a profile file read into a buffer of `maxChars` wide characters, as
// the profile call does: each entry counts with its terminating zero, plus one final zero.
// An entry that does not fit whole is dropped with all after it, so no entry is ever cut.
std::vector<std::wstring> ReadProfileSectionBounded(const std::wstring& iniPath,
                                                    const std::string& section,
                                                    std::size_t maxChars);
