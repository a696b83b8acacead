#include "workflow/PackageFinishing.h"

#include <future>

#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "app/TextConversion.h"
#include "download/PackageHashCheck.h"
#include "download/ResumeJournal.h"

void PackageFinishing::Expect(const PackageSpec& package) {
    std::lock_guard hold(specLock);
    expected[package.path] = package;
}

void PackageFinishing::Forget() {
    std::lock_guard hold(specLock);
    expected.clear();
}

bool PackageFinishing::Start(const CFStream::MergeList& segments, OutcomeHandler handler) {
    {
        std::lock_guard hold(endLock);
        running = true;
    }
    const bool started = joiner.StartMerge(
        segments, [this, segments, handler](const CFStream::MergeResult& packages) {
            handler(Check(segments, packages));
            Ended();
        });
    if (!started) {
        Ended();
    }
    return started;
}

PackageFinishing::Outcome PackageFinishing::Finish(const CFStream::MergeList& segments) {
    std::promise<Outcome> done;
    if (!Start(segments, [&done](const Outcome& outcome) { done.set_value(outcome); })) {
        Outcome busy;
        busy.refusal = MakeDownloadFailure(kPackageJoinFailed, "another merge is running");
        return busy;
    }
    Outcome outcome = done.get_future().get();
    // The joining thread may still be inside set_value: `done` lives until it has left.
    WaitEnded();
    return outcome;
}

void PackageFinishing::WaitEnded() {
    std::unique_lock hold(endLock);
    endSeen.wait(hold, [this] { return !running; });
}

void PackageFinishing::Ended() {
    // Notified under the lock: once a waiter sees the end it may destroy the condition
    // variable, so nothing may touch it after the lock is released.
    std::lock_guard hold(endLock);
    running = false;
    endSeen.notify_all();
}

PackageFinishing::Outcome PackageFinishing::Check(const CFStream::MergeList& segments,
                                                  const CFStream::MergeResult& packages) {
    Outcome outcome;
    // A package that could not be joined (a full disk) is not in the result: the run fails
    // as a download, and its segments stay for a retry.
    if (!JoinedEveryPackage(segments, packages)) {
        installer_log::Write("merge", "a package could not be joined");
        outcome.refusal = MakeDownloadFailure(kPackageJoinFailed, "");
        return outcome;
    }
    std::map<std::wstring, PackageSpec> chosen;
    {
        std::lock_guard hold(specLock);
        chosen = expected;
    }
    // The log has named the package and its measure; the reason says what happened.
    const auto refuse = [&outcome](std::int32_t code) {
        if (outcome.refusal.code == 0) {
            outcome.refusal = MakeDownloadFailure(code, "");
        }
    };
    for (const auto& [package, lastSegment] : packages) {
        const auto found = chosen.find(package);
        const PackageSpec spec =
            found != chosen.end() ? found->second : PackageSpec{.path = package};
        // The length first: a file of another length than the one probed is not the
        // package, whatever else it holds (two runs appending to one file made one).
        if (found != chosen.end() && !CheckJoinedSize(package, spec.Size())) {
            DiscardRefusedPackage(package);
            refuse(kPackageJoinFailed);
            continue;
        }
        installer_log::Write("merge", ToUtf8(package) + ": joined");
        DiscardResume(package);
        // Bytes that differ from the configuration's hash are never installed: the package
        // goes, and the run ends as a failed download that fetches it again on a retry.
        if (CheckPackageHash(package, spec.Sha256()) == PackageHashResult::Differs) {
            DiscardRefusedPackage(package);
            refuse(kPackageHashMismatch);
            continue;
        }
        StampRemoteTime(package, spec.RemoteTime());
        outcome.accepted.push_back(spec);
        outcome.joined.emplace(package, lastSegment);
    }
    return outcome;
}
