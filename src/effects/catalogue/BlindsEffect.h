#pragma once

#include "effects/engine/IEffect.h"
#include "effects/engine/TransitionItem.h"

// Ids 13 and 14: the image is cut into bands (rows for 13, columns for 14) of at most 20
// lines; every frame draws (or clears) the next line of every band.
class CBlindsEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;

    int BandHeight() const { return bandHeight; }
    int BandCount() const { return bandCount; }

protected:
    bool RowBands(const TransitionItem& item) const { return item.effectId % 2 == 1; }

    int bandHeight = 0;
    int bandCount = 0;
};
