#pragma once

#include <cstdint>

#include "effects/raster/Geometry.h"
#include "effects/raster/PixelView.h"

namespace Raster {

// Draws the pixels of `srcRect` (clipped to the source image) perspective-mapped onto
// `quad` in `dst`: the centres of the rectangle's corner pixels (left, top) and
// (right − 1, bottom − 1) land on the quad's corners in order top-left, top-right,
// bottom-right, bottom-left. Only pixels inside `dstBounds` (clipped to dst, right and
// bottom exclusive) and inside the quad's bounding box are visited; each samples the
// nearest source pixel (halves to even) and is left unchanged when that falls outside
// the source rectangle. With `fill`, `dstBounds` is first set to `background`.
// Returns 0 and draws nothing, not even the fill, when the quad is not convex, crosses
// itself or has no area; 1 when drawn.
int WarpQuad(ConstPixelView src, const RectI& srcRect, const Quad& quad, const RectI& dstBounds,
             PixelView dst, std::uint32_t background, bool fill);

// The whole source image onto the quad: pixel (0, 0) on its top-left corner, pixel
// (W − 1, H − 1) on its bottom-right one.
int WarpQuad(ConstPixelView src, const Quad& quad, const RectI& dstBounds, PixelView dst,
             std::uint32_t background, bool fill);

// The quad of an axis-aligned float rectangle (left, top)–(right, bottom).
Quad QuadOf(const RectF& rect);

}  // namespace Raster
