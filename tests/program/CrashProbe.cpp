// Installs the crash handler with the dump path given and crashes on purpose.
#include <cstdio>

#include "platform/CrashDump.h"

__attribute__((noinline)) void CrashOnPurpose(volatile int* target) {
    *target = 42;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: crash_probe DUMP\n");
        return 2;
    }
    platform::InstallCrashHandler(argv[1]);
    CrashOnPurpose(nullptr);
    return 0;
}
