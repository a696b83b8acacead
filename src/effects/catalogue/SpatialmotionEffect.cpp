#include "effects/catalogue/SpatialmotionEffect.h"

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Camera.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

namespace {

constexpr int kDepthStep = 1000 / 6;

}  // namespace

void CSpatialmotionEffect::Prepare(TransitionItem& item) {
    frameCount = 12;
    step = (item.effectId <= 54 ? item.width : item.height) / 12;
}

void CSpatialmotionEffect::DrawCopy(TransitionItem& item, float along, float z) const {
    const unsigned id = item.effectId;
    // 54 and 56 mirror 53 and 55: the signs along the motion are exchanged.
    if (id == 54 || id == 56) {
        along = -along;
    }
    Raster::Camera camera;
    if (id <= 54) {
        camera.SetTranslation(along, 0, z);
    } else {
        camera.SetTranslation(0, along, z);
    }
    const Raster::RectF rect{0, 0, float(item.width - 1), float(item.height - 1)};
    const Raster::Quad quad = Raster::ProjectRect(camera, rect, {rect.right / 2, rect.bottom / 2});
    Raster::WarpQuad(item.Final(), quad, {0, 0, item.width, item.height}, item.Buffer(), 0, false);
}

void CSpatialmotionEffect::DrawPhase(TransitionItem& item, int phase) const {
    ClearBuffer(item);
    if (phase <= 0) {
        return;
    }
    const int half = (item.effectId <= 54 ? item.width : item.height) / 2;
    if (phase <= 6) {
        DrawCopy(item, float(step * phase), float(kDepthStep * phase - 2000));
        DrawCopy(item, float(-step * phase), float(-kDepthStep * phase));
        return;
    }
    const int m = phase - 6;
    DrawCopy(item, float(step * m - half), float(-kDepthStep * m - 1000));
    DrawCopy(item, float(half - step * m), float(kDepthStep * m - 1000));
}

void CSpatialmotionEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    DrawPhase(item, item.Showing() ? k : frameCount - k);
}
