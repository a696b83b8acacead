#include "platform/SystemInfo.h"

#include <sched.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <string_view>

namespace platform {

SystemInfo NativeSystemInfo() {
    SystemInfo info;
    struct utsname name {};
    if (::uname(&name) == 0) {
        const std::string_view machine = name.machine;
        if (machine == "x86_64") {
            info.processorArchitecture = kProcessorArchitectureAmd64;
        } else if (machine == "aarch64") {
            info.processorArchitecture = kProcessorArchitectureArm64;
        } else if (machine == "ia64") {
            info.processorArchitecture = kProcessorArchitectureIa64;
        } else if (machine.starts_with("arm")) {
            info.processorArchitecture = kProcessorArchitectureArm;
        } else if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") {
            info.processorArchitecture = kProcessorArchitectureIntel;
        }
    }
    info.pageSize = static_cast<std::uint32_t>(::sysconf(_SC_PAGESIZE));
    info.numberOfProcessors = static_cast<std::uint32_t>(ProcessorCount());
    return info;
}

int ProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return count;
        }
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace platform
