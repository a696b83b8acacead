#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "installers/OLInteract.h"

// What the product installer is told, taken from the installer state.
struct InstallerChoices {
    std::wstring tempFolder;  // ends with "/"
    std::wstring installPath;
    std::wstring language;
    bool experienceOptIn = false;
    bool frameworkModeOne = false;  // the framework is not ours: no "/installnet"
};

// The installer's parameters. None when a value could change what the parameters say (a
// double quote in a folder, a folder ending in a backslash before its closing quote, a
// language code other than ASCII letters and "-"), or when the text does not fit the
// 1024-character buffer: it is refused whole rather than cut inside a path.
std::optional<std::wstring> FormatInstallerParameters(const InstallerChoices& choices);

// The leading decimal number of a progress text: optional white space, an optional sign,
// digits with an optional decimal point and exponent. 0 when the text does not start so.
double ParseLeadingNumber(std::string_view text);

// Installs the product: closes a running copy, starts its installer hidden and silent with
// the user's choices, follows the progress file the installer writes, and returns when the
// installer has ended.
class CConfigOLInteract : public IOLInteract {
public:
    CConfigOLInteract(std::wstring packagePath, std::wstring progressFilePath, std::wstring label,
                      ProgressCallback progressCallback);
    ~CConfigOLInteract() override;

    bool Run() override;
    // Waits for the progress poller.
    void Wait() override;
    // Reads a fresh copy of the progress file once and reports it; 0, without a report,
    // when there is nothing to read.
    double ReadProgress() override;

    // The executable name of a running product.
    static constexpr std::string_view kProductExeName = "Veltrano Corvexa.exe";

private:
    void StopPoller();
};
