#pragma once

#include "effects/catalogue/ScanEffect.h"

// Ids 35–38: as the scan (35–38 as 17–20), but the newest band fades from transparent at
// its leading edge to opaque, and is drawn in full a frame later. The band of the last
// frame keeps its fade. Hide: the band being erased fades the other way and is cleared a
// frame later; the last frame leaves the buffer empty.
class CGradualEraseEffect : public CScanEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;

private:
    // Scales the alpha of each line of the band by its distance from the leading edge over
    // the step (towards: opaque away from the leading edge; else the other way).
    void FadeBand(TransitionItem& item, int direction, const Raster::RectI& band,
                  bool opaqueBehind) const;
};
