#pragma once

#include "effects/engine/IEffect.h"

// Id 29: the image pours out of a funnel mouth at the left edge (frames 1–7), then its
// narrow left side opens up (8–10) until it stands flat (11). Hide: the same phases in
// reverse; the last frame is empty.
class CFunnelEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;

private:
    // Draws the show direction's frame `phase` (1..11; 0 or less draws nothing).
    void DrawPhase(TransitionItem& item, int phase) const;
};
