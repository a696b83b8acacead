#include <cstdio>

#include "app/InstallPublic.h"
#include "program/Startup.h"
#include "program/StartupReport.h"

int main() {
    if (RunStartup()) {
        PrintStartupReport(stdout);
    }
    RunTeardown();
    return 0;
}
