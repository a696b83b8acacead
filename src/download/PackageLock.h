#pragma once

#include <string>
#include <vector>

#include "platform/FileLock.h"

// "<targetPath>.lock": the lock file beside a package in the Downloads folder.
std::wstring PackageLockPath(const std::wstring& targetPath);

// The exclusive locks one installation holds on its packages while it downloads, joins and
// installs them, so that a second installation on the same Downloads folder (another
// window, a headless run, another account's run) never continues or appends to the same
// segment files. Released when the object goes.
class PackageLocks {
public:
    // Takes the lock of every package of `targets`, in that order, without waiting. False
    // when one is held by another installation or cannot be taken; then `why` says which
    // and why in one line, and none is held.
    bool Acquire(const std::vector<std::wstring>& targets, std::string& why);

private:
    std::vector<platform::FileLock> locks;
};
