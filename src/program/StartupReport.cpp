#include "program/StartupReport.h"

#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "installers/FrameworkCheck.h"
#include "program/Startup.h"

namespace {

std::wstring FrameworkReleaseText() {
    const auto release = InstalledFrameworkRelease();
    return release ? std::to_wstring(*release) : std::wstring(L"none");
}

std::string UserLanguageText() {
    const CLanguageManager& languages = GetLanguageManager();
    const std::string user = languages.GetUserLanguage();
    return (user.empty() ? std::string("none") : user) + " (interface " +
           languages.SupportedOrEnglish(user) + ")";
}

}  // namespace

std::vector<StartupFinding> StartupFindings() {
    CInstallPublic* state = GetInstallPublic();
    std::vector<StartupFinding> findings = {
        {"skin folder", ToUtf8(SkinFolder())},
        {"Config.ini", ToUtf8(state->GetConfigIniPath())},
        {"product folder name", ToUtf8(state->GetDefaultDirName())},
        {"product program", ToUtf8(state->GetProductExeName())},
        {"product package", ToUtf8(state->GetProductPackageName())},
        {"framework package", ToUtf8(state->GetFrameworkPackageName())},
        {"framework mode", ToUtf8(state->GetFrameworkMode())},
        {"edition", ToUtf8(state->GetEditionVersion())},
        {"licence page", ToUtf8(state->GetLicenseLink())},
        {"privacy page", ToUtf8(state->GetPrivacyLink())},
        {"base folder", ToUtf8(state->GetDefaultBaseDir())},
    };
    for (const auto& [key, value] : state->GetExtraKeys()) {
        findings.push_back({"  " + ToUtf8(key), ToUtf8(value)});
    }
    const bool earlier =
        state->FindEarlierInstallationNative() || state->FindEarlierInstallationWow64();
    findings.push_back({"earlier installation",
                        earlier ? "yes, in " + ToUtf8(state->ReadInstallLocation()) : "none"});
    findings.push_back({"framework release", ToUtf8(FrameworkReleaseText())});
    findings.push_back({"framework present", IsFrameworkPresent(kRequiredFrameworkRelease)
                                                 ? "yes (4.5.2 or later)"
                                                 : "no"});
    findings.push_back({"user language", UserLanguageText()});
    findings.push_back({"temporary folder", ToUtf8(state->GetTempFolder())});
    findings.push_back({"downloads folder", ToUtf8(state->GetDownloadsFolder())});
    findings.push_back({"processors", std::to_string(state->GetProcessorCount())});
    return findings;
}

void PrintStartupReport(std::FILE* out, const std::vector<StartupFinding>& findings) {
    std::fprintf(out, "Start-up\n");
    for (const auto& finding : findings) {
        std::fprintf(out, "  %-22s %s\n", finding.name.c_str(), finding.value.c_str());
    }
}

void LogStartupFindings(const std::vector<StartupFinding>& findings) {
    for (const auto& finding : findings) {
        // Extra Config.ini keys are indented for the console only.
        const auto name = finding.name.substr(finding.name.find_first_not_of(' '));
        installer_log::Write("start-up", name + ": " + finding.value);
    }
}
