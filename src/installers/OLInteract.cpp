#include "installers/OLInteract.h"

#include <cwctype>

#include "app/InstallPublic.h"

IOLInteract::IOLInteract(std::wstring packagePath, std::wstring progressFilePath,
                         std::wstring label, ProgressCallback progressCallback)
    : packagePath(std::move(packagePath)),
      progressFilePath(std::move(progressFilePath)),
      label(std::move(label)),
      progressCallback(std::move(progressCallback)) {}

IOLInteract::~IOLInteract() {
    JoinWorker();
}

void IOLInteract::Report(double percent) const {
    if (progressCallback) {
        progressCallback(ReportedName(), percent);
    }
}

void IOLInteract::JoinWorker() {
    if (worker.joinable()) {
        worker.join();
    }
}

CInstallPublic& IOLInteract::InstallState() const {
    return installState ? *installState : *GetInstallPublic();
}

bool IOLInteract::FrameworkModeIsOne() const {
    // The setting is text; it counts as the number 1 when it is written as an integer
    // (surrounding blanks and leading zeros allowed) of that value.
    const std::wstring mode = InstallState().GetFrameworkMode();
    std::size_t begin = 0;
    std::size_t end = mode.size();
    while (begin < end && std::iswspace(mode[begin])) {
        ++begin;
    }
    while (end > begin && std::iswspace(mode[end - 1])) {
        --end;
    }
    if (begin < end && mode[begin] == L'+') {
        ++begin;
    }
    if (begin == end) {
        return false;
    }
    unsigned value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (mode[i] < L'0' || mode[i] > L'9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned>(mode[i] - L'0');
        if (value > 1) {
            return false;
        }
    }
    return value == 1;
}
