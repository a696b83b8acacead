#include "download/PackageLock.h"

#include "app/InstallerLog.h"
#include "app/TextConversion.h"

std::wstring PackageLockPath(const std::wstring& targetPath) {
    return targetPath + L".lock";
}

bool PackageLocks::Acquire(const std::vector<std::wstring>& targets, std::string& why) {
    locks.clear();
    for (const std::wstring& target : targets) {
        platform::FileLock lock;
        std::string error;
        switch (lock.TryAcquire(ToUtf8(PackageLockPath(target)), &error)) {
            case platform::FileLock::Outcome::Held:
                installer_log::Write("package", ToUtf8(target) + ": locked for this installation");
                locks.push_back(std::move(lock));
                continue;
            case platform::FileLock::Outcome::HeldByAnother:
                why = "another installation is already downloading " + ToUtf8(target);
                break;
            case platform::FileLock::Outcome::Failed:
                why = "cannot lock " + ToUtf8(target) + " for this installation (" + error + ")";
                break;
        }
        locks.clear();
        return false;
    }
    return true;
}
