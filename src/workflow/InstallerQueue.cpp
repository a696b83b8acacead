#include "workflow/InstallerQueue.h"

#include "app/FileHelpers.h"
#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/PathHelpers.h"
#include "app/TextConversion.h"
#include "installers/ConfigOLInteract.h"
#include "installers/InnosetupOLInteract.h"
#include "installers/InteractionRegistry.h"

namespace {

constexpr const wchar_t* kProgressFileName = L"progress.txt";

std::wstring ProgressFilePath() {
    return GetInstallPublic()->GetTempFolder() + kProgressFileName;
}

}  // namespace

void InstallerQueue::Queue(const PackageSpec& package) {
    auto driver = CreateInteraction(package.driver, ProgressFilePath(), package.path,
                                    [this](const std::wstring& label, const double& percent) {
                                        OnDriverProgress(label, percent);
                                    });
    if (!driver) {
        return;
    }
    driver->PinSha256(package.Sha256());
    if (auto* framework = dynamic_cast<CCInnosetupOLInteract*>(driver.get())) {
        framework->ShareProgressThrottle(progressThrottle);
    }
    const bool installsProduct = dynamic_cast<CConfigOLInteract*>(driver.get()) != nullptr;
    std::lock_guard hold(queueLock);
    queue.push_back({std::move(driver), installsProduct});
}

void InstallerQueue::Clear() {
    std::deque<Queued> drained;
    {
        std::lock_guard hold(queueLock);
        drained.swap(queue);
    }
}

bool InstallerQueue::Run() {
    if (thread.joinable()) {
        return false;  // the queue of this run is already being worked through
    }
    thread = std::thread([this] { Work(); });
    return true;
}

void InstallerQueue::Join() {
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
        thread.join();
    }
}

std::string InstallerQueue::Failure() const {
    std::lock_guard hold(failureLock);
    return failure;
}

void InstallerQueue::Work() {
    const std::wstring progressFile = ProgressFilePath();
    RemoveFile(progressFile);
    bool productRefused = false;
    std::string refusal;
    for (;;) {
        Queued next;
        {
            std::lock_guard hold(queueLock);
            if (queue.empty()) {
                break;
            }
            next = std::move(queue.front());
            queue.pop_front();
        }
        const bool started = next.driver->Run();
        next.driver->Wait();
        // A package refused for its bytes or its parameters ends the installation: what
        // follows it in the queue counts on it, and the outcome must name the refusal
        // rather than pass as installed because an earlier installation left the program.
        if (!started && !next.driver->Refusal().empty()) {
            refusal = ToUtf8(FileNameOfPath(next.driver->GetPackagePath())) +
                      " was not started: " + next.driver->Refusal();
            break;
        }
        productRefused = productRefused || (next.installsProduct && !started);
    }
    Clear();
    RemoveFile(progressFile);
    RemoveFile(progressFile + L"1");
    if (!refusal.empty()) {
        installer_log::Write("installer", refusal);
        {
            std::lock_guard hold(failureLock);
            failure = refusal;
        }
        end(false);
        return;
    }
    const CInstallPublic* state = GetInstallPublic();
    end(!productRefused && IsFile(state->GetInstallPath() + state->GetProductExeName()));
}

void InstallerQueue::OnDriverProgress(const std::wstring& label, double percent) {
    _tagDownloadInfo copy;
    {
        std::lock_guard hold(recordLock);
        record.label = label;
        record.percent = percent;
        record.phase = kPhaseInstalling;
        copy = record;
    }
    progress(copy);
}
