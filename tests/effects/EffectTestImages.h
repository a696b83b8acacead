/*
 * Builds test images and drives single effects outside the engine. Card gives each pixel a colour
 * coded from its own position, PixelAt and IsBlank read results back, and Displaced gives the
 * picture expected after a shift. EffectRun hands one effect a TransitionItem whose pixels point
 * into its own buffer and keeps a snapshot of that buffer after every ComputeFrame call.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "effects/engine/IEffect.h"
#include "effects/engine/TransitionItem.h"

namespace effects_test {

// An opaque test card in which every pixel differs from every other (for sizes below
// 4096), so a misplaced copy always shows.
inline std::vector<std::uint8_t> Card(int width, int height) {
    // Byte 2 packs bit 8 and up of x into its low nibble and bit 8 and up of y into its high
    // nibble; for example pixel (300, 5) becomes 44, 5, 1, 255.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>((x >> 8) | ((y >> 8) << 4));
            p[3] = 255;
        }
    return pixels;
}

inline std::uint32_t PixelAt(const std::vector<std::uint8_t>& image, int width, int x, int y) {
    std::uint32_t v;
    // Reads the pixel's four bytes as one value in host byte order, so tests compare whole pixels
    // in one step.
    std::memcpy(&v, &image[(static_cast<std::size_t>(y) * width + x) * 4], 4);
    return v;
}

// The image moved by (dx, dy), transparent where nothing lands.
inline std::vector<std::uint8_t> Displaced(const std::vector<std::uint8_t>& image, int width,
                                           int height, int dx, int dy) {
    std::vector<std::uint8_t> out(image.size(), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Output pixel (x, y) takes source pixel (x - dx, y - dy): with dx = 2, column 5 gets
            // column 3 and columns 0 and 1 stay zero.
            const int sx = x - dx, sy = y - dy;
            if (sx >= 0 && sx < width && sy >= 0 && sy < height)
                std::memcpy(&out[(static_cast<std::size_t>(y) * width + x) * 4],
                            &image[(static_cast<std::size_t>(sy) * width + sx) * 4], 4);
        }
    return out;
}

// Drives one effect frame by frame as the engine does, keeping a copy of every frame.
struct EffectRun {
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> buffer;
    std::vector<std::vector<std::uint8_t>> frames;
    int frameCount = 0;
    bool finished = false;

    EffectRun(std::unique_ptr<IEffect> effect, unsigned id, int width, int height, bool showing,
              int maxFrames = 1000)
        : image(Card(width, height)), buffer(image) {
        TransitionItem item;
        item.width = width;
        item.height = height;
        // The effect writes into buffer, which is never resized, so this pointer stays valid for
        // the whole run; image keeps the untouched card and finalImage gets its own copy of it.
        item.pixels = buffer.data();
        item.effectId = id;
        item.framePeriod = 50;
        item.showing = showing ? 1 : 0;
        item.finalImage.reset(new std::uint8_t[image.size()]);
        std::memcpy(item.finalImage.get(), image.data(), image.size());
        effect->Prepare(item);
        if (auto* base = dynamic_cast<CEffect*>(effect.get()))
            frameCount = base->FrameCount();
        // maxFrames bounds the loop when an effect never sets finished; frameIndex rises before
        // each ComputeFrame call.
        while (!item.finished && static_cast<int>(frames.size()) < maxFrames) {
            ++item.frameIndex;
            effect->ComputeFrame(item);
            frames.push_back(buffer);
        }
        finished = item.finished != 0;
        effect->Release();
    }
};

inline bool IsBlank(const std::vector<std::uint8_t>& frame) {
    for (auto b : frame)
        if (b != 0)
            return false;
    return true;
}

}  // namespace effects_test
