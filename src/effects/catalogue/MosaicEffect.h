#pragma once

#include <vector>

#include "effects/engine/IEffect.h"

// Id 6: square cells appear (or vanish) one a frame in random order until every cell of
// the image has been drawn exactly once.
class CMosaicEffect : public CEffect {
public:
    void Prepare(TransitionItem& item) override;
    void ComputeFrame(TransitionItem& item) override;
    void Release() override;

    int CellSize() const { return cellSize; }
    int Columns() const { return columns; }
    int Rows() const { return rows; }

private:
    int cellSize = 0;
    int columns = 0;
    int rows = 0;
    int remaining = 0;
    std::vector<unsigned char> used;
};
