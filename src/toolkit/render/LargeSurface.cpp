#include "toolkit/render/LargeSurface.h"

#include <cairo.h>

#include <cstddef>

#include "platform/LargeBuffer.h"

namespace DuiLib {

namespace {

const cairo_user_data_key_t kPixelsKey{};

}  // namespace

cairo_surface_t* CreateArgbSurface(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (width <= 0 || height <= 0 || stride <= 0) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    if (bytes < kLargePixelBytes) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    auto* pixels = new platform::LargeBuffer(bytes);
    if (!pixels->Data()) {
        delete pixels;
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(pixels->Data(), CAIRO_FORMAT_ARGB32, width, height,
                                            stride);
    const auto release = [](void* owned) { delete static_cast<platform::LargeBuffer*>(owned); };
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kPixelsKey, pixels, release) !=
            CAIRO_STATUS_SUCCESS) {
        delete pixels;
        return surface;
    }
    return surface;
}

}  // namespace DuiLib
