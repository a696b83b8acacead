#pragma once

// The message loop can also run GLib's default main context: the accessibility bridge talks
// D-Bus through it and answers screen readers from there, on the window thread, where the
// controls may be touched. Off until something asks for it; the loop then waits in SDL alone.
namespace DuiLib::detail {

// From the window thread. Stays on for the rest of the process.
void EnableGLibDispatch();
bool GLibDispatchEnabled();
// Runs what GLib has ready now, without waiting.
void DispatchGLibReady();
// Sleeps until the X connection `xfd` (-1: none) has data, GLib has work, WakeGLib is called
// or `delayMs` passes (-1: no limit), then runs what GLib has ready. `xQueued` says events
// already sit in Xlib's buffer, where no poll can see them: then it only looks, never sleeps
// (the caller has flushed Xlib's requests, so the server is not waiting on us either).
void WaitWithGLib(int delayMs, int xfd, bool xQueued);
// Ends a WaitWithGLib; safe from any thread.
void WakeGLib();

}  // namespace DuiLib::detail
