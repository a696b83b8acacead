#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Decoded PNG rows written as Cairo keeps pixels: native-endian ARGB words, colour
// premultiplied by alpha with Cairo's own rounding, so that a picture reads the same whichever
// way it was decoded. A destination may be the source itself where a pixel keeps its size.
namespace DuiLib::png_rows {

inline int MultiplyAlpha(int alpha, int colour) {
    const int product = alpha * colour + 0x80;
    return (product + (product >> 8)) >> 8;
}

// R, G, B, A bytes in, premultiplied words out.
inline void Premultiplied(const unsigned char* rgba, unsigned char* argb, std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* pixel = rgba + 4 * i;
        const int alpha = pixel[3];
        std::uint32_t word = 0;
        if (alpha != 0) {
            int red = pixel[0];
            int green = pixel[1];
            int blue = pixel[2];
            if (alpha != 0xFF) {
                red = MultiplyAlpha(alpha, red);
                green = MultiplyAlpha(alpha, green);
                blue = MultiplyAlpha(alpha, blue);
            }
            word = static_cast<std::uint32_t>(alpha) << 24 | static_cast<std::uint32_t>(red) << 16 |
                   static_cast<std::uint32_t>(green) << 8 | static_cast<std::uint32_t>(blue);
        }
        std::memcpy(argb + 4 * i, &word, sizeof word);
    }
}

// R, G, B bytes every `step` bytes (3, or 4 with a filler) in, opaque words out.
inline void Opaque(const unsigned char* rgb, std::size_t step, unsigned char* argb,
                   std::size_t pixels) {
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* pixel = rgb + step * i;
        const std::uint32_t word = 0xFF000000u | static_cast<std::uint32_t>(pixel[0]) << 16 |
                                   static_cast<std::uint32_t>(pixel[1]) << 8 | pixel[2];
        std::memcpy(argb + 4 * i, &word, sizeof word);
    }
}

}  // namespace DuiLib::png_rows
