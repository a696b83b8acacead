#include "effects/slide/SlideEffect.h"

#include <algorithm>

#include "effects/engine/TransitionItem.h"
#include "effects/raster/PixelOps.h"

using Raster::CopyPixels;
using Raster::FillPixels;

namespace {

// Ids 7–10 → variants 0–3 (leftward, rightward, downward, upward).
int SlideVariant(unsigned effectId) {
    return static_cast<int>(effectId - 7) & 3;
}

}  // namespace

void CSlideEffect::PrepareSlide(int motionLength) {
    length = motionLength;
    // An image shorter than 10 pixels still moves a pixel a frame rather than standing still.
    step = std::max(length / 10, 1);
    frameCount = (length % 10 != 0 || length < 10) ? 12 : 11;
}

int CSlideEffect::Offset(int k) const {
    const int o = (k - 1) * step;
    return k >= frameCount ? std::max(o, length) : o;
}

void CSlideEffect::Prepare(TransitionItem& item) {
    PrepareSlide(Horizontal(SlideVariant(item.effectId)) ? item.width : item.height);
}

void CSlideEffect::DrawShow(TransitionItem& item, int variant, int o) {
    const int w = item.width;
    const int h = item.height;
    const auto dst = item.Buffer();
    const auto src = item.Final();
    if (o >= (Horizontal(variant) ? w : h)) {
        CopyPixels(dst, 0, 0, w, h, src, 0, 0);
        return;
    }
    switch (variant) {
        case 0:
            CopyPixels(dst, w - o, 0, w, h, src, 0, 0);
            break;
        case 1:
            CopyPixels(dst, 0, 0, o, h, src, w - o, 0);
            break;
        case 2:
            CopyPixels(dst, 0, 0, w, o, src, 0, h - o);
            break;
        default:
            CopyPixels(dst, 0, h - o, w, h, src, 0, 0);
            break;
    }
}

void CSlideEffect::DrawHide(TransitionItem& item, int variant, int o) {
    const int w = item.width;
    const int h = item.height;
    const auto dst = item.Buffer();
    const auto src = item.Final();
    if (o >= (Horizontal(variant) ? w : h)) {
        return;
    }
    switch (variant) {
        case 0:
            CopyPixels(dst, 0, 0, w - o, h, src, o, 0);
            break;
        case 1:
            CopyPixels(dst, o, 0, w, h, src, 0, 0);
            break;
        case 2:
            CopyPixels(dst, 0, o, w, h, src, 0, 0);
            break;
        default:
            CopyPixels(dst, 0, 0, w, h - o, src, 0, o);
            break;
    }
}

void CSlideEffect::ComputeFrame(TransitionItem& item) {
    const auto dst = item.Buffer();
    FillPixels(dst, 0, 0, dst.width, dst.height, 0);
    const int k = static_cast<int>(item.frameIndex);
    const int o = Offset(k);
    if (item.Showing()) {
        DrawShow(item, SlideVariant(item.effectId), o);
    } else {
        DrawHide(item, SlideVariant(item.effectId), o);
    }
    if (k >= frameCount) {
        item.finished = 1;
    }
}
