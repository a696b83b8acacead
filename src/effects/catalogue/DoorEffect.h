#pragma once

#include "effects/engine/IEffect.h"

// Id 62: the image's halves are door leaves hinged on the outer edges; they swing in from
// 82.5° turned away to flat. Hide: they swing away until edge on.
class CDoorEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
