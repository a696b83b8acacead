#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

class CInstallPublic;

// Receives progress reports: the reported name and the percentage, 0 to 100.
using ProgressCallback = std::function<void(const std::wstring&, const double&)>;

// One installer package to run silently while its progress is reported. The workflow
// manager creates a driver per package, calls Run and then Wait on its installer thread,
// and destroys it before it takes the next one.
class IOLInteract {
public:
    IOLInteract(std::wstring packagePath, std::wstring progressFilePath, std::wstring label,
                ProgressCallback progressCallback);
    virtual ~IOLInteract();
    IOLInteract(const IOLInteract&) = delete;
    IOLInteract& operator=(const IOLInteract&) = delete;

    // The SHA-256 (lower-case hex) the package's bytes must have to be started; before Run.
    // Without one only the signature vouches for the package.
    void PinSha256(std::optional<std::string> sha256) { expectedSha256 = std::move(sha256); }
    // The installer state the driver reads the user's choices and the settings from; before
    // Run, and it must outlive the driver. Without one it reads the process's record.
    void UseInstallState(CInstallPublic& state) { installState = &state; }

    // Runs the installer and returns when it has ended; true when it was started.
    virtual bool Run() = 0;
    // Waits until the driver's own thread has ended; returns at once when it never started.
    virtual void Wait() = 0;
    // The installer's current progress in percent.
    virtual double ReadProgress() = 0;

    const std::wstring& GetPackagePath() const { return packagePath; }
    const std::wstring& GetProgressFilePath() const { return progressFilePath; }
    const std::wstring& GetLabel() const { return label; }
    bool IsDone() const { return done.load(); }
    // Why Run refused to start the installer (its bytes or its parameters), in words; empty
    // when it started, or when it had nothing to do. Read on the thread that called Run.
    const std::string& Refusal() const { return refusal; }

protected:
    // `label`, or the package path when there is no label.
    const std::wstring& ReportedName() const { return label.empty() ? packagePath : label; }
    // Passes a report to the callback, when there is one.
    void Report(double percent) const;
    void JoinWorker();
    CInstallPublic& InstallState() const;
    // Whether the installer state's `frameworkMode` is the number 1 (the framework is not
    // to be installed by us).
    bool FrameworkModeIsOne() const;

    std::wstring packagePath;
    std::wstring progressFilePath;
    std::wstring label;
    std::thread worker;
    std::atomic<bool> done{false};
    ProgressCallback progressCallback;
    std::string refusal;
    std::optional<std::string> expectedSha256;
    CInstallPublic* installState = nullptr;
};
