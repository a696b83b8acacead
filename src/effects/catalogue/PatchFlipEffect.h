#pragma once

#include "effects/engine/IEffect.h"

// Id 57: the image's quarters each turn in perspective about their own centre from their
// back (blank) into view; the top-right and bottom-left quarters about the vertical axis,
// the other two about the horizontal axis. Hide: they turn away.
class CPatchFlipEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
