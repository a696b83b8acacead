#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "installers/OLInteract.h"

// A driver description names a driver class and, after a comma, the label under which the
// package's progress is reported: "CCInnosetupOLInteract,Framework".
struct DriverDescription {
    std::wstring className;
    std::wstring label;
};
// Splits at the first comma unless it is the first character; without such a comma the
// whole text is the class name and the label is empty.
DriverDescription ParseDriverDescription(std::wstring_view description);

using InteractionFactory = std::function<std::unique_ptr<IOLInteract>(
    const std::wstring& packagePath, const std::wstring& progressFilePath,
    const std::wstring& label, ProgressCallback progressCallback)>;

// The process-wide map from class name (compared exactly) to driver factory; filled once on
// first use, read only afterwards. It holds "CConfigOLInteract" and "CCInnosetupOLInteract".
const std::map<std::wstring, InteractionFactory, std::less<>>& InteractionRegistry();

// A new driver for the package as the description says, or none when the description
// names no registered class.
std::unique_ptr<IOLInteract> CreateInteraction(const std::wstring& description,
                                               const std::wstring& progressFilePath,
                                               const std::wstring& packagePath,
                                               ProgressCallback progressCallback);
