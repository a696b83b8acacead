#pragma once

#include <vector>

#include "effects/engine/IEffect.h"

// Ids 80 (column strips) and 81 (row strips): the image, cut into strips of a tenth of its
// width or height (20 to 60 pixels), unfolds like an accordion: neighbouring strips lean
// in opposite senses by a fold angle that falls from 82.5° to flat, seen in perspective
// and centred. Hide: the accordion folds up and the last frame is empty.
class CFoldEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

    int StripSize() const { return stripSize; }

private:
    void DrawFolded(TransitionItem& item, float angle) const;

    int stripSize = 0;
    // Start of every strip along the folding length, and the length itself at the end.
    std::vector<int> stripEdges;
};
