#pragma once

#include <vector>

#include "effects/raster/PixelView.h"

namespace Raster {

// Swirl of strength s: destination pixel (j, i) samples the source at the swirled
// position of x = −1 + j × 2/W, y = −1 + i × 2/H. The caller clears dst first (pixels
// whose source is outside, and the exact centre, stay untouched). src and dst have the
// same size and must not overlap. s = 0 reproduces the source; s ≥ 1 draws nothing.
void SwirlWarp(ConstPixelView src, PixelView dst, float strength);

// 2 × radius + 1 weights e^(−(i/σ)²/2) for i = −radius..radius in 16.16 fixed point:
// each is truncate(w / Σw × 65536 + 0.5), so they sum to about 65536.
std::vector<int> MakeGaussianKernel(float sigma, int radius);

// Separable blur in place: columns, then rows, on alpha-premultiplied colour; colour is
// divided back by alpha at the end. The window is cut at the borders without
// renormalising. A kernel whose size is not 2 × radius + 1 leaves the buffer unchanged.
void GaussianBlur(PixelView buffer, int radius, const std::vector<int>& kernel);
// The same blur without the wide passes GaussianBlur takes where the processor has them, and
// whether it has them.
void GaussianBlurPortable(PixelView buffer, int radius, const std::vector<int>& kernel);
bool GaussianBlurHasWideStep();

// Radial blur towards the centre with `samples` samples at scales 1, 1.02, 1.04, ...;
// samples ≤ 0 copy the source, 1 copies it too. Where every sample is transparent the
// colour bytes of dst are left as they were. src and dst have the same size.
void ZoomBlur(PixelView dst, ConstPixelView src, int samples);
// The same blur without the wide step ZoomBlur takes where the processor has one (so that
// both can be checked on one machine), and whether it has one.
void ZoomBlurPortable(PixelView dst, ConstPixelView src, int samples);
bool ZoomBlurHasWideStep();

// Saturation step of an HSL adjustment: amount < 0 moves colours towards grey (−200
// most of the way), amount > 0 away from it. Grey pixels and alpha never change.
void AdjustSaturation(PixelView buffer, int amount);

}  // namespace Raster
