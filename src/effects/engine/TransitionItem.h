#pragma once

#include <cstdint>
#include <memory>

#include "effects/engine/TransitionParams.h"
#include "effects/raster/PixelView.h"

class IEffect;

// The engine's record of one running transition: the caller's parameters, a private copy
// of the finished image that effects draw from, and the progress the effect reports.
struct TransitionItem : TransitionParams {
    TransitionItem();
    ~TransitionItem();
    TransitionItem(TransitionItem&&) noexcept;
    TransitionItem& operator=(TransitionItem&&) noexcept;

    // width × height × 4 bytes copied from `pixels` at registration.
    std::unique_ptr<std::uint8_t[]> finalImage;
    // Frames computed so far; the effect sees 1 during the first frame.
    unsigned frameIndex = 0;
    // Set by the effect when it has computed its last frame.
    int finished = 0;
    std::unique_ptr<IEffect> effect;

    Raster::PixelView Buffer() const { return Raster::PackedView(pixels, width, height); }
    Raster::PixelView Final() const { return Raster::PackedView(finalImage.get(), width, height); }
    bool Showing() const { return showing != 0; }
};
