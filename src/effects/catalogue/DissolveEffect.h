#pragma once

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/engine/IEffect.h"

#include <vector>

// Id 43: an eighth of the pixels, chosen at random among those not yet drawn, appears each
// frame; the last frame completes the image. Hide: the chosen pixels become transparent.
class CDissolveEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

private:
    // A random pixel not yet revealed, found by a few random draws and then by the next
    // unrevealed index after the last draw, so the search always ends.
    std::size_t PickPixel();

    std::vector<unsigned char> mask;
    Catalogue::Random15 random{0};
};
