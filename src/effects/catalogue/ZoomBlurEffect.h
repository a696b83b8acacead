#pragma once

#include "effects/engine/IEffect.h"

// Id 79: a radial blur towards the centre fades out in four frames while the image's
// alpha rises to full. Hide: the blur grows while the alpha falls; the last frame is empty.
class CZoomBlurEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
};
