#include "platform/CrashDump.h"

#include <unistd.h>

#include "platform/Folders.h"

namespace platform {

std::string DefaultCrashDumpPath() {
    if (::geteuid() == 0) {
        return "/var/crash/OnlineStall_dmp.dmp";
    }
    return PrivateRuntimeFolder() + "OnlineStall_dmp.dmp";
}

void InstallCrashHandler(const std::string&) {}

}  // namespace platform
