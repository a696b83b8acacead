#pragma once

#include <cstdio>
#include <string>

// How the windows ended, for the last line of the installer log.
struct SequenceOutcome {
    bool windowsShown = true;  // false when a window could not be opened at all
    std::string text;          // "installed", "failed: <cause>", "cancelled: <where>", ...
};

// The windows after start-up, one after another, each reporting through the installer
// state's `result` and shown only while it is 1: the options window; when an earlier
// installation exists, the question whether to replace it, over the options window after
// Install Now; then the download window, which
// runs the installation, where the options window was. A window that could not be shown at
// all is said on the standard error stream.
SequenceOutcome RunWindowSequence();

// What the user chose in the options window: folder, language and opt-in.
void PrintChoices(std::FILE* out);

// The outcome the download window's last result page stands for ("" when it showed none):
// its report lines are "<page>: <cause>".
std::string OutcomeOfPage(const std::string& pageLine);
