#include "effects/catalogue/DissolveEffect.h"

#include "effects/catalogue/CatalogueSupport.h"

#include <cstdint>
#include <utility>

using namespace Catalogue;

void CDissolveEffect::Prepare(TransitionItem& item)
{
    frameCount = 8;
    const std::size_t count = static_cast<std::size_t>(item.width) * item.height;
    const std::size_t share = count / 8;
    mask.assign(count, 7);
    for (std::size_t i = 0; i < share * 7; ++i)
        mask[i] = static_cast<unsigned char>(i / share);
    // Fisher–Yates with 30-bit draws (two 15-bit values, as the product of two rand()
    // calls spans), so every pixel is equally likely to appear on every frame.
    Random15 random(ReseedFromClock());
    for (std::size_t i = count; i > 1; --i) {
        const std::uint64_t draw = (std::uint64_t(random.Next()) << 15) | std::uint64_t(random.Next());
        std::swap(mask[i - 1], mask[static_cast<std::size_t>(draw % i)]);
    }
}

void CDissolveEffect::ComputeFrame(TransitionItem& item)
{
    FinishAt(item, frameCount);
    const int k = static_cast<int>(item.frameIndex);
    if (k >= frameCount) {
        item.Showing() ? CopyFinal(item) : ClearBuffer(item);
        return;
    }
    if (item.Showing() && k == 1)
        ClearBuffer(item);
    auto* buffer = reinterpret_cast<std::uint32_t*>(item.pixels);
    const auto* final = reinterpret_cast<const std::uint32_t*>(item.finalImage.get());
    const auto frame = static_cast<unsigned char>(k - 1);
    // Hidden pixels are zeroed whole: alpha 0 alone would still add colour when blended.
    if (item.Showing()) {
        for (std::size_t i = 0; i < mask.size(); ++i)
            buffer[i] = mask[i] == frame ? final[i] : buffer[i];
    } else {
        for (std::size_t i = 0; i < mask.size(); ++i)
            buffer[i] = mask[i] == frame ? 0 : buffer[i];
    }
}

void CDissolveEffect::Release()
{
    mask.clear();
    mask.shrink_to_fit();
}
