/*
 * Draws the toolkit's primitives with Cairo, where an HDC is a Cairo context. Pictures, whole or
 * cut into nine slices, go through one routine that snaps each destination to display pixels and
 * picks the filter. Blending reads another surface, optionally as opaque. Text is laid out afresh
 * on each call; measuring, placing and drawing share the width and alignment rules, so a placed
 * rectangle matches the drawn text. Filled and stroked rectangles share one rounded path. Every
 * drawing call saves and restores the context around its clip, matrix and source changes.
 */
#include "toolkit/render/RenderEngine.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "toolkit/render/LargeSurface.h"
#include "toolkit/render/TextLayout.h"

namespace DuiLib {

namespace {

// Pictures never grow past this side; a hostile layout cannot ask for gigabytes.
constexpr int kMaxBitmapSide = 16384;

// Corner radii are half of `round`, capped at half the side, so round {10, 6} on a 40x20 rectangle
// gives rx 5 and ry 3. Each corner is a unit arc drawn under a scaled matrix, which makes it a
// quarter ellipse. Save and restore undo the scaling after each arc; the points already added stay
// where they were drawn.
void RoundedPath(cairo_t* dc, double x, double y, double w, double h, SIZE round) {
    double rx = std::min(round.cx / 2.0, w / 2.0);
    double ry = std::min(round.cy / 2.0, h / 2.0);
    // A zero or negative radius in either direction gives a plain rectangle.
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(dc, x, y, w, h);
        return;
    }
    // A new sub-path, so the first arc is not joined to a point already in the path. Arcs run
    // clockwise from the top-right corner, and Cairo joins each one to the last with a straight
    // edge.
    cairo_new_sub_path(dc);
    cairo_save(dc);
    cairo_translate(dc, x + w - rx, y + ry);
    cairo_scale(dc, rx, ry);
    cairo_arc(dc, 0, 0, 1, -M_PI / 2, 0);
    cairo_restore(dc);
    cairo_save(dc);
    cairo_translate(dc, x + w - rx, y + h - ry);
    cairo_scale(dc, rx, ry);
    cairo_arc(dc, 0, 0, 1, 0, M_PI / 2);
    cairo_restore(dc);
    cairo_save(dc);
    cairo_translate(dc, x + rx, y + h - ry);
    cairo_scale(dc, rx, ry);
    cairo_arc(dc, 0, 0, 1, M_PI / 2, M_PI);
    cairo_restore(dc);
    cairo_save(dc);
    cairo_translate(dc, x + rx, y + ry);
    cairo_scale(dc, rx, ry);
    cairo_arc(dc, 0, 0, 1, M_PI, 3 * M_PI / 2);
    cairo_restore(dc);
    cairo_close_path(dc);
}

struct DeviceRect {
    double left, top, right, bottom;
};

// The rectangle widened or narrowed to whole display pixels. Parts of a nine-part picture
// meet at their boundaries; at a fractional scale a boundary falls inside a display pixel, and
// two parts each covering half of it leave a lighter seam.
DeviceRect SnapToDevicePixels(cairo_t* dc, const RECT& rc) {
    double left = rc.left, top = rc.top, right = rc.right, bottom = rc.bottom;
    // Corners are rounded in device space and brought back. At scale 0.5, user 3 to 7 is device
    // 1.5 to 3.5, which rounds to 2 to 4, that is user 4 to 8.
    cairo_user_to_device(dc, &left, &top);
    cairo_user_to_device(dc, &right, &bottom);
    left = std::round(left);
    top = std::round(top);
    right = std::round(right);
    bottom = std::round(bottom);
    cairo_device_to_user(dc, &left, &top);
    cairo_device_to_user(dc, &right, &bottom);
    return {left, top, right, bottom};
}

// Draws the source part of a picture into the destination rectangle, scaled. A picture whose
// pixels land one to one on the display's is copied as it is; any other is filtered smoothly
// (a 1x picture on a 1.5 display, a stretched edge), never by repeating pixels.
void DrawPart(cairo_t* dc, cairo_surface_t* picture, const RECT& src, const RECT& dst,
              double alpha) {
    if (src.IsEmpty() || dst.IsEmpty()) {
        return;
    }
    const DeviceRect to = SnapToDevicePixels(dc, dst);
    // Snapping can close a thin destination, as when both sides of a 0.4 pixel edge round to the
    // same pixel; nothing is drawn then.
    if (to.right <= to.left || to.bottom <= to.top) {
        return;
    }
    cairo_save(dc);
    cairo_rectangle(dc, to.left, to.top, to.right - to.left, to.bottom - to.top);
    cairo_clip(dc);
    cairo_translate(dc, to.left, to.top);
    // Maps the source part onto the snapped rectangle: a 10x10 part into a 15x15 snapped
    // destination scales by 1.5, and the offset below puts the part's corner at the origin.
    cairo_scale(dc, (to.right - to.left) / src.Width(), (to.bottom - to.top) / src.Height());
    cairo_set_source_surface(dc, picture, -src.left, -src.top);
    double pictureScaleX = 1;
    double pictureScaleY = 1;
    // A double-size picture carries a device scale of 2. A one-to-one mapping then shows as a
    // matrix scale equal to the picture's scale: on a 2x display a part drawn at its own size has
    // xx 2, and 2 / 2 is 1.
    cairo_surface_get_device_scale(picture, &pictureScaleX, &pictureScaleY);
    cairo_matrix_t toDevice;
    cairo_get_matrix(dc, &toDevice);
    const bool oneToOne = toDevice.xy == 0 && toDevice.yx == 0 &&
                          std::abs(toDevice.xx / pictureScaleX - 1) < 1e-9 &&
                          std::abs(toDevice.yy / pictureScaleY - 1) < 1e-9;
    cairo_pattern_set_filter(cairo_get_source(dc),
                             oneToOne ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // PAD extends the picture's edge pixels outward, so smooth filtering at the picture's border
    // blends with the edge colour rather than with transparency.
    cairo_pattern_set_extend(cairo_get_source(dc), CAIRO_EXTEND_PAD);
    cairo_paint_with_alpha(dc, alpha);
    cairo_restore(dc);
}

}  // namespace

// Null for a side that is not positive, a side above kMaxBitmapSide, or a surface Cairo could not
// make. The failed surface is still destroyed here.
std::unique_ptr<CBitmap> CBitmap::Create(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) {
        return nullptr;
    }
    cairo_surface_t* surface = CreateArgbSurface(width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::unique_ptr<CBitmap>(new CBitmap(surface, width, height));
}

// Read once from Cairo: rows may be longer than width * 4, so code walking Bits() steps by the
// stride.
CBitmap::CBitmap(cairo_surface_t* surface, int width, int height)
    : surface_(surface),
      width_(width),
      height_(height),
      stride_(cairo_image_surface_get_stride(surface)) {}

CBitmap::~CBitmap() {
    cairo_surface_destroy(surface_);
}

// Flushes pending Cairo drawing before handing out raw pixels. After writing to them, MarkDirty
// must tell Cairo that its view of them is stale.
std::uint8_t* CBitmap::Bits() {
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

void CBitmap::MarkDirty() {
    cairo_surface_mark_dirty(surface_);
}

// Flushed first, so drawing still pending in Cairo reaches the file.
bool CBitmap::WritePng(const char* path) const {
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path) == CAIRO_STATUS_SUCCESS;
}

// The source context's target surface is blended by the overload below.
bool CRenderEngine::AlphaBlend(HDC dst, int xDst, int yDst, int wDst, int hDst, HDC src, int xSrc,
                               int ySrc, int wSrc, int hSrc, BLENDFUNCTION blend) {
    if (!src) {
        return false;
    }
    return AlphaBlend(dst, xDst, yDst, wDst, hDst, cairo_get_target(src), xSrc, ySrc, wSrc, hSrc,
                      blend);
}

bool CRenderEngine::AlphaBlend(HDC dst, int xDst, int yDst, int wDst, int hDst,
                               cairo_surface_t* src, int xSrc, int ySrc, int wSrc, int hSrc,
                               BLENDFUNCTION blend) {
    if (!dst || !src || wDst <= 0 || hDst <= 0 || wSrc <= 0 || hSrc <= 0) {
        return false;
    }
    cairo_surface_flush(src);
    cairo_surface_t* view = src;
    // The RGB24 view shares the source's memory, so alpha bytes are ignored without copying; it is
    // destroyed after drawing. A non-image surface has no memory to view, so it keeps its alpha.
    if (!(blend.AlphaFormat & AC_SRC_ALPHA) &&
        cairo_surface_get_type(src) == CAIRO_SURFACE_TYPE_IMAGE) {
        // Without per-pixel alpha the source counts as opaque: read the same pixels as RGB24.
        view = cairo_image_surface_create_for_data(
            cairo_image_surface_get_data(src), CAIRO_FORMAT_RGB24,
            cairo_image_surface_get_width(src), cairo_image_surface_get_height(src),
            cairo_image_surface_get_stride(src));
    }
    // SourceConstantAlpha scales the whole picture: 128 draws at about half opacity.
    DrawPart(dst, view, {xSrc, ySrc, xSrc + wSrc, ySrc + hSrc},
             {xDst, yDst, xDst + wDst, yDst + hDst}, blend.SourceConstantAlpha / 255.0);
    if (view != src) {
        cairo_surface_destroy(view);
    }
    return true;
}

// A negative wrapWidth measures unwrapped text; zero or more wraps at that width. Without a font
// table the size is empty.
SIZE CRenderEngine::MeasureText(const IFontTable* fonts, std::wstring_view text, int font,
                                int wrapWidth) {
    if (!fonts) {
        return {};
    }
    TextLayout layout(fonts->GetPaintDC(), fonts, text, font);
    layout.SetWidth(wrapWidth, wrapWidth >= 0, false);
    return layout.Size();
}

namespace {

// Wrapping or an ellipsis needs the rectangle's width. Otherwise -1 is passed with wrapping off,
// as MeasureText does for a negative width.
void LayOutFor(TextLayout& layout, const RECT& rc, UINT format) {
    const bool wrap = (format & DT_WORDBREAK) != 0;
    const bool ellipsis = (format & DT_END_ELLIPSIS) != 0;
    layout.SetWidth(wrap || ellipsis ? rc.Width() : -1, wrap, ellipsis);
}

// The top-left corner of a laid-out text of `size` aligned in `rc` as `format` says.
std::pair<double, double> AlignedOrigin(const RECT& rc, SIZE size, UINT format) {
    double x = rc.left;
    if (format & DT_CENTER) {
        // Integer halving: 40-wide text in a 101-wide rectangle starts at left + 30. Text wider
        // than the rectangle starts left of it, (50 - 80) / 2 = -15.
        x = rc.left + (rc.Width() - size.cx) / 2;
    } else if (format & DT_RIGHT) {
        x = rc.right - size.cx;
    }
    double y = rc.top;
    if (format & DT_VCENTER) {
        y = rc.top + (rc.Height() - size.cy) / 2;
    } else if (format & DT_BOTTOM) {
        // Centring wins where a centre flag and a far-side flag are both set.
        y = rc.bottom - size.cy;
    }
    return {x, y};
}

}  // namespace

// Uses the same layout and alignment as DrawText, so the result is where the text will be drawn,
// cut to rc. No font table, empty text or an empty rectangle gives an empty rectangle.
RECT CRenderEngine::PlaceText(const IFontTable* fonts, const RECT& rc, std::wstring_view text,
                              int font, UINT format) {
    if (!fonts || text.empty() || rc.IsEmpty()) {
        return {};
    }
    TextLayout layout(fonts->GetPaintDC(), fonts, text, font);
    LayOutFor(layout, rc, format);
    const SIZE size = layout.Size();
    const auto [x, y] = AlignedOrigin(rc, size, format);
    // The origin is truncated to whole units before the size is added.
    RECT placed{static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + size.cx,
                static_cast<int>(y) + size.cy};
    return placed.Intersect(rc);
}

void CRenderEngine::DrawText(HDC dc, const IFontTable* fonts, const RECT& rc,
                             std::wstring_view text, DWORDCOLOR color, int font, UINT format,
                             int underline) {
    if (text.empty() || rc.IsEmpty()) {
        return;
    }
    TextLayout layout(dc, fonts, text, font);
    layout.UnderlineCharacter(underline);
    LayOutFor(layout, rc, format);
    const auto [x, y] = AlignedOrigin(rc, layout.Size(), format);
    // The clip cuts text that is aligned outside rc or wraps past its bottom.
    cairo_save(dc);
    cairo_rectangle(dc, rc.left, rc.top, rc.Width(), rc.Height());
    cairo_clip(dc);
    layout.Draw(dc, x, y, color);
    cairo_restore(dc);
}

void CRenderEngine::DrawImage(HDC dc, const ImageDesc& image, const RECT& rc) {
    cairo_surface_t* picture = image.picture ? image.picture->Surface() : nullptr;
    if (!picture) {
        return;
    }
    RECT whole{0, 0, image.picture->Width(), image.picture->Height()};
    // The source is cut to the picture, and dest is relative to rc's corner: dest {0, 0, 10, 10}
    // in an rc at (100, 50) draws at (100, 50) to (110, 60).
    RECT src = image.source ? image.source->Intersect(whole) : whole;
    RECT dst = image.dest ? image.dest->Offset(rc.left, rc.top) : rc;
    if (src.IsEmpty() || dst.IsEmpty()) {
        return;
    }
    // fade 255 is fully opaque.
    double alpha = image.fade / 255.0;
    const RECT& c = image.corner;
    if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
        DrawPart(dc, picture, src, dst, alpha);
        return;
    }
    // Nine slices: corners keep their size, edges stretch along one axis, the middle both.
    int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
    int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
    int dx[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
    int dy[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            DrawPart(dc, picture, {sx[col], sy[row], sx[col + 1], sy[row + 1]},
                     {dx[col], dy[row], dx[col + 1], dy[row + 1]}, alpha);
        }
    }
}

