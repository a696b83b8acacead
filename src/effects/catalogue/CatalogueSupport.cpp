#include "effects/catalogue/CatalogueSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "effects/raster/WarpQuad.h"

namespace Catalogue {

void ClearBuffer(TransitionItem& item) {
    if (item.pixels && item.width > 0 && item.height > 0) {
        std::memset(item.pixels, 0, static_cast<std::size_t>(item.width) * item.height * 4);
    }
}

void CopyFinal(TransitionItem& item) {
    if (item.pixels && item.finalImage && item.width > 0 && item.height > 0) {
        std::memcpy(item.pixels, item.finalImage.get(),
                    static_cast<std::size_t>(item.width) * item.height * 4);
    }
}

bool EndOnLastFrame(TransitionItem& item, int frameCount) {
    if (static_cast<int>(item.frameIndex) < frameCount) {
        return false;
    }
    item.finished = 1;
    item.Showing() ? CopyFinal(item) : ClearBuffer(item);
    return true;
}

void FadeRect(TransitionItem& item, int x0, int y0, int x1, int y1, float factor) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, item.width);
    y1 = std::min(y1, item.height);
    if (!item.pixels || x0 >= x1 || y0 >= y1) {
        return;
    }
    const auto f = static_cast<std::uint32_t>(std::clamp(factor, 0.0f, 1.0f) * 65536.0f);
    if (f >= 65536) {
        return;
    }
    const auto view = item.Buffer();
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* bytes = view.Row(y) + x0 * 4;
        for (int i = 0, n = (x1 - x0) * 4; i < n; ++i) {
            bytes[i] = static_cast<std::uint8_t>((f * bytes[i]) >> 16);
        }
    }
}

bool IsFrontFacing(const Raster::Quad& quad) {
    double area = 0;
    for (int i = 0; i < 4; ++i) {
        const Raster::PointF& a = quad.p[i];
        const Raster::PointF& b = quad.p[(i + 1) % 4];
        area += double(a.x) * b.y - double(b.x) * a.y;
    }
    return area > 0;
}

std::uint32_t ReseedFromClock() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return static_cast<std::uint32_t>(std::rand());
}

}  // namespace Catalogue

namespace Catalogue {

bool DrawSolidFace(TransitionItem& item, const Raster::Quad& quad, bool verticalAxis) {
    const bool facing = verticalAxis ? quad.p[1].x > quad.p[0].x : quad.p[3].y > quad.p[0].y;
    if (!facing) {
        return false;
    }
    return Raster::WarpQuad(item.Final(), quad, {0, 0, item.width, item.height}, item.Buffer(), 0,
                            false) != 0;
}

}  // namespace Catalogue
