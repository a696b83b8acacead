#pragma once

#include <cstdint>
#include <string>

// What the process prepares before any window exists. True when the windows may be shown;
// false when the process goes straight to the teardown: another instance runs, or start-up
// failed (said on standard error; see StartupExitCode).
bool RunStartup();

// The exit status after RunStartup: 0, or 1 when start-up failed.
int StartupExitCode();
// Why start-up failed ("" when it did not).
const std::string& StartupFailure();

// Leaves the number of the window now shown in the single-instance object this run holds, so
// that a copy started later brings that window forward before it ends.
void PublishRunningWindow(std::uint64_t nativeId);

// Marks the executable for the compatibility assistant under HKCU; false when the key is
// missing (it is not created) or the value could not be written.
bool WriteCompatibilityMark();

// Config.ini and the authority it names for the package server, display scaling.
void InitProcessServices();

// Starts the transfer library and its TLS, once, before the first transfer: not on the way to
// the first window, which makes none (1.5 ms of the first frame).
void InitTransferLibrary();

// The teardown steps that follow the windows, in order.
void RunTeardown();

// The skin folder start-up pointed the toolkit at: "skin_anima/" beside the executable, or
// the skin carried inside it once unpacked (see LocateSkin).
std::wstring SkinFolder();
