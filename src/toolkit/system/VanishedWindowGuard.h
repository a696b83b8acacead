#pragma once

namespace DuiLib::detail {

// Keeps a request aimed at a window that another client has just destroyed from ending the
// program. X reports such errors later and asynchronously, and Xlib's default handler exits:
// a selection requestor or a window closed by the window manager between its event and our
// answer would take the installer down. Other errors go to the handler installed before.
// Call once the video system runs on X11.
void GuardAgainstVanishedWindows();

}  // namespace DuiLib::detail
