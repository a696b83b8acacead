#pragma once

#include <cstdio>

// The windows after start-up, one after another, each reporting through the installer
// state's `result`: the options window, then, when the user went ahead and an earlier
// installation exists, the question whether to replace it. False (with the reason on the
// standard error stream) when a window could not be shown at all.
bool RunWindowSequence();

// What the user chose in the options window: folder, language and opt-in.
void PrintChoices(std::FILE* out);
