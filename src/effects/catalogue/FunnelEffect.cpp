#include "effects/catalogue/FunnelEffect.h"

#include <cmath>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CFunnelEffect::Prepare(TransitionItem&) {
    frameCount = 11;
}

void CFunnelEffect::DrawPhase(TransitionItem& item, int phase) const {
    const int W = item.width;
    const int H = item.height;
    if (phase >= frameCount) {
        CopyFinal(item);
        return;
    }
    ClearBuffer(item);
    if (phase <= 0) {
        return;
    }
    const int w8 = (W - 1) / 8;
    const int h8 = (H - 1) / 8;
    if (phase <= 7) {
        // Columns F..W−1 pour through the mouth; drawn at the buffer's left edge.
        const int F = (8 - phase) * w8;
        const float spread = W > 1 ? 3.0f * h8 * w8 * phase / (W - 1) : 0.0f;
        const float K = std::round(3.0f * h8 - spread);
        const float L = std::round(float(H - 1 - 3 * h8) + spread);
        Raster::Quad quad{
            {{0, float(3 * h8)}, {float(W - F), K}, {float(W - F), L}, {0, float(H - 1 - 3 * h8)}}};
        Raster::WarpQuad(item.Final(), {F, 0, W, H}, quad, {0, 0, W - F, H}, item.Buffer(), 0,
                         false);
        return;
    }
    const float inset = float((11 - phase) * h8);
    Raster::Quad quad{
        {{0, inset}, {float(W - 1), 0}, {float(W - 1), float(H - 1)}, {0, float(H - 1) - inset}}};
    Raster::WarpQuad(item.Final(), quad, {0, 0, W, H}, item.Buffer(), 0, false);
}

void CFunnelEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    DrawPhase(item, item.Showing() ? k : frameCount - k);
}
