#pragma once

#include <cstdint>

namespace Raster {

// A 32-bit image in memory: bytes blue, green, red, alpha per pixel, rows top to bottom,
// `stride` bytes from one row to the next. All-zero bytes are transparent.
struct PixelView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    std::uint8_t* Row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
    std::uint32_t* PixelRow(int y) const { return reinterpret_cast<std::uint32_t*>(Row(y)); }
    bool Empty() const { return data == nullptr || width <= 0 || height <= 0; }
};

struct ConstPixelView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;

    ConstPixelView() = default;
    ConstPixelView(const std::uint8_t* d, int w, int h, int s)
        : data(d), width(w), height(h), stride(s) {}
    ConstPixelView(const PixelView& v)
        : data(v.data), width(v.width), height(v.height), stride(v.stride) {}

    const std::uint8_t* Row(int y) const { return data + static_cast<std::ptrdiff_t>(y) * stride; }
    const std::uint32_t* PixelRow(int y) const {
        return reinterpret_cast<const std::uint32_t*>(Row(y));
    }
    bool Empty() const { return data == nullptr || width <= 0 || height <= 0; }
};

// A tightly packed image (stride = width × 4), the layout of the transition buffers.
inline PixelView PackedView(std::uint8_t* data, int width, int height) {
    return {data, width, height, width * 4};
}
inline ConstPixelView PackedView(const std::uint8_t* data, int width, int height) {
    return {data, width, height, width * 4};
}

}  // namespace Raster
