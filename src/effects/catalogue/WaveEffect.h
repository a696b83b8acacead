#pragma once

#include <memory>

#include "effects/engine/IEffect.h"
#include "effects/raster/RippleField.h"

// Id 78: a ring-shaped wave spreads from the centre over the image, refracting it, while
// the image fades in; the last frame shows it still. Hide: the image fades out under the
// waves and the last frame is empty.
class CWaveEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

private:
    std::unique_ptr<Raster::RippleField> field;
};
