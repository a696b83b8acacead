#include <cstdio>

#include "app/InstallPublic.h"
#include "program/Startup.h"
#include "program/StartupReport.h"
#include "program/WindowSequence.h"

int main() {
    int exitCode = 0;
    if (RunStartup()) {
        PrintStartupReport(stdout);
        std::fflush(stdout);
        if (!RunWindowSequence()) {
            exitCode = 1;
        }
    }
    RunTeardown();
    return exitCode != 0 ? exitCode : StartupExitCode();
}
