#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "toolkit/base/UIDefs.h"
#include "toolkit/render/SkinDesc.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

class CControlUI;
class CPaintManagerUI;

// A drawing context: a Cairo context on an ARGB32 surface.
using HDC = cairo_t*;

// A 32-bit top-down image: Cairo ARGB32, premultiplied, bytes blue, green, red, alpha in
// memory, stride Width() * 4 rounded as Cairo wants (a multiple of 4: exactly Width() * 4).
class CBitmap {
public:
    // Null for a zero or negative size, or when memory runs out. The pixels start cleared.
    static std::unique_ptr<CBitmap> Create(int width, int height);
    ~CBitmap();
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return stride_; }
    std::uint8_t* Bits();
    cairo_surface_t* Surface() const { return surface_; }
    // Marks the pixels as changed through Bits(), before Cairo draws from them again.
    void MarkDirty();
    bool WritePng(const char* path) const;

private:
    CBitmap(cairo_surface_t* surface, int width, int height);
    cairo_surface_t* surface_;
    int width_;
    int height_;
    int stride_;
};

struct BLENDFUNCTION {
    std::uint8_t BlendOp = 0;
    std::uint8_t BlendFlags = 0;
    std::uint8_t SourceConstantAlpha = 255;
    std::uint8_t AlphaFormat = 0;
};
constexpr std::uint8_t AC_SRC_OVER = 0;
constexpr std::uint8_t AC_SRC_ALPHA = 1;

// Text alignment and format bits (of DrawText).
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

class CRenderEngine {
public:
    // Renders the control with its background and children, as the window would paint it,
    // into a new bitmap of the rectangle's size in display pixels (the rectangle in client
    // coordinates, usually the control's own; its size times UiScale(), rounded up). Null
    // when the rectangle is empty. Defined with the controls, which it asks to paint.
    static std::unique_ptr<CBitmap> GenerateBitmap(CPaintManagerUI* manager, CControlUI* control,
                                                   const RECT& rc);
    // Blends a source rectangle onto a destination rectangle (scaled when the sizes differ).
    // With AC_SRC_ALPHA the source's per-pixel (premultiplied) alpha is used, times the
    // constant alpha; without it the source counts as opaque. False for empty rectangles
    // or null contexts.
    static bool AlphaBlend(HDC dst, int xDst, int yDst, int wDst, int hDst, HDC src, int xSrc,
                           int ySrc, int wSrc, int hSrc, BLENDFUNCTION blend);
    static bool AlphaBlend(HDC dst, int xDst, int yDst, int wDst, int hDst, cairo_surface_t* src,
                           int xSrc, int ySrc, int wSrc, int hSrc, BLENDFUNCTION blend);

    // The extent of a text in a font of the window (one line; DT_WORDBREAK with a width
    // wraps); (0, 0) without a paint manager.
    static SIZE MeasureText(const IFontTable* fonts, std::wstring_view text, int font,
                            int wrapWidth = -1);
    // Where DrawText puts a text inside `rc` with `format`: the laid-out extent, aligned and
    // clipped to `rc`; empty for an empty text or without a paint manager.
    static RECT PlaceText(const IFontTable* fonts, const RECT& rc, std::wstring_view text, int font,
                          UINT format);
    // `underline` is the index of a character to underline (an access key), -1 for none.
    static void DrawText(HDC dc, const IFontTable* fonts, const RECT& rc, std::wstring_view text,
                         DWORDCOLOR color, int font, UINT format, int underline = -1);
    // Draws a picture description inside a control's rectangle.
    static void DrawImage(HDC dc, const ImageDesc& image, const RECT& rc);
    static void DrawColor(HDC dc, const RECT& rc, DWORDCOLOR color, SIZE round = {});
    static void DrawBorder(HDC dc, const RECT& rc, int size, DWORDCOLOR color, SIZE round = {});
    // Adds a rectangle with rounded corners (ellipse width and height) to the current path.
    static void RoundRectPath(HDC dc, const RECT& rc, SIZE round);
};

// A per-pixel alpha blend of a bitmap onto a drawing context, like msimg32's.
inline bool AlphaBlend(HDC dst, int xDst, int yDst, int wDst, int hDst, HDC src, int xSrc, int ySrc,
                       int wSrc, int hSrc, BLENDFUNCTION blend) {
    return CRenderEngine::AlphaBlend(dst, xDst, yDst, wDst, hDst, src, xSrc, ySrc, wSrc, hSrc,
                                     blend);
}

}  // namespace DuiLib
