#pragma once

#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

// A PNG file of the kinds skin art is drawn in (8-bit RGB or RGBA, not interlaced, without a
// transparent colour), read from the whole file in one pass: every chunk's checksum checked,
// the pixel stream inflated at once, then each row unfiltered and written premultiplied into
// the surface. A window-sized picture reads in about half the time libpng takes row by row,
// and that time is on the path to the first frame. Null for any other kind and for a file that
// is not whole and sound (a checksum that does not match, a chunk cut short, pixels missing or
// in excess): the general reader then reads it or refuses it.
cairo_surface_t* ReadCommonPng(const std::vector<unsigned char>& file);

}  // namespace DuiLib
