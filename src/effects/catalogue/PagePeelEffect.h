#pragma once

#include "effects/catalogue/CairoEffect.h"

// Id 76: the image unfolds like a page peeled back from its bottom-right corner: beyond a
// fold line the page is lifted off (transparent), and the lifted part lies folded over the
// page, mirrored about the fold line and narrowed by the curl factor. The fold line turns
// by 5.512° and moves by a tenth of the width per remaining frame. Hide: the page peels
// away, and the last frame is empty.
class CPagePeelEffect : public CCairoEffect {
public:
    double CurlFactor() const { return curl; }

protected:
    void PrepareFrames(TransitionItem& item) override;
    void DrawFrame(TransitionItem& item, int k) override;

private:
    // Draws the page with the fold line `remaining` steps away from the corner.
    void DrawPeel(TransitionItem& item, int remaining);

    double curl = 0;
};
