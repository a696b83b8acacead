#pragma once

namespace DuiLib {

// The factor between the toolkit's units (layout pixels, as a 96 dpi screen shows them) and
// the display's pixels: 1 on an ordinary screen, 2 on a HiDPI one. Windows, layouts, text,
// hit tests and pictures are all in layout units; the window layer converts at the display.
// Set once by the window layer when the display starts (tests may set it before making
// windows).
double UiScale();
void SetUiScale(double scale);
// A length in layout units as display pixels, and back (rounded to the nearest pixel).
int ToDisplay(int units);
int FromDisplay(int pixels);
// The display pixels that hold a length in layout units whole (rounded up): the size of a
// surface that a drawing in those units must fit.
int ToDisplayCeil(int units);
// The largest window the program shows, in layout units (0 by 0 until set): the window layer
// lowers the display's scale, in quarter steps and never below 1, until a window of this size
// fits the work area of the screen, so that every control stays on it. Set before the first
// window opens.
void SetLargestWindow(int cx, int cy);
int LargestWindowWidth();
int LargestWindowHeight();

}  // namespace DuiLib
