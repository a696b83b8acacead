#include <cstdio>
#include <string_view>

#include "app/InstallPublic.h"
#include "app/InstallerLog.h"
#include "program/Startup.h"
#include "program/StartupReport.h"
#include "platform/Folders.h"
#include "program/Version.h"
#include "program/WindowSequence.h"

int main(int argc, char** argv) {
    // The one argument the program reads; any other command line is ignored.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::fputs(VersionText(platform::ExecutablePath()).c_str(), stdout);
        return 0;
    }
    // The log run covers everything start-up decides, so that even a copy that ends at once
    // leaves a line saying why.
    installer_log::BeginRun("vcx-online-installer");
    int exitCode = 0;
    std::string outcome;
    if (RunStartup()) {
        const auto findings = StartupFindings();
        PrintStartupReport(stdout, findings);
        LogStartupFindings(findings);
        std::fflush(stdout);
        const SequenceOutcome sequence = RunWindowSequence();
        exitCode = sequence.windowsShown ? 0 : 1;
        outcome = sequence.text;
    } else {
        outcome =
            StartupExitCode() != 0 ? "failed: " + StartupFailure() : "another copy is running";
    }
    installer_log::Write("outcome", outcome);
    RunTeardown();
    installer_log::EndRun();
    return exitCode != 0 ? exitCode : StartupExitCode();
}
