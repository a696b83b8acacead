#include "installers/ConfigOLInteract.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/TextConversion.h"
#include "installers/InstallerRunLog.h"
#include "platform/FileHeadReader.h"
#include "platform/Process.h"
#include "platform/ShellOpen.h"

namespace {

constexpr std::size_t kParameterBuffer = 1024;  // wide characters, the NUL included
constexpr auto kPollInterval = std::chrono::milliseconds(100);

// A folder goes between double quotes on the command line.
bool IsQuotableFolder(const std::wstring& folder) {
    return folder.find(L'"') == std::wstring::npos && folder.find(L'\0') == std::wstring::npos;
}

std::optional<std::wstring> LanguageArgument(const std::wstring& language) {
    if (language.empty()) {
        return std::nullopt;
    }
    std::wstring lower;
    for (const wchar_t c : language) {
        if (c >= L'A' && c <= L'Z') {
            lower += static_cast<wchar_t>(c - L'A' + L'a');
        } else if ((c >= L'a' && c <= L'z') || c == L'-') {
            lower += c;
        } else {
            return std::nullopt;
        }
    }
    return lower;
}

}  // namespace

std::optional<std::wstring> FormatInstallerParameters(const InstallerChoices& choices) {
    const auto language = LanguageArgument(choices.language);
    // A backslash right before the closing quote of /DIR="..." would escape that quote.
    if (!language || !IsQuotableFolder(choices.tempFolder) ||
        !IsQuotableFolder(choices.installPath) ||
        (!choices.installPath.empty() && choices.installPath.back() == L'\\')) {
        return std::nullopt;
    }
    std::wstring parameters =
        L"/progress=\"" + choices.tempFolder + L"progress.txt\" /VERYSILENT /LOG=\"" +
        choices.installPath + L"/Innosetuplog.txt\" /NORESTART /DIR=\"" + choices.installPath +
        L"\" /LANG=" + *language + L" agreeImprove=" + (choices.experienceOptIn ? L"1" : L"0");
    if (!choices.frameworkModeOne) {
        parameters += L" /installnet";
    }
    if (parameters.size() >= kParameterBuffer) {
        return std::nullopt;
    }
    return parameters;
}

double ParseLeadingNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // from_chars would also take "inf", "nan" and a second sign: only digits or a decimal
    // point followed by a digit may start the number.
    const bool digitFirst = pos < text.size() && text[pos] >= '0' && text[pos] <= '9';
    const bool pointFirst =
        pos + 1 < text.size() && text[pos] == '.' && text[pos + 1] >= '0' && text[pos + 1] <= '9';
    if (!digitFirst && !pointFirst) {
        return 0.0;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + pos, text.data() + text.size(), value,
                                              std::chars_format::general);
    if (error != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

CConfigOLInteract::CConfigOLInteract(std::wstring packagePath, std::wstring progressFilePath,
                                     std::wstring label, ProgressCallback progressCallback)
    : IOLInteract(std::move(packagePath), std::move(progressFilePath), std::move(label),
                  std::move(progressCallback)) {}

CConfigOLInteract::~CConfigOLInteract() {
    StopPoller();
}

void CConfigOLInteract::StopPoller() {
    // The poller calls back into this object: it must be gone before the object is.
    done.store(true);
    JoinWorker();
}

bool CConfigOLInteract::Run() {
    CInstallPublic& state = InstallState();
    InstallerChoices choices;
    choices.installPath = state.GetInstallPath();
    choices.tempFolder = state.GetTempFolder();
    choices.experienceOptIn = state.GetExperienceOptIn();
    choices.language = state.GetLanguage();
    choices.frameworkModeOne = FrameworkModeIsOne();
    // Refused parameters stop everything before anything has changed on the machine.
    const auto parameters = FormatInstallerParameters(choices);
    if (!parameters) {
        refusal = "the folder or language cannot be passed safely";
        installer_run_log::NotStarted(ToUtf8(packagePath), refusal);
        done.store(true);
        return false;
    }

    for (const auto& entry : platform::SnapshotProcesses()) {
        if (platform::ExecutableNamesEqual(entry.exeName, kProductExeName)) {
            platform::TerminateProcessNamed(entry.pid, entry.exeName);
            break;
        }
    }

    // The installer is started even when the folder cannot be made; it reports that itself.
    if (!PathExists(choices.installPath)) {
        CreateDirectories(choices.installPath);
    }

    // Started are the bytes that were checked, never the name in Downloads looked up again.
    const auto package =
        installer_run_log::PrepareVerifiedPackage(ToUtf8(packagePath), expectedSha256, refusal);
    if (!package) {
        done.store(true);
        return false;
    }
    const auto argv = platform::ArgumentVector(package->Path(), ToUtf8(*parameters));
    installer_run_log::Starting(argv);
    platform::SpawnOptions options;
    options.hidden = true;
    options.executable = package->Executable();
    auto process = platform::Process::Spawn(argv, options);
    if (!process) {
        refusal = "it could not be started: " + std::string(std::strerror(errno));
        installer_run_log::NotStarted(package->Path(), refusal);
        done.store(true);
        return false;
    }

    worker = std::thread([this] {
        while (!done.load()) {
            if (ReadProgress() >= 100.0) {
                done.store(true);
                break;
            }
            std::this_thread::sleep_for(kPollInterval);
        }
    });
    process->Wait();
    installer_run_log::Ended(package->Path(), *process);
    done.store(true);
    return true;
}

void CConfigOLInteract::Wait() {
    JoinWorker();
}

double CConfigOLInteract::ReadProgress() {
    if (progressFilePath.empty()) {
        return 0.0;
    }
    // A fresh copy each time leaves the installer free to keep rewriting its own file.
    const std::filesystem::path source = ToUtf8(progressFilePath);
    const std::filesystem::path copy = ToUtf8(progressFilePath + L"1");
    std::error_code ec;
    std::filesystem::remove(copy, ec);
    std::filesystem::copy_file(source, copy, std::filesystem::copy_options::none, ec);
    platform::FileHeadReader reader;
    if (!reader.OpenRead(copy.string())) {
        return 0.0;
    }
    std::string head;
    const std::size_t count = reader.ReadHead(head);
    reader.CloseFile();
    if (count == 0) {
        return 0.0;
    }
    const double value = ParseLeadingNumber(head);
    Report(value);
    return value;
}
