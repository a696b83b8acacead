#include "effects/catalogue/NoiseEffect.h"

#include <cstring>

using namespace Catalogue;

void CNoiseEffect::Prepare(TransitionItem&) {
    frameCount = 25;
    random = Random15(ReseedFromClock());
}

void CNoiseEffect::ComputeFrame(TransitionItem& item) {
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    if (!item.Showing() && k >= frameCount) {
        ClearBuffer(item);
        return;
    }
    CopyFinal(item);
    const int amplitude = item.Showing() ? 100 - 4 * k : 4 * k;
    if (amplitude == 0) {
        return;
    }
    // d = truncate(amplitude × (r × 6.1037019e−5 − 1)) for a 15-bit r, tabulated once a
    // frame; added to blue, green and red with 8-bit wrap-around.
    offsets.resize(32768);
    for (int r = 0; r < 32768; ++r) {
        const auto d =
            static_cast<std::uint32_t>(static_cast<int>(amplitude * (r * 6.1037019e-5 - 1.0))) &
            0xff;
        offsets[r] = d * 0x010101u;
    }
    auto* pixel = reinterpret_cast<std::uint32_t*>(item.pixels);
    const std::size_t count = static_cast<std::size_t>(item.width) * item.height;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixel[i];
        const std::uint32_t d = offsets[random.Next()];
        // Byte-wise addition without carries between the bytes; alpha untouched.
        const std::uint32_t sum = ((p & 0x007f7f7f) + (d & 0x007f7f7f)) ^ ((p ^ d) & 0x00808080);
        pixel[i] = (p & 0xff000000u) | (sum & 0x00ffffffu);
    }
}
