#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

using testing_support::IsolatedMachine;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

constexpr const char* kUninstall =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "VT-CX-5B0D8E47-C13A-4A92-B7E6-0F4C91D2E385_is1";
constexpr const char* kUninstallWow =
    "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    "VT-CX-5B0D8E47-C13A-4A92-B7E6-0F4C91D2E385_is1";

// Writes skin_anima/Config.ini below a fresh folder and loads it into a fresh record.
struct LoadedConfig {
    TempDir dir;
    CInstallPublic state;
    explicit LoadedConfig(const std::string& ini) {
        if (!ini.empty()) {
            WriteFile(dir / "skin_anima" / "Config.ini", ini);
        }
        EXPECT_TRUE(state.LoadConfig(FromUtf8(dir.Path().string() + "/")));
    }
};

}  // namespace

TEST(LoadConfig, ReadsTheConfigSectionByTheKeyTable) {
    const struct {
        const char* name;
        std::string ini;
        std::wstring productPackage;
        std::wstring licenseLink;
        std::map<std::wstring, std::wstring> extraKeys;
    } cases[] = {
        {"named keys and extras",
         "[Config]\r\ninsatll_software_name=corvexa-setup\r\nlicense_link_http=https://l\r\n"
         "corvexa-setup.exe=CConfigOLInteract,Corvexa\r\nexe=CConfigOLInteract\r\n",
         L"corvexa-setup",
         L"https://l",
         {{L"corvexa-setup.exe", L"CConfigOLInteract,Corvexa"}, {L"exe", L"CConfigOLInteract"}}},
        {"a key spelled right is not the named key",
         "[Config]\ninstall_software_name=x\n",
         L"",
         L"",
         {{L"install_software_name", L"x"}}},
        {"leading equals sign is ignored",
         "[Config]\n=orphan\nlicense_link_http=a\n",
         L"",
         L"a",
         {}},
        {"entry without equals sign is ignored", "[Config]\njustakey\n", L"", L"", {}},
        {"empty value is stored",
         "[Config]\nlicense_link_http=\nfoo=\n",
         L"",
         L"",
         {{L"foo", L""}}},
        {"only the first equals sign splits",
         "[Config]\nlicense_link_http=https://h/?a=b=c\n",
         L"",
         L"https://h/?a=b=c",
         {}},
        {"named key repeated keeps its last value",
         "[Config]\nlicense_link_http=first\nlicense_link_http=second\n",
         L"",
         L"second",
         {}},
        {"extra key repeated keeps its first value",
         "[Config]\nexe=first\nexe=second\n",
         L"",
         L"",
         {{L"exe", L"first"}}},
        {"keys are compared with their case",
         "[Config]\nLICENSE_LINK_HTTP=x\n",
         L"",
         L"",
         {{L"LICENSE_LINK_HTTP", L"x"}}},
        {"other sections are not read",
         "[Other]\nlicense_link_http=x\n[Config]\nexe=y\n",
         L"",
         L"",
         {{L"exe", L"y"}}},
        {"a later section ends the config section",
         "[Config]\nexe=y\n[Other]\nlicense_link_http=x\ncorvexa-setup.exe=Elsewhere\n",
         L"",
         L"",
         {{L"exe", L"y"}}},
        {"missing section", "[Other]\nexe=y\n", L"", L"", {}},
        {"missing file", "", L"", L"", {}},
        {"non-ASCII values", "[Config]\ninsatll_software_name=日本é\n", L"日本é", L"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedConfig loaded(c.ini);
        EXPECT_EQ(loaded.state.GetProductPackageName(), c.productPackage);
        EXPECT_EQ(loaded.state.GetLicenseLink(), c.licenseLink);
        EXPECT_EQ(loaded.state.GetExtraKeys(), c.extraKeys);
        EXPECT_EQ(loaded.state.GetConfigIniPath(),
                  FromUtf8(loaded.dir.Path().string() + "/skin_anima/Config.ini"));
    }
}

TEST(LoadConfig, FillsEveryNamedField) {
    LoadedConfig loaded(
        "[Config]\ninstall_software_defaultdir_name=/Corvexa\n"
        "install_software_defaultexe_name=/Corvexa/corvexa\nlicense_link_http=L\n"
        "privacy_link_http=P\ninstall_netframe=1\ninsatll_software_name=prod\n"
        "install_netframe_name=fw\neditionver=1.5\n");
    const CInstallPublic& s = loaded.state;
    EXPECT_EQ(s.GetDefaultDirName(), L"/Corvexa");
    EXPECT_EQ(s.GetProductExeName(), L"/Corvexa/corvexa");
    EXPECT_EQ(s.GetLicenseLink(), L"L");
    EXPECT_EQ(s.GetPrivacyLink(), L"P");
    EXPECT_EQ(s.GetFrameworkMode(), L"1");
    EXPECT_EQ(s.GetProductPackageName(), L"prod");
    EXPECT_EQ(s.GetFrameworkPackageName(), L"fw");
    EXPECT_EQ(s.GetEditionVersion(), L"1.5");
    EXPECT_TRUE(s.GetExtraKeys().empty());
}

TEST(LoadConfig, KeepsOnlyWholeEntriesOfAnOverlongSection) {
    std::string ini = "[Config]\nlicense_link_http=first\n";
    for (int i = 0; i < 100; ++i) {
        ini += "key" + std::to_string(i) + "=" + std::string(20, 'v') + "\n";
    }
    ini += "privacy_link_http=late\n";
    LoadedConfig loaded(ini);
    EXPECT_EQ(loaded.state.GetLicenseLink(), L"first");
    EXPECT_EQ(loaded.state.GetPrivacyLink(), L"");  // beyond the section buffer
    std::size_t used = 1 + std::wstring(L"license_link_http=first").size() + 1;
    for (const auto& [key, value] : loaded.state.GetExtraKeys()) {
        EXPECT_EQ(value, std::wstring(20, L'v')) << "no entry is cut";
        used += key.size() + 1 + value.size() + 1;
    }
    EXPECT_LE(used, 1024u);
    EXPECT_GT(used, 1024u - 30);
}

TEST(LoadConfig, BaseFolderFollowsProgramW6432) {
    {
        ScopedEnv programs("ProgramW6432", "/srv/programs");
        LoadedConfig loaded("");
        EXPECT_EQ(loaded.state.GetDefaultBaseDir(), L"/srv/programs");
        EXPECT_EQ(loaded.state.GetInstallPath(), L"/srv/programs");
    }
    ::unsetenv("ProgramW6432");
    LoadedConfig loaded("");
    EXPECT_EQ(loaded.state.GetDefaultBaseDir(), L"/opt");
}

TEST(InstallerClass, FallsBackToTheExeKeyThenToNothing) {
    LoadedConfig both("[Config]\npkg.exe=CCInnosetupOLInteract\nexe=CConfigOLInteract\n");
    EXPECT_EQ(both.state.GetInstallerClass(L"pkg.exe"), L"CCInnosetupOLInteract");
    EXPECT_EQ(both.state.GetInstallerClass(L"other.exe"), L"CConfigOLInteract");
    LoadedConfig none("[Config]\npkg.exe=CCInnosetupOLInteract\n");
    EXPECT_EQ(none.state.GetInstallerClass(L"other.exe"), L"");
}

TEST(RemoteTimes, UnknownNamesAreZero) {
    CInstallPublic state;
    EXPECT_EQ(state.GetRemoteTime(L"never-probed.exe"), 0);
    state.SetRemoteTime("setup.exe", 1700000000);
    state.SetRemoteTime("setup.exe", 1700000001);
    EXPECT_EQ(state.GetRemoteTime(L"setup.exe"), 1700000001);
    state.SetRemoteTime("日本.exe", 5);
    EXPECT_EQ(state.GetRemoteTime(L"日本.exe"), 5);
}

TEST(RemoteTimes, AJoinedPackageIsStampedOnlyWithAKnownTime) {
    TempDir dir;
    const auto probed = dir / "probed.exe";
    const auto unprobed = dir / "unprobed.exe";
    WriteFile(probed, "bytes");
    WriteFile(unprobed, "bytes");
    const std::int64_t own = GetFileTime(FromUtf8(unprobed.string()));

    EXPECT_TRUE(StampRemoteTime(FromUtf8(probed.string()), 1700000000));
    EXPECT_EQ(GetFileTime(FromUtf8(probed.string())), 1700000000);
    // A time of 0 would make any file of the right size pass for this package.
    EXPECT_FALSE(StampRemoteTime(FromUtf8(unprobed.string()), 0));
    EXPECT_EQ(GetFileTime(FromUtf8(unprobed.string())), own);
}

TEST(GetInstallPublic, ConcurrentFirstCallsShareOneRecord) {
    DestroyInstallPublic();
    std::vector<std::thread> threads;
    std::vector<CInstallPublic*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = GetInstallPublic(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(std::set<CInstallPublic*>(seen.begin(), seen.end()).size(), 1u);
    DestroyInstallPublic();
}

TEST(TempFolder, IsTheOnePrivateFolderForEveryThread) {
    IsolatedMachine machine;
    CInstallPublic state;
    std::vector<std::wstring> seen(6);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&, i] { seen[i] = state.GetTempFolder(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    const std::wstring expected = FromUtf8(machine.RuntimeDir().string() + "/");
    for (const auto& folder : seen) {
        EXPECT_EQ(folder, expected);
    }
}

// Others can write the Downloads folder: the progress file and the installer's settings
// never go there, whatever folder is refused.
TEST(TempFolder, RefusesAFolderOthersCanEnterAndNeverFallsBackToDownloads) {
    IsolatedMachine machine;
    TempDir home;
    ScopedEnv homeEnv("HOME", home.Path().string());
    ScopedEnv noSession("XDG_RUNTIME_DIR", "");
    std::filesystem::create_directories(machine.RuntimeDir());
    std::filesystem::permissions(machine.RuntimeDir(), std::filesystem::perms::all);
    CInstallPublic state;
    EXPECT_EQ(state.GetTempFolder(), FromUtf8("/tmp/vcx-" + std::to_string(::geteuid()) + "/"));
    EXPECT_FALSE(std::filesystem::exists(home / "Downloads"));
}

TEST(EarlierInstallation, FoundInEitherViewAndReadFromThe32BitOne) {
    IsolatedMachine machine;
    CInstallPublic state;
    EXPECT_FALSE(state.FindEarlierInstallationNative());
    EXPECT_FALSE(state.FindEarlierInstallationWow64());
    EXPECT_EQ(state.ReadInstallLocation(), L"");

    // What a 32-bit setup writes lands under WOW6432Node in the 64-bit view.
    auto key = platform::RegistryKey::Create(platform::RegistryHive::LocalMachine, kUninstall,
                                             platform::RegistryView::Bits32);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->Set("InstallLocation", platform::RegistryValue::String("/opt/Corvexa/")));
    EXPECT_FALSE(state.FindEarlierInstallationNative());
    EXPECT_TRUE(state.FindEarlierInstallationWow64());
    EXPECT_EQ(state.ReadInstallLocation(), L"/opt/Corvexa/");

    auto native = platform::RegistryKey::Create(platform::RegistryHive::LocalMachine, kUninstall,
                                                platform::RegistryView::Bits64);
    ASSERT_TRUE(native->Set("installlocation", platform::RegistryValue::String("/native")));
    EXPECT_TRUE(state.FindEarlierInstallationNative());
}

TEST(EarlierInstallation, AValueOver126CharactersIsUnreadable) {
    IsolatedMachine machine;
    CInstallPublic state;
    auto key = platform::RegistryKey::Create(platform::RegistryHive::LocalMachine, kUninstallWow,
                                             platform::RegistryView::Bits64);
    ASSERT_TRUE(key);
    key->Set("InstallLocation", platform::RegistryValue::String(std::string(126, 'a')));
    EXPECT_TRUE(state.FindEarlierInstallationWow64());
    EXPECT_EQ(state.ReadInstallLocation(), std::wstring(126, L'a'));
    key->Set("InstallLocation", platform::RegistryValue::String(std::string(127, 'a')));
    EXPECT_FALSE(state.FindEarlierInstallationWow64());
    EXPECT_EQ(state.ReadInstallLocation(), L"");
}

TEST(SystemInfo, ReportsA64BitSystemWithProcessors) {
    platform::SystemInfo info;
    CInstallPublic::QueryNativeSystemInfo(&info);
    CInstallPublic::QueryNativeSystemInfo(nullptr);
    EXPECT_EQ(info.processorArchitecture, platform::kProcessorArchitectureAmd64);
    EXPECT_TRUE(CInstallPublic::Is64BitSystem());
    EXPECT_GE(CInstallPublic().GetProcessorCount(), 1);
}
