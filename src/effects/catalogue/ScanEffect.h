#pragma once

#include "effects/engine/IEffect.h"
#include "effects/engine/TransitionItem.h"
#include "effects/raster/Geometry.h"

// Ids 17–20: a band a tenth of the image wide sweeps across it, drawing (or clearing) as it
// goes; 17 leftward, 18 rightward, 19 downward, 20 upward.
class CScanEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;

    int Step() const { return step; }

protected:
    // Direction 0..3 (leftward, rightward, downward, upward) from the id's place in its family.
    static int Direction(const TransitionItem& item, unsigned firstId) {
        return int(item.effectId - firstId) & 3;
    }
    static bool Horizontal(int direction) { return direction < 2; }
    // The band of frame k, clipped to the image. The band of the last frame reaches the far
    // edge, which the tenths leave uncovered on lengths such as 15 or 89.
    Raster::RectI Band(const TransitionItem& item, int direction, int k) const;
    void PrepareScan(const TransitionItem& item, int direction);

    int step = 0;
};
