#include "effects/raster/PixelOps.h"

#include <algorithm>
#include <cstring>

namespace Raster {

namespace {

// Clips [x0, x1) × [y0, y1) to the view; false when nothing is left.
bool ClipTo(const PixelView& view, int& x0, int& y0, int& x1, int& y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, view.width);
    y1 = std::min(y1, view.height);
    return !view.Empty() && x0 < x1 && y0 < y1;
}

void ScaleAlphaRow(std::uint8_t* row, int count, std::int64_t f) {
    for (int x = 0; x < count; ++x) {
        std::uint8_t& alpha = row[x * 4 + 3];
        const std::int64_t scaled = (f * alpha) >> 16;
        alpha = static_cast<std::uint8_t>(std::clamp<std::int64_t>(scaled, 0, 255));
    }
}

std::int64_t AlphaFactor(float factor) {
    // Bounded before the conversion: far outside 0..1 every alpha saturates anyway.
    const float clamped = std::clamp(factor, -2.0f, 2.0f);
    return static_cast<std::int64_t>(clamped * 65536.0f);
}

}  // namespace

void CopyPixels(PixelView dst, int x0, int y0, int x1, int y1, ConstPixelView src, int sx, int sy) {
    if (src.Empty()) {
        return;
    }
    // Source columns sx + (x − x0) and rows sy + (y − y0) must exist too.
    const int dx = sx - x0;
    const int dy = sy - y0;
    x0 = std::max(x0, -dx);
    y0 = std::max(y0, -dy);
    x1 = std::min(x1, src.width - dx);
    y1 = std::min(y1, src.height - dy);
    if (!ClipTo(dst, x0, y0, x1, y1)) {
        return;
    }
    const std::size_t bytes = static_cast<std::size_t>(x1 - x0) * 4;
    const int rows = y1 - y0;
    const std::uint8_t* first = src.Row(y0 + dy) + (x0 + dx) * 4;
    std::uint8_t* target = dst.Row(y0) + x0 * 4;
    // Copying upwards within one image must start at the bottom row to stay overlap-safe.
    const bool bottomUp =
        target > first && target < first + static_cast<std::ptrdiff_t>(rows) * src.stride;
    for (int i = 0; i < rows; ++i) {
        const int r = bottomUp ? rows - 1 - i : i;
        std::memmove(target + static_cast<std::ptrdiff_t>(r) * dst.stride,
                     first + static_cast<std::ptrdiff_t>(r) * src.stride, bytes);
    }
}

void FillPixels(PixelView dst, int x0, int y0, int x1, int y1, std::uint32_t value) {
    if (!ClipTo(dst, x0, y0, x1, y1)) {
        return;
    }
    const int count = x1 - x0;
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = dst.PixelRow(y) + x0;
        if (value == 0) {
            std::memset(row, 0, static_cast<std::size_t>(count) * 4);
        } else {
            std::fill(row, row + count, value);
        }
    }
}

void CopyRows(PixelView dst, ConstPixelView src, int spacing, int count, int first) {
    const int width = std::min(dst.width, src.width);
    const int height = std::min(dst.height, src.height);
    if (dst.Empty() || src.Empty() || first < 0) {
        return;
    }
    for (int i = 0, y = first; i < count && y < height; ++i, y += std::max(spacing, 1)) {
        std::memcpy(dst.Row(y), src.Row(y), static_cast<std::size_t>(width) * 4);
        if (spacing < 1) {
            break;
        }
    }
}

void ClearRows(PixelView dst, int spacing, int count, int first, std::uint32_t value) {
    if (dst.Empty() || first < 0) {
        return;
    }
    for (int i = 0, y = first; i < count && y < dst.height; ++i, y += std::max(spacing, 1)) {
        FillPixels(dst, 0, y, dst.width, y + 1, value);
        if (spacing < 1) {
            break;
        }
    }
}

void CopyColumns(PixelView dst, ConstPixelView src, int spacing, int count, int first) {
    const int width = std::min(dst.width, src.width);
    const int height = std::min(dst.height, src.height);
    if (dst.Empty() || src.Empty() || first < 0 || count <= 0) {
        return;
    }
    const int step = std::max(spacing, 1);
    const int last = spacing < 1 ? 1 : count;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* target = dst.PixelRow(y);
        const std::uint32_t* source = src.PixelRow(y);
        for (int i = 0, x = first; i < last && x < width; ++i, x += step) {
            target[x] = source[x];
        }
    }
}

void ClearColumns(PixelView dst, int spacing, int count, int first, std::uint32_t value) {
    if (dst.Empty() || first < 0 || count <= 0) {
        return;
    }
    const int step = std::max(spacing, 1);
    const int last = spacing < 1 ? 1 : count;
    for (int y = 0; y < dst.height; ++y) {
        std::uint32_t* target = dst.PixelRow(y);
        for (int i = 0, x = first; i < last && x < dst.width; ++i, x += step) {
            target[x] = value;
        }
    }
}

void ScaleAlpha(PixelView buffer, float factor) {
    ScaleAlphaRect(buffer, 0, 0, buffer.width, buffer.height, factor);
}

void ScaleAlphaRect(PixelView buffer, int x0, int y0, int x1, int y1, float factor) {
    if (!ClipTo(buffer, x0, y0, x1, y1)) {
        return;
    }
    const std::int64_t f = AlphaFactor(factor);
    if (f == 65536) {
        return;
    }
    for (int y = y0; y < y1; ++y) {
        ScaleAlphaRow(buffer.Row(y) + x0 * 4, x1 - x0, f);
    }
}

}  // namespace Raster
