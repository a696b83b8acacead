#include "effects/slide/InertiaSlideEffect.h"

#include <cmath>

#include "effects/engine/TransitionItem.h"
#include "effects/raster/PixelOps.h"

using Raster::CopyPixels;
using Raster::FillPixels;

namespace {

constexpr float kPi = 3.1415927f;

// Ids 21–24 → variants 0–3 (leftward, rightward, downward, upward).
int InertiaVariant(unsigned effectId) {
    return static_cast<int>(effectId - 21) & 3;
}

int Truncated(float value) {
    return static_cast<int>(std::trunc(value));
}

}  // namespace

void CInertiaSlideEffect::Prepare(TransitionItem& item) {
    PrepareSlide(Horizontal(InertiaVariant(item.effectId)) ? item.width : item.height);
    time = 0.0f;
    timeDivisor = 6.0f;
    curve = std::make_unique<Motion::CUnderDamp>();
    curve->SetAmplitude(static_cast<float>(step));
    curve->SetDamping(0.9f);
    curve->SetFrequency(2.0f);
    curve->SetPhase(0.0f);
}

void CInertiaSlideEffect::DrawDisplaced(TransitionItem& item, int variant, int v) {
    const int w = item.width;
    const int h = item.height;
    const auto dst = item.Buffer();
    const auto src = item.Final();
    switch (variant) {
        case 0:
            if (v >= 1) {
                CopyPixels(dst, 0, 0, w - v, h, src, v, 0);
            } else {
                CopyPixels(dst, -v, 0, w, h, src, 0, 0);
            }
            break;
        case 1:
            if (v < 0) {
                CopyPixels(dst, 0, 0, w + v, h, src, -v, 0);
            } else {
                CopyPixels(dst, v, 0, w, h, src, 0, 0);
            }
            break;
        case 2:
            if (v >= 1) {
                CopyPixels(dst, 0, v, w, h, src, 0, 0);
            } else {
                CopyPixels(dst, 0, 0, w, h + v, src, 0, -v);
            }
            break;
        default:
            if (v < 0) {
                CopyPixels(dst, 0, -v, w, h, src, 0, 0);
            } else {
                CopyPixels(dst, 0, 0, w, h - v, src, 0, v);
            }
            break;
    }
}

void CInertiaSlideEffect::ComputeFrame(TransitionItem& item) {
    const auto dst = item.Buffer();
    FillPixels(dst, 0, 0, dst.width, dst.height, 0);
    const int variant = InertiaVariant(item.effectId);
    const int k = static_cast<int>(item.frameIndex);

    if (!item.Showing()) {
        DrawHide(item, variant, Offset(k));
        if (k >= frameCount) {
            item.finished = 1;
        }
        return;
    }
    if (k <= frameCount) {
        DrawShow(item, variant, Offset(k));
        return;
    }
    if (!curve) {
        item.finished = 1;
        return;
    }
    const int v = Truncated(curve->Evaluate(time));
    DrawDisplaced(item, variant, v);
    time = time + kPi / curve->GetFrequency() / timeDivisor;
    if (Truncated(curve->Evaluate(time)) == v) {
        item.finished = 1;
    }
}

void CInertiaSlideEffect::Release() {
    curve.reset();
}
