#include "toolkit/render/PngReader.h"

#include <cairo.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "toolkit/render/LargeSurface.h"
#include "toolkit/render/PngCommonKinds.h"
#include "toolkit/render/PngRows.h"

namespace DuiLib {

namespace {

// Rows arrive as R, G, B, A bytes; they leave as native-endian premultiplied ARGB words.
void PremultiplyRow(png_structp, png_row_infop row, png_bytep data) {
    png_rows::Premultiplied(data, data, row->rowbytes / 4);
}

// Rows arrive as R, G, B and a filler byte; they leave as opaque native-endian ARGB words.
void OpaqueRow(png_structp, png_row_infop row, png_bytep data) {
    png_rows::Opaque(data, 4, data, row->rowbytes / 4);
}

// A damaged file ends the reading quietly: the caller reports the picture as unreadable.
void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp) {}

struct Reading {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    cairo_surface_t* surface = nullptr;
};

// libpng reports errors by jumping back to the setjmp here, so nothing in this function
// has a destructor to skip; what it makes lives in `r`, released by the caller.
bool Decode(Reading& r) {
    if (setjmp(png_jmpbuf(r.png))) {
        return false;
    }
    png_init_io(r.png, r.file);
    png_read_info(r.png, r.info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || width > kLargestSurfaceSide || height > kLargestSurfaceSide) {
        return false;
    }
    // Everything becomes 8-bit RGB or RGBA, as Cairo's reader makes it.
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(r.png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY) {
        png_set_expand_gray_1_2_4_to_8(r.png);
    }
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(r.png);
    }
    if (depth == 16) {
        png_set_strip_16(r.png);
    }
    if (depth < 8) {
        png_set_packing(r.png);
    }
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(r.png);
    }
    const int passes = png_set_interlace_handling(r.png);
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
    if (depth != 8 ||
        (colourType != PNG_COLOR_TYPE_RGB && colourType != PNG_COLOR_TYPE_RGB_ALPHA)) {
        return false;
    }
    png_set_read_user_transform_fn(
        r.png, colourType == PNG_COLOR_TYPE_RGB_ALPHA ? PremultiplyRow : OpaqueRow);
    r.surface = CreateArgbSurface(static_cast<int>(width), static_cast<int>(height));
    if (cairo_surface_status(r.surface) != CAIRO_STATUS_SUCCESS) {
        return false;
    }
    unsigned char* pixels = cairo_image_surface_get_data(r.surface);
    const std::size_t stride = static_cast<std::size_t>(cairo_image_surface_get_stride(r.surface));
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(r.png, pixels + y * stride, nullptr);
        }
    }
    png_read_end(r.png, nullptr);
    cairo_surface_mark_dirty(r.surface);
    return true;
}

// Skin pictures are a few hundred kilobytes at most; a larger file is read as it streams.
constexpr long kWholeFileLimit = 16L << 20;

// The whole file, when it is small enough to hold; empty otherwise. The file is left at its
// start either way.
std::vector<unsigned char> WholeFile(std::FILE* file) {
    std::vector<unsigned char> bytes;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > 0 && size <= kWholeFileLimit) {
            bytes.resize(static_cast<std::size_t>(size));
            std::rewind(file);
            if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
                bytes.clear();
            }
        }
    }
    std::rewind(file);
    return bytes;
}

}  // namespace

cairo_surface_t* ReadPngFile(const std::string& path) {
    Reading r;
    r.file = std::fopen(path.c_str(), "rbe");
    if (!r.file) {
        return nullptr;
    }
    if (cairo_surface_t* common = ReadCommonPng(WholeFile(r.file))) {
        std::fclose(r.file);
        return common;
    }
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
    if (r.png) {
        r.info = png_create_info_struct(r.png);
    }
    const bool read = r.info && Decode(r);
    if (r.png) {
        png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
    }
    std::fclose(r.file);
    if (!read) {
        if (r.surface) {
            cairo_surface_destroy(r.surface);
        }
        return nullptr;
    }
    return r.surface;
}

}  // namespace DuiLib
