#pragma once

#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

// A PNG file as a premultiplied ARGB32 surface with the pixels Cairo's own reader gives for
// it (every colour type and depth, transparency chunk, interlacing), decoded straight into
// the surface's memory, which for a window-sized picture lies on huge pages
// (CreateArgbSurface): Cairo's reader allocates fresh memory for every picture and an opaque
// one in a second format, and on a virtual machine the first touch of those pages costs as
// much as the decoding. Null when the file is missing, damaged or too large to draw.
cairo_surface_t* ReadPngFile(const std::string& path);

}  // namespace DuiLib
