#include "effects/catalogue/StackEffect.h"

#include <algorithm>
#include <numeric>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/PixelOps.h"

using namespace Catalogue;

void CStackEffect::Prepare(TransitionItem& item) {
    length = item.effectId <= 83 ? item.width : item.height;
    step = AtLeastOne(length / 10);
    stages.clear();
    if (length / step >= 11) {
        stages.push_back(1);
    }
    for (int stage : {1, 1, 2, 2, 3, 3, 4, 4}) {
        stages.push_back(stage);
    }
    stages.push_back(length % step ? 5 : 4);
    frameCount = static_cast<int>(stages.size());
}

void CStackEffect::DrawStrip(TransitionItem& item, int from, int to, int shift) const {
    const unsigned id = item.effectId;
    // Positions along the length count from the stacking edge.
    const bool reversed = id == 83 || id == 85;
    int x0 = reversed ? length - to : from;
    int x1 = reversed ? length - from : to;
    const int sourceStart = x0;
    const int move = reversed ? -shift : shift;
    x0 += move;
    x1 += move;
    if (id <= 83) {
        Raster::CopyPixels(item.Buffer(), x0, 0, x1, item.height, item.Final(), sourceStart, 0);
    } else {
        Raster::CopyPixels(item.Buffer(), 0, x0, item.width, x1, item.Final(), 0, sourceStart);
    }
}

void CStackEffect::DrawStacked(TransitionItem& item, int done) const {
    ClearBuffer(item);
    if (done <= 0) {
        return;
    }
    const int strips = (length + step - 1) / step;
    const int total = std::accumulate(stages.begin(), stages.end(), 0);
    const int reached = std::accumulate(stages.begin(), stages.begin() + done, 0);
    // How many strips lie stacked, and how far the next one has slid in.
    const double progress = double(strips) * reached / total;
    const int stacked = std::min(strips, static_cast<int>(progress));
    for (int i = 0; i < stacked; ++i) {
        DrawStrip(item, i * step, std::min((i + 1) * step, length), 0);
    }
    if (stacked < strips) {
        const int from = stacked * step;
        const int travel = length - from;
        const int shift = static_cast<int>(travel * (1.0 - (progress - stacked)));
        DrawStrip(item, from, std::min(from + step, length), shift);
    }
}

void CStackEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    DrawStacked(item, item.Showing() ? k : frameCount - k);
}

void CStackEffect::Release() {
    stages.clear();
}
