#include <cstdio>

#include "app/InstallPublic.h"
#include "app/Startup.h"
#include "app/StartupReport.h"

int main() {
    if (RunStartup()) {
        PrintStartupReport(stdout);
    }
    RunTeardown();
    return 0;
}
