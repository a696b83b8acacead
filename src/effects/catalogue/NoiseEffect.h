#pragma once

#include <cstdint>
#include <vector>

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
    // This frame's offset for each 15-bit random value. The effect's own, not the thread's: a
    // table in thread storage would be made and zeroed for every thread the process starts.
    std::vector<std::uint32_t> offsets;
};
