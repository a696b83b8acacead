#include "effects/catalogue/CairoImages.h"

#include <cmath>

#include "effects/catalogue/CatalogueSupport.h"

namespace {

cairo_surface_t* Wrap(std::uint8_t* data, int width, int height) {
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, width, height, width * 4);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace

bool CCairoImages::Attach(TransitionItem& item) {
    Detach();
    if (!item.pixels || !item.finalImage || item.width <= 0 || item.height <= 0 ||
        cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, item.width) != item.width * 4) {
        return false;
    }
    buffer_ = Wrap(item.pixels, item.width, item.height);
    final_ = Wrap(item.finalImage.get(), item.width, item.height);
    if (!buffer_ || !final_) {
        Detach();
        return false;
    }
    return true;
}

void CCairoImages::Detach() {
    if (buffer_) {
        cairo_surface_destroy(buffer_);
    }
    if (final_) {
        cairo_surface_destroy(final_);
    }
    buffer_ = nullptr;
    final_ = nullptr;
}

cairo_t* CCairoImages::Begin() {
    cairo_surface_mark_dirty(buffer_);
    cairo_t* cr = cairo_create(buffer_);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, final_, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    return cr;
}

void CCairoImages::End(cairo_t* cr) {
    cairo_destroy(cr);
    cairo_surface_flush(buffer_);
}

void CCairoImages::PaintFinalThrough(TransitionItem& item,
                                     const std::function<void(cairo_t*)>& appendPath) {
    Catalogue::ClearBuffer(item);
    cairo_t* cr = Begin();
    appendPath(cr);
    cairo_clip(cr);
    cairo_paint(cr);
    End(cr);
}

namespace Catalogue {

void AppendWedge(cairo_t* cr, double cx, double cy, double fromDegrees, double toDegrees) {
    constexpr double kHand = 100000.0;
    auto handAt = [&](double degrees) {
        // Rotation about the centre: translate it to the origin, turn, translate back.
        cairo_matrix_t turn;
        cairo_matrix_init_translate(&turn, cx, cy);
        cairo_matrix_rotate(&turn, degrees * M_PI / 180.0);
        cairo_matrix_translate(&turn, -cx, -cy);
        double x = cx;
        double y = cy - kHand;
        cairo_matrix_transform_point(&turn, &x, &y);
        cairo_line_to(cr, x, y);
    };
    cairo_move_to(cr, cx, cy);
    // Corners every 45° keep the polygon around the swept arc far outside the image.
    for (double at = fromDegrees; at < toDegrees; at += 45.0) {
        handAt(at);
    }
    handAt(toDegrees);
    cairo_close_path(cr);
}

}  // namespace Catalogue
