#include "effects/catalogue/DissolveEffect.h"

#include <cstdint>

using namespace Catalogue;

void CDissolveEffect::Prepare(TransitionItem& item)
{
    frameCount = 8;
    mask.assign(static_cast<std::size_t>(item.width) * item.height, 0);
    random = Random15(ReseedFromClock());
}

std::size_t CDissolveEffect::PickPixel()
{
    const std::size_t count = mask.size();
    std::size_t index = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::uint64_t product = std::uint64_t(random.Next()) * std::uint64_t(random.Next());
        index = static_cast<std::size_t>(product % count);
        if (!mask[index])
            return index;
    }
    while (mask[index])
        index = index + 1 == count ? 0 : index + 1;
    return index;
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
    // At most seven eighths are revealed before the last frame, so a free pixel remains.
    for (std::size_t n = mask.size() / 8; n > 0; --n) {
        const std::size_t index = PickPixel();
        mask[index] = 1;
        // Hidden pixels are zeroed whole: alpha 0 alone would still add colour when blended.
        buffer[index] = item.Showing() ? final[index] : 0;
    }
}

void CDissolveEffect::Release()
{
    mask.clear();
    mask.shrink_to_fit();
}
