#include "program/StartupReport.h"

#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "installers/FrameworkCheck.h"
#include "program/Startup.h"

namespace {

void Line(std::FILE* out, const char* name, const std::wstring& value) {
    std::fprintf(out, "  %-22s %s\n", name, ToUtf8(value).c_str());
}

std::wstring FrameworkReleaseText() {
    const auto release = InstalledFrameworkRelease();
    return release ? std::to_wstring(*release) : std::wstring(L"none");
}

}  // namespace

void PrintStartupReport(std::FILE* out) {
    CInstallPublic* state = GetInstallPublic();
    std::fprintf(out, "Start-up\n");
    Line(out, "skin folder", SkinFolder());
    Line(out, "Config.ini", state->GetConfigIniPath());
    Line(out, "product folder name", state->GetDefaultDirName());
    Line(out, "product program", state->GetProductExeName());
    Line(out, "product package", state->GetProductPackageName());
    Line(out, "framework package", state->GetFrameworkPackageName());
    Line(out, "framework mode", state->GetFrameworkMode());
    Line(out, "edition", state->GetEditionVersion());
    Line(out, "licence page", state->GetLicenseLink());
    Line(out, "privacy page", state->GetPrivacyLink());
    Line(out, "base folder", state->GetDefaultBaseDir());
    for (const auto& [key, value] : state->GetExtraKeys()) {
        Line(out, ("  " + ToUtf8(key)).c_str(), value);
    }
    const bool earlier =
        state->FindEarlierInstallationNative() || state->FindEarlierInstallationWow64();
    Line(out, "earlier installation",
         earlier ? L"yes, in " + state->ReadInstallLocation() : std::wstring(L"none"));
    Line(out, "framework release", FrameworkReleaseText());
    Line(out, "framework present",
         IsFrameworkPresent(kRequiredFrameworkRelease) ? L"yes (4.5.2 or later)" : L"no");
    Line(out, "temporary folder", state->GetTempFolder());
    Line(out, "downloads folder", state->GetDownloadsFolder());
    std::fprintf(out, "  %-22s %d\n", "processors", state->GetProcessorCount());
}
