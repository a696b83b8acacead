#include "program/Startup.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>

#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/TextConversion.h"
#include "download/TransferOptions.h"
#include "platform/CrashDump.h"
#include "platform/Folders.h"
#include "platform/NamedObject.h"
#include "platform/Registry.h"
#include "platform/SharedHeap.h"
#include "platform/StepTimes.h"
#include "program/SkinLocation.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/system/ForeignWindow.h"
#include "workflow/MsgManager.h"
#include "workflow/RemoteConfig.h"

namespace {

constexpr const char* kCompatibilityKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
    "Assistant\\Persisted";
constexpr std::size_t kMaxPathChars = 260;
constexpr std::size_t kFirstWindowHeapBytes = std::size_t{8} << 20;

bool g_curlInitialised = false;
std::string g_startupFailure;

}  // namespace

std::wstring SkinFolder() {
    return FromUtf8(platform::SkinFolder());
}

bool WriteCompatibilityMark() {
    auto key = platform::RegistryKey::Open(platform::RegistryHive::CurrentUser, kCompatibilityKey);
    if (!key) {
        return false;
    }
    std::string exePath = platform::ExecutablePath();
    if (exePath.size() > kMaxPathChars) {
        exePath.resize(kMaxPathChars);
    }
    return key->Set(exePath, platform::RegistryValue::Dword(1));
}

void InitTransferLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        platform::step_times::Scope step("transfer library and TLS");
        g_curlInitialised = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    });
}

void InitProcessServices() {
    CInstallPublic* state = GetInstallPublic();
    {
        platform::step_times::Scope step("configuration file");
        state->LoadConfigFile(SkinFolder() + L"Config.ini");
    }
    // `ca_bundle` adds an authority to trust (a private package server); verification itself
    // stays on.
    if (std::string caFile = ConfiguredCaFile(*state); !caFile.empty()) {
        TransferOptions options = GetTransferOptions();
        options.caFile = std::move(caFile);
        SetTransferOptions(options);
    }
    // Display scaling is left to the desktop: there is no process-wide awareness switch here.
}

namespace {

// The user who starts the installer again is looking for its window: the copy that runs left
// the number of its window in the single-instance object.
bool BringRunningCopyForward() {
    const std::optional<std::uint64_t> window =
        platform::ReadPublishedNumber(ToUtf8(CInstallPublic::kSingleInstanceName));
    return window && DuiLib::detail::BringNativeWindowForward(*window);
}

// The record that holds the single-instance object for the whole run.
CInstallPublicPtr& SingleInstanceHolder() {
    static CInstallPublicPtr holder;
    return holder;
}

}  // namespace

void PublishRunningWindow(std::uint64_t nativeId) {
    SingleInstanceHolder().PublishWindow(nativeId);
}

bool RunStartup() {
    // Before any thread starts: the first window's threads then share one heap mapped ahead.
    // What they allocate until its first frame (the font configuration, the pictures, the
    // layouts) fits in this.
    platform::PrepareSharedHeap(kFirstWindowHeapBytes);
    // The process has no module handle to give; the toolkit finds its folder itself.
    DuiLib::CPaintManagerUI::SetInstance(nullptr);
    platform::step_times::Scope step("skin and single instance");
    const SkinLocation skin =
        LocateSkin(platform::ExecutablePath(), platform::PrivateRuntimeFolder());
    platform::UseSkinFolder(skin.folder);
    installer_log::Write("start-up", "skin: " + skin.how + " (" + skin.folder + ")");
    if (!skin.error.empty()) {
        // The windows cannot be built without it: say so rather than show nothing.
        const std::string why = "cannot start: " + skin.error;
        installer_log::Write("start-up", why);
        std::fprintf(stderr, "vcx-online-installer: %s\n", why.c_str());
        g_startupFailure = why;
        return false;
    }
    DuiLib::CPaintManagerUI::SetResourcePath(SkinFolder());
    const std::string dumpPath = platform::DefaultCrashDumpPath();
    platform::InstallCrashHandler(dumpPath);
    installer_log::Write("start-up", "a crash leaves its dump at " + dumpPath);
    WriteCompatibilityMark();
    InitProcessServices();
    // No COM to initialise on this platform: that step always succeeds.
    const std::string folder = platform::PrivateRuntimeFolder();
    switch (SingleInstanceHolder().HoldSingleInstance(CInstallPublic::kSingleInstanceName)) {
        case platform::InstanceObject::Outcome::Created:
            installer_log::Write("start-up", "single instance held in " + folder);
            return true;
        case platform::InstanceObject::Outcome::HeldByAnother:
            installer_log::Write("start-up", BringRunningCopyForward()
                                                 ? "another copy is running; its window was "
                                                   "brought forward and this one ends"
                                                 : "another copy is running; this one ends");
            return false;
        case platform::InstanceObject::Outcome::Failed:
            break;
    }
    // Without the object a second copy could run beside this one: refuse, and say why.
    const std::string why =
        "cannot start: the single-instance object cannot be created in the private runtime "
        "folder (" +
        (folder.empty() ? std::string("none is usable: check XDG_RUNTIME_DIR and /tmp/vcx-<uid>")
                        : folder) +
        ")";
    installer_log::Write("start-up", why);
    std::fprintf(stderr, "vcx-online-installer: %s\n", why.c_str());
    g_startupFailure = why;
    return false;
}

int StartupExitCode() {
    return g_startupFailure.empty() ? 0 : 1;
}

const std::string& StartupFailure() {
    return g_startupFailure;
}

void RunTeardown() {
    // The manager's threads first: none may still transfer or read the installer state
    // while the transfer library and the state go away.
    DestroyMsgManager();
    if (g_curlInitialised) {
        curl_global_cleanup();
        g_curlInitialised = false;
    }
    DestroyInstallPublic();
}
