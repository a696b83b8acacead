#pragma once

#include <cstdio>

// What start-up found, for the console: skin folder, Config.ini values, an earlier
// installation and the framework release.
void PrintStartupReport(std::FILE* out);
