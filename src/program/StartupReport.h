#pragma once

#include <cstdio>
#include <string>
#include <vector>

// What start-up found: skin folder, Config.ini values, the user's language, an earlier
// installation, the framework release and the folders the run uses.
struct StartupFinding {
    std::string name;
    std::string value;
};
std::vector<StartupFinding> StartupFindings();

// The findings for the console, one indented line each.
void PrintStartupReport(std::FILE* out, const std::vector<StartupFinding>& findings);
// The findings as lines of the installer log.
void LogStartupFindings(const std::vector<StartupFinding>& findings);
