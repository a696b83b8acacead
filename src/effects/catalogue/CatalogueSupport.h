#pragma once

#include <cstdint>

#include "effects/engine/TransitionItem.h"
#include "effects/raster/Geometry.h"

// Small pieces every catalogue effect shares: whole-buffer clears and copies, the end of
// a transition, the facing test of projected quads, and a fast noise generator.
namespace Catalogue {

constexpr float kPi = 3.1415927f;

void ClearBuffer(TransitionItem& item);
void CopyFinal(TransitionItem& item);

// On the last frame: marks the transition finished and leaves the buffer as a transition
// ends, the whole image when showing and empty when hiding; true then, so the caller has
// nothing left to draw. False on every other frame.
bool EndOnLastFrame(TransitionItem& item, int frameCount);

// Fades a rectangle of the buffer by `factor` (0..1) as the window composites it: the
// window blends the buffer as premultiplied colour (source over, per-pixel alpha), so the
// colour bytes are scaled with the alpha. Scaling the alpha alone would leave colour that
// the blend still adds in full, and a fade-in would start from a glare instead of from
// the background. Alpha becomes (f × alpha) >> 16 with f = truncate(factor × 65536), as
// ScaleAlpha gives it.
void FadeRect(TransitionItem& item, int x0, int y0, int x1, int y1, float factor);
inline void Fade(TransitionItem& item, float factor) {
    FadeRect(item, 0, 0, item.width, item.height, factor);
}

// Marks the transition finished when the frame just computed is the last one.
inline void FinishAt(TransitionItem& item, int frameCount) {
    if (static_cast<int>(item.frameIndex) >= frameCount) {
        item.finished = 1;
    }
}

// True when the quad (top-left, top-right, bottom-right, bottom-left, y downwards) keeps
// the winding of the unturned image, i.e. its front is towards the viewer. A face seen
// from behind, or edge on, is not drawn: the image has no back side.
bool IsFrontFacing(const Raster::Quad& quad);

// Integer length a / b with a divisor of at least 1, for the "a tenth of the width" sizes
// that reach 0 on images under 10 pixels.
inline int AtLeastOne(int value) {
    return value < 1 ? 1 : value;
}

// A 15-bit linear congruential generator (values 0..32767), seeded from the C library's
// generator. The noise formulas are written for 15-bit random values; drawing them from
// this instead of rand() keeps per-pixel noise fast and leaves rand()'s sequence to the
// slideshow's own draws.
class Random15 {
public:
    explicit Random15(std::uint32_t seed) : state_(seed) {}
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7fff);
    }

private:
    std::uint32_t state_;
};

// Seeds the C library's generator with the current time (the effects that do so leave
// the slideshow's next random draw to that sequence) and returns a seed taken from it.
std::uint32_t ReseedFromClock();

}  // namespace Catalogue

namespace Catalogue {

// Draws one projected face of a turning solid with the final image when it faces the
// viewer: for turns about the vertical axis its top-right corner lies right of its
// top-left corner, for the horizontal axis its bottom-left corner lies below its top-left
// corner. Returns whether it was drawn.
bool DrawSolidFace(TransitionItem& item, const Raster::Quad& quad, bool verticalAxis);

}  // namespace Catalogue
