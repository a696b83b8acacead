#pragma once

#include <vector>

#include "effects/catalogue/BlindsEffect.h"

// Ids 15 and 16: bands of growing widths (rows for 15, columns for 16), narrowest first;
// each frame opens a slice of the same size in every band not yet complete, so the narrow
// bands finish early and the wide ones last.
class CSepcialBlindsEffect : public CBlindsEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;

    const std::vector<int>& BandWidths() const { return widths; }
    int Speed() const { return speed; }

private:
    std::vector<int> starts;
    std::vector<int> widths;
    int speed = 0;
};
