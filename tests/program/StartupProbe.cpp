// Runs the installer's start-up and, when it may go on, says so and stays alive until it is
// killed: the first instance of the single-instance tests.
#include <unistd.h>

#include <cstdio>

#include "program/Startup.h"

int main() {
    if (!RunStartup()) {
        RunTeardown();
        return StartupExitCode();
    }
    std::printf("running\n");
    std::fflush(stdout);
    for (;;) {
        ::pause();
    }
}
