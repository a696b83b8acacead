#include "effects/catalogue/FoldEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/Camera.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CFoldEffect::Prepare(TransitionItem& item) {
    frameCount = 12;
    const int length = item.effectId == 80 ? item.width : item.height;
    stripSize = AtLeastOne(std::min(std::clamp(length / 10, 20, 60), length));
    stripEdges.clear();
    for (int at = 0; at < length; at += stripSize) {
        stripEdges.push_back(at);
    }
    stripEdges.push_back(length);
}

void CFoldEffect::DrawFolded(TransitionItem& item, float angle) const {
    const bool columns = item.effectId == 80;
    const int length = columns ? item.width : item.height;
    const int across = columns ? item.height : item.width;
    if (across < 2) {
        return;
    }
    const float cosine = std::cos(angle);
    const float sine = std::sin(angle);
    const std::size_t strips = stripEdges.size() - 1;

    // Edge positions along the folded length and their depths: the folds alternate
    // between the front plane and behind it.
    std::vector<float> along(strips + 1);
    std::vector<float> depth(strips + 1);
    for (std::size_t e = 0; e < strips; ++e) {
        const float width = float(stripEdges[e + 1] - stripEdges[e]);
        along[e + 1] = along[e] + width * cosine;
        depth[e + 1] = e % 2 == 0 ? depth[e] - width * sine : depth[e] + width * sine;
    }
    const float offset = (length - along[strips]) / 2;
    const float centreAlong = (length - 1) / 2.0f;
    const float centreAcross = (across - 1) / 2.0f;
    auto project = [&](std::size_t e, float acrossAt) {
        const float f = Raster::Camera::kEyeZ / (Raster::Camera::kEyeZ - depth[e]);
        const float a = centreAlong + (along[e] + offset - centreAlong) * f;
        const float c = centreAcross + (acrossAt - centreAcross) * f;
        return columns ? Raster::PointF{a, c} : Raster::PointF{c, a};
    };
    for (std::size_t i = 0; i < strips; ++i) {
        const float lastAcross = float(across - 1);
        Raster::Quad quad;
        if (columns) {
            quad = {{project(i, 0), project(i + 1, 0), project(i + 1, lastAcross),
                     project(i, lastAcross)}};
        } else {
            quad = {{project(i, 0), project(i, lastAcross), project(i + 1, lastAcross),
                     project(i + 1, 0)}};
        }
        for (auto& p : quad.p) {
            p = {std::round(p.x), std::round(p.y)};
        }
        const Raster::RectI source =
            columns ? Raster::RectI{stripEdges[i], 0, stripEdges[i + 1], item.height}
                    : Raster::RectI{0, stripEdges[i], item.width, stripEdges[i + 1]};
        Raster::WarpQuad(item.Final(), source, quad, {0, 0, item.width, item.height}, item.Buffer(),
                         0, false);
    }
}

void CFoldEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    ClearBuffer(item);
    DrawFolded(item, (item.Showing() ? frameCount - k : k) / 24.0f * kPi);
}

void CFoldEffect::Release() {
    stripEdges.clear();
    stripEdges.shrink_to_fit();
}
