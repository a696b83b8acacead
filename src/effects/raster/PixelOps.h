#pragma once

#include <cstdint>

#include "effects/raster/PixelView.h"

// Rectangle copies, fills and alpha scaling. Every operation clips its rectangle to the
// destination and, for copies, to the part of the source that exists, so a caller may
// pass rectangles that reach past the image or offsets a formula made negative: nothing
// outside either image is read or written. Right and bottom are exclusive.
namespace Raster {

// dst rectangle x0 ≤ x < x1, y0 ≤ y < y1 from src starting at (sx, sy). Overlap-safe, so
// src may be dst itself.
void CopyPixels(PixelView dst, int x0, int y0, int x1, int y1, ConstPixelView src, int sx, int sy);

// Sets every pixel of the rectangle to `value` (0xAARRGGBB as a native 32-bit word).
void FillPixels(PixelView dst, int x0, int y0, int x1, int y1, std::uint32_t value);

// Whole rows first, first + spacing, ... (count of them) from src, which has dst's size;
// stops at the first row past the image. A spacing below 1 copies the first row only.
void CopyRows(PixelView dst, ConstPixelView src, int spacing, int count, int first);
void ClearRows(PixelView dst, int spacing, int count, int first, std::uint32_t value);
// The same with columns, each over every row.
void CopyColumns(PixelView dst, ConstPixelView src, int spacing, int count, int first);
void ClearColumns(PixelView dst, int spacing, int count, int first, std::uint32_t value);

// Alpha becomes (f × alpha) >> 16 with f = truncate(factor × 65536), clamped to 0..255;
// colour bytes are unchanged. 1.0 leaves the buffer as it is; 0.5 turns 255 into 127.
void ScaleAlpha(PixelView buffer, float factor);
void ScaleAlphaRect(PixelView buffer, int x0, int y0, int x1, int y1, float factor);

}  // namespace Raster
