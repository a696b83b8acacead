#include "effects/slide/DampSlideEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/engine/TransitionItem.h"
#include "effects/raster/PixelOps.h"

using Raster::CopyPixels;
using Raster::FillPixels;

namespace {

constexpr float kPi = 3.1415927f;

int NearestEven(float value) {
    return static_cast<int>(std::nearbyint(value));
}

}  // namespace

void CDampSlideEffect::Prepare(TransitionItem& item) {
    time = 0.0f;
    timeDivisor = 6.0f;
    aspect = static_cast<float>(item.width) / static_cast<float>(item.height);
    curve = std::make_unique<Motion::CCriticalDamp>();
    curve->SetConstantTerm(
        std::sqrt(static_cast<float>(item.width) * static_cast<float>(item.height)));
    curve->SetLinearTerm(0.0f);
    curve->SetDamping(0.9f);
    curve->SetFrequency(2.0f);
}

void CDampSlideEffect::ComputeFrame(TransitionItem& item) {
    if (!curve) {
        item.finished = 1;
        return;
    }
    const int w = item.width;
    const int h = item.height;
    const auto dst = item.Buffer();
    const auto src = item.Final();

    const float a = curve->Evaluate(time);
    const float theta = std::atan(aspect);
    const float bx = std::cos(theta) * a;
    const float by = std::sin(theta) * a;
    const int nx = NearestEven(bx);
    const int ny = NearestEven(by);
    const int x = std::max(nx - 1, 0);
    const int y = std::max(ny - 1, 0);

    if (item.Showing()) {
        // Later frames cover everything the earlier, larger offsets drew.
        if (item.frameIndex == 1) {
            FillPixels(dst, 0, 0, w, h, 0);
        }
        switch (item.effectId) {
            case 66:
                CopyPixels(dst, 0, 0, w - x, h - y, src, x, y);
                break;
            case 67:
                CopyPixels(dst, x, 0, w, h - y, src, 0, y);
                break;
            case 68:
                CopyPixels(dst, 0, y, w - x, h, src, x, 0);
                break;
            case 69:
                CopyPixels(dst, x, y, w, h, src, 0, 0);
                break;
            case 70:
                CopyPixels(dst, x, 0, w, h, src, 0, 0);
                break;
            case 71:
                CopyPixels(dst, 0, 0, w - x, h, src, x, 0);
                break;
            case 72:
                CopyPixels(dst, 0, 0, w, h - y, src, 0, y);
                break;
            default:
                CopyPixels(dst, 0, y, w, h, src, 0, 0);
                break;
        }
    } else {
        FillPixels(dst, 0, 0, w, h, 0);
        switch (item.effectId) {
            case 66:
                CopyPixels(dst, 0, 0, x, y, src, w - x, h - y);
                break;
            case 67:
                CopyPixels(dst, w - x, 0, w, y, src, 0, h - y);
                break;
            case 68:
                CopyPixels(dst, 0, h - y, x, h, src, w - x, 0);
                break;
            case 69:
                CopyPixels(dst, w - x, h - y, w, h, src, 0, 0);
                break;
            case 70:
                CopyPixels(dst, 0, 0, x, h, src, w - x, 0);
                break;
            case 71:
                CopyPixels(dst, w - x, 0, w, h, src, 0, 0);
                break;
            case 72:
                CopyPixels(dst, 0, h - y, w, h, src, 0, 0);
                break;
            default:
                CopyPixels(dst, 0, 0, w, y, src, 0, h - y);
                break;
        }
    }

    time = time + kPi / curve->GetFrequency() / timeDivisor;
    if ((nx == 1 && ny == 1) || a < 1.0f) {
        item.finished = 1;
    }
}

void CDampSlideEffect::Release() {
    curve.reset();
}