void CRenderEngine::DrawColor(HDC dc, const RECT& rc, DWORDCOLOR color, SIZE round) {
    // The top byte of the colour is its alpha; a fully transparent colour draws nothing.
    if (rc.IsEmpty() || (color >> 24) == 0) {
        return;
    }
    cairo_save(dc);
    SetSourceColor(dc, color);
    RoundedPath(dc, rc.left, rc.top, rc.Width(), rc.Height(), round);
    cairo_fill(dc);
    cairo_restore(dc);
}

// Only adds the path; the caller fills, strokes or clips with it.
void CRenderEngine::RoundRectPath(HDC dc, const RECT& rc, SIZE round) {
    RoundedPath(dc, rc.left, rc.top, rc.Width(), rc.Height(), round);
}

void CRenderEngine::DrawBorder(HDC dc, const RECT& rc, int size, DWORDCOLOR color, SIZE round) {
    if (rc.IsEmpty() || size <= 0) {
        return;
    }
    cairo_save(dc);
    SetSourceColor(dc, color);
    cairo_set_line_width(dc, size);
    // The stroke is centred on the path, so the path is inset by half the width to keep the border
    // inside rc: size 2 on a 0 to 10 rectangle strokes a path from 1 to 9.
    double half = size / 2.0;
    RoundedPath(dc, rc.left + half, rc.top + half, rc.Width() - size, rc.Height() - size, round);
    cairo_stroke(dc);
    cairo_restore(dc);
}

}  // namespace DuiLib
