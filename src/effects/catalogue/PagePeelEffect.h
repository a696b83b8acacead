#pragma once

#include "effects/catalogue/CairoImages.h"
#include "effects/engine/IEffect.h"

// Id 76: the image unfolds like a page peeled back from its bottom-right corner: beyond a
// fold line the page is lifted off (transparent), and the lifted part lies folded over the
// page, mirrored about the fold line and narrowed by the curl factor. The fold line turns
// by 5.512° and moves by a tenth of the width per remaining frame. Hide: the page peels
// away, and the last frame is empty.
class CPagePeelEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

    double CurlFactor() const { return curl; }

private:
    // Draws the page with the fold line `remaining` steps away from the corner.
    void DrawPeel(TransitionItem& item, int remaining);

    CCairoImages images;
    double curl = 0;
};
