#pragma once

#include <atomic>

#include "installers/MmioChainer.h"
#include "installers/OLInteract.h"
#include "installers/ProgressThrottle.h"

// Installs the framework from its web installer, followed through the chainer protocol.
// The section and its objects exist from construction, so from the moment the driver is
// queued, and go with the driver whether or not it ever ran.
class CCInnosetupOLInteract : public IOLInteract,
                              public ChainerSample::MmioChainer,
                              public ChainerSample::IProgressObserver {
public:
    CCInnosetupOLInteract(std::wstring packagePath, std::wstring progressFilePath,
                          std::wstring label, ProgressCallback progressCallback);

    // Starts the installer silently with the section's name and follows it to its end.
    // False, with nothing started, when the framework is present or not ours to install,
    // the package's signature does not verify, or the process cannot be created.
    bool Run() override;
    void Wait() override;
    double ReadProgress() override;

    // Reports pass the driver's throttle: the very first is dropped, then at most one a 100 ms.
    void NotifyProgress(std::uint8_t progress) override;
    void NotifyFinished(ChainerSample::HRESULT result) override;
    std::uint32_t AnswerMessage(std::uint32_t code, const void* data,
                                std::uint32_t length) override;

    // Makes the driver report through `shared` instead of its own throttle, so the drivers of
    // one run share one clock; before Run. `shared` must outlive the driver.
    void ShareProgressThrottle(ProgressThrottle& shared) { throttle = &shared; }

    // The installer's command line for a package.
    static std::wstring CommandLine(const std::wstring& packagePath);

private:
    std::atomic<double> reportedPercent{0.0};
    ProgressThrottle ownThrottle;
    ProgressThrottle* throttle = &ownThrottle;
};
