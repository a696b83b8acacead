#include "effects/catalogue/DissolveEffect.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "effects/catalogue/CatalogueSupport.h"

using namespace Catalogue;

void CDissolveEffect::Prepare(TransitionItem& item) {
    frameCount = 8;
    const std::size_t count = static_cast<std::size_t>(item.width) * item.height;
    const std::size_t share = count / 8;
    // Frames 0..7 in turn, each exactly `share` times (the few left over go to the last).
    mask.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        mask[i] = static_cast<unsigned char>(i < share * 8 ? i % 8 : 7);
    }
    // Fisher–Yates within blocks that stay in the cache: every pixel is equally likely to
    // appear on every frame, and each block keeps the even share of frames.
    constexpr std::size_t kBlock = 1 << 16;
    Random15 random(ReseedFromClock());
    for (std::size_t block = 0; block < count; block += kBlock) {
        unsigned char* cells = mask.data() + block;
        for (std::size_t i = std::min(kBlock, count - block); i > 1; --i) {
            const std::uint32_t draw =
                (std::uint32_t(random.Next()) << 15) | std::uint32_t(random.Next());
            std::swap(cells[i - 1], cells[draw % i]);
        }
    }
}

void CDissolveEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    if (item.Showing() && k == 1) {
        ClearBuffer(item);
    }
    auto* buffer = reinterpret_cast<std::uint32_t*>(item.pixels);
    const auto* final = reinterpret_cast<const std::uint32_t*>(item.finalImage.get());
    const auto frame = static_cast<unsigned char>(k - 1);
    // Hidden pixels are zeroed whole: alpha 0 alone would still add colour when blended.
    if (item.Showing()) {
        for (std::size_t i = 0; i < mask.size(); ++i) {
            buffer[i] = mask[i] == frame ? final[i] : buffer[i];
        }
    } else {
        for (std::size_t i = 0; i < mask.size(); ++i) {
            buffer[i] = mask[i] == frame ? 0 : buffer[i];
        }
    }
}

void CDissolveEffect::Release() {
    mask.clear();
    mask.shrink_to_fit();
}
