#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/base/Diagnostics.h"

namespace testing_support {

// Collects the toolkit's diagnostic lines while it lives and then puts back the handler it
// replaced. Read Lines() once the code under test has stopped reporting.
class CapturedDiagnostics {
public:
    CapturedDiagnostics()
        : previous_(DuiLib::SetDiagnosticsHandler(
              [this](std::string_view line) { lines_.emplace_back(line); })) {}
    ~CapturedDiagnostics() { DuiLib::SetDiagnosticsHandler(std::move(previous_)); }
    CapturedDiagnostics(const CapturedDiagnostics&) = delete;
    CapturedDiagnostics& operator=(const CapturedDiagnostics&) = delete;

    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
    DuiLib::DiagnosticsHandler previous_;
};

}  // namespace testing_support
