#include "effects/slide/BandSlideEffect.h"

#include <algorithm>

#include "effects/engine/TransitionItem.h"
#include "effects/raster/PixelOps.h"

using Raster::CopyPixels;
using Raster::FillPixels;

void CBandSlideEffect::Prepare(TransitionItem& item) {
    const bool rowBands = item.effectId == 11;
    PrepareSlide(rowBands ? item.width : item.height);
    const int across = rowBands ? item.height : item.width;
    // At least one pixel a band, so images under 10 pixels get one band per line.
    bandSize = std::max(across / 10, 1);
    bandCount = across / bandSize + (across % bandSize != 0 ? 1 : 0);
}

void CBandSlideEffect::ComputeFrame(TransitionItem& item) {
    const int w = item.width;
    const int h = item.height;
    const auto dst = item.Buffer();
    const auto src = item.Final();
    FillPixels(dst, 0, 0, w, h, 0);
    const int k = static_cast<int>(item.frameIndex);
    const int o = Offset(k);
    const bool rowBands = item.effectId == 11;
    const int length = rowBands ? w : h;
    const int across = rowBands ? h : w;

    if (item.Showing() && o >= length) {
        CopyPixels(dst, 0, 0, w, h, src, 0, 0);
    } else if (o < length) {
        for (int i = 0; i < bandCount; ++i) {
            const int a0 = i * bandSize;
            const int a1 = i == bandCount - 1 ? across : a0 + bandSize;
            const bool even = i % 2 == 0;
            if (item.Showing()) {
                if (rowBands) {
                    if (even) {
                        CopyPixels(dst, 0, a0, o, a1, src, w - o, a0);
                    } else {
                        CopyPixels(dst, w - o, a0, w, a1, src, 0, a0);
                    }
                } else {
                    if (even) {
                        CopyPixels(dst, a0, h - o, a1, h, src, a0, 0);
                    } else {
                        CopyPixels(dst, a0, 0, a1, o, src, a0, h - o);
                    }
                }
            } else {
                if (rowBands) {
                    if (even) {
                        CopyPixels(dst, o, a0, w, a1, src, 0, a0);
                    } else {
                        CopyPixels(dst, 0, a0, w - o, a1, src, o, a0);
                    }
                } else {
                    if (even) {
                        CopyPixels(dst, a0, 0, a1, h - o, src, a0, o);
                    } else {
                        CopyPixels(dst, a0, o, a1, h, src, a0, 0);
                    }
                }
            }
        }
    }
    if (k >= frameCount) {
        item.finished = 1;
    }
}
