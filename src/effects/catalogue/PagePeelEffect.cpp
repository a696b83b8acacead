#include "effects/catalogue/PagePeelEffect.h"

#include <cmath>

#include "effects/catalogue/CatalogueSupport.h"

using namespace Catalogue;

// Cairo draws top-down buffers directly, so the final image needs no upside-down copy.
void CPagePeelEffect::PrepareFrames(TransitionItem& item) {
    const bool tall = item.height / 1.5 > item.width;
    frameCount = tall ? 12 : 8;
    curl = tall || item.Showing() ? 3.0 : 2.0;
}

void CPagePeelEffect::DrawPeel(TransitionItem& item, int remaining) {
    const double W = item.width;
    const double H = item.height;
    const double turn = remaining * std::atan(0.25) / 8.0 * 180.0 * M_PI / 180.0;
    const double distance = W * remaining / 10.0;
    // Unit normal of the fold line, pointing to the lifted part at the bottom-right corner.
    const double nx = std::cos(turn);
    const double ny = std::sin(turn);
    const double px = W - distance * nx;
    const double py = H - distance * ny;
    const double far = 4.0 * (W + H);

    // Half-plane on one side of the fold line (side −1: the page, +1: lifted off).
    auto halfPlane = [&](cairo_t* cr, double side) {
        cairo_move_to(cr, px - far * ny, py + far * nx);
        cairo_line_to(cr, px + far * ny, py - far * nx);
        cairo_line_to(cr, px + far * ny + side * far * nx, py - far * nx + side * far * ny);
        cairo_line_to(cr, px - far * ny + side * far * nx, py + far * nx + side * far * ny);
        cairo_close_path(cr);
    };

    ClearBuffer(item);
    cairo_t* cr = images.Begin();
    halfPlane(cr, -1.0);
    cairo_clip(cr);
    cairo_paint(cr);
    cairo_reset_clip(cr);

    // The flap: page points s past the fold land s / curl before it, mirrored:
    // x' = x − (1 + 1/curl) × n × ((x − p) · n).
    const double f = 1.0 + 1.0 / curl;
    const double np = nx * px + ny * py;
    cairo_matrix_t fold;
    cairo_matrix_init(&fold, 1 - f * nx * nx, -f * nx * ny, -f * nx * ny, 1 - f * ny * ny,
                      f * nx * np, f * ny * np);
    cairo_transform(cr, &fold);
    halfPlane(cr, 1.0);
    cairo_clip(cr);
    cairo_rectangle(cr, 0, 0, W, H);
    cairo_clip(cr);
    cairo_set_source_surface(cr, images.Final(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    // The back of the page: a little darker than its front.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
    cairo_paint(cr);
    images.End(cr);
}

void CPagePeelEffect::DrawFrame(TransitionItem& item, int k) {
    DrawPeel(item, item.Showing() ? frameCount - k : k);
}
