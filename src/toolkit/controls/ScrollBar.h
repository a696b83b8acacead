#pragma once

#include "toolkit/base/UIDefs.h"

typedef struct _cairo cairo_t;

namespace DuiLib {

// The thumb of the thin vertical scroll bar a scrolling list shows at the right edge of
// `area` when its `content` (pixels) is taller than the `view`, scrolled by `offset`; an empty
// rectangle when everything fits.
RECT ScrollThumb(const RECT& area, int content, int view, int offset);
// Paints that bar: a faint track and the thumb.
void PaintScrollBar(cairo_t* dc, const RECT& area, int content, int view, int offset);

}  // namespace DuiLib
