#pragma once

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/engine/IEffect.h"

// Id 30: the image appears through colour noise that fades from an amplitude of 100 to
// none (hide: grows from none, and the last frame is empty).
class CNoiseEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;

private:
    Catalogue::Random15 random{0};
};
