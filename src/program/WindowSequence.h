#pragma once

#include <cstdio>

// The windows after start-up, one after another, each reporting through the installer
// state's `result` and shown only while it is 1: the options window; when an earlier
// installation exists, the question whether to replace it; then the download window, which
// runs the installation, where the options window was. False (with the reason on the
// standard error stream) when a window could not be shown at all.
bool RunWindowSequence();

// What the user chose in the options window: folder, language and opt-in.
void PrintChoices(std::FILE* out);
