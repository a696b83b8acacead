/*
 * Produces source pictures as width*height 32-bit pixels. MakeTestCard draws a synthetic card, and
 * LoadPicture scales a PNG file to the requested size. Both draw with Cairo into an ARGB32 surface
 * and pass it to TakePixels, which copies the rows out. Each returns an empty vector when a size
 * is not positive, and LoadPicture also does so when the file cannot be loaded.
 */
#include "TestCard.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Copies row by row to drop Cairo's stride padding; flushing first makes pending drawing visible
// in the data.
std::vector<std::uint32_t> TakePixels(cairo_surface_t* surface, int width, int height) {
    cairo_surface_flush(surface);
    const auto* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(&pixels[std::size_t(y) * width], data + std::size_t(y) * stride,
                    std::size_t(width) * 4);
    return pixels;
}

// Centres the ink box of the text, not its origin, on (x, y): the bearings shift the move_to so
// the glyphs themselves straddle the point.
void CentredText(cairo_t* cr, const char* text, double x, double y, double size) {
    cairo_set_font_size(cr, size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text, &extents);
    cairo_move_to(cr, x - extents.width / 2 - extents.x_bearing,
                  y - extents.height / 2 - extents.y_bearing);
    cairo_show_text(cr, text);
}

}  // namespace

std::vector<std::uint32_t> MakeTestCard(int width, int height) {
    if (width <= 0 || height <= 0)
        return {};
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);

    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, width, height);
    cairo_pattern_add_color_stop_rgb(gradient, 0.0, 0.10, 0.35, 0.75);
    cairo_pattern_add_color_stop_rgb(gradient, 0.5, 0.20, 0.65, 0.45);
    cairo_pattern_add_color_stop_rgb(gradient, 1.0, 0.90, 0.55, 0.15);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);

    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    // Half-pixel offsets put the 1-px lines on pixel centres, so each covers one pixel column or
    // row instead of two half-toned ones.
    for (int x = 50; x < width; x += 50) {
        cairo_move_to(cr, x + 0.5, 0);
        cairo_line_to(cr, x + 0.5, height);
    }
    for (int y = 50; y < height; y += 50) {
        cairo_move_to(cr, 0, y + 0.5);
        cairo_line_to(cr, width, y + 0.5);
    }
    cairo_stroke(cr);

    double small = std::min(width, height);
    cairo_set_line_width(cr, std::max(1.0, small / 60));
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, width / 2.0, height / 2.0, small * 0.3, 0, 2 * M_PI);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.9, 0.1, 0.2);
    // The border is stroked along the surface edge, so only the inner half of the line width is
    // visible.
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_set_line_width(cr, std::max(2.0, small / 40));
    cairo_stroke(cr);

    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_source_rgb(cr, 1, 1, 1);
    CentredText(cr, "TOP", width / 2.0, small * 0.1, small * 0.09);
    const char* quarters[] = {"1", "2", "3", "4"};
    // Indices 0 and 1 go on the upper row and 2 and 3 on the lower, left then right: "3" sits at
    // (0.25w, 0.72h).
    for (int i = 0; i < 4; ++i)
        CentredText(cr, quarters[i], width * (i % 2 ? 0.75 : 0.25), height * (i < 2 ? 0.3 : 0.72),
                    small * 0.22);

    cairo_destroy(cr);
    auto pixels = TakePixels(surface, width, height);
    cairo_surface_destroy(surface);
    return pixels;
}

std::vector<std::uint32_t> LoadPicture(const std::string& path, int width, int height) {
    cairo_surface_t* picture = cairo_image_surface_create_from_png(path.c_str());
    // Cairo returns an error surface rather than null on failure, and that surface is destroyed
    // like any other.
    if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS || width <= 0 || height <= 0) {
        cairo_surface_destroy(picture);
        return {};
    }
    // A PNG without alpha loads as RGB24; painting it onto ARGB32 gives opaque pixels.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // x and y scale separately, so the picture is stretched to fill the size without keeping its
    // aspect ratio: 1920x1080 into 960x720 scales by 0.5 and about 0.667.
    cairo_scale(cr, double(width) / cairo_image_surface_get_width(picture),
                double(height) / cairo_image_surface_get_height(picture));
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // SOURCE replaces the destination, so the picture's own alpha is copied rather than blended
    // over the cleared surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(picture);
    auto pixels = TakePixels(surface, width, height);
    cairo_surface_destroy(surface);
    return pixels;
}
