#include "toolkit/render/TextLayout.h"

#include <pango/pangocairo.h>

#include "platform/StepTimes.h"
#include "toolkit/render/FontWarmup.h"
#include "toolkit/render/LayoutFont.h"
#include "toolkit/base/Utf.h"
#include "toolkit/render/SkinDesc.h"

namespace DuiLib {

namespace {

int ByteToChar(const std::string& utf8, int byteIndex) {
    return static_cast<int>(g_utf8_pointer_to_offset(utf8.c_str(), utf8.c_str() + byteIndex));
}

int CharToByte(const std::string& utf8, int charIndex) {
    return static_cast<int>(g_utf8_offset_to_pointer(utf8.c_str(), charIndex) - utf8.c_str());
}

}  // namespace

void SetSourceColor(cairo_t* dc, DWORDCOLOR color) {
    cairo_set_source_rgba(dc, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
}

TextLayout::TextLayout(cairo_t* dc, const IFontTable* fonts, std::wstring_view text, int font)
    : utf8_(Narrow(text)) {
    platform::step_times::Scope step("fonts and text");
    if (!dc) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        scratch_ = cairo_create(surface);
        cairo_surface_destroy(surface);
        dc = scratch_;
    }
    FontWarmup::AdoptOnThisThread();
    layout_ = pango_cairo_create_layout(dc);
    SetTextLanguage(pango_layout_get_context(layout_));
    TFontInfo fallback;
    const TFontInfo* info = fonts ? fonts->GetFont(font) : &fallback;
    SetLayoutFont(layout_, *info);
    if (info->underline) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout_, attrs);
        pango_attr_list_unref(attrs);
    }
    pango_layout_set_text(layout_, utf8_.c_str(), static_cast<int>(utf8_.size()));
}

TextLayout::~TextLayout() {
    g_object_unref(layout_);
    if (scratch_) {
        cairo_destroy(scratch_);
    }
}

void TextLayout::SetWidth(int width, bool wrap, bool ellipsis) {
    pango_layout_set_width(layout_, width < 0 ? -1 : width * PANGO_SCALE);
    pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
    if (!wrap) {
        pango_layout_set_height(layout_, 0);  // one line
    }
    pango_layout_set_ellipsize(layout_, ellipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
}

SIZE TextLayout::Size() const {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout_, nullptr, &logical);
    return {logical.width, logical.height};
}

int TextLayout::XOfIndex(int index) const {
    PangoRectangle strong;
    pango_layout_get_cursor_pos(layout_, CharToByte(utf8_, index), &strong, nullptr);
    return PANGO_PIXELS(strong.x);
}

int TextLayout::IndexAtX(int x) const {
    int byteIndex = 0;
    int trailing = 0;
    pango_layout_xy_to_index(layout_, x * PANGO_SCALE, 0, &byteIndex, &trailing);
    int index = ByteToChar(utf8_, byteIndex) + trailing;
    return index;
}

void TextLayout::UnderlineCharacter(int index) {
    const int length = static_cast<int>(g_utf8_strlen(utf8_.c_str(), -1));
    if (index < 0 || index >= length) {
        return;
    }
    PangoAttrList* attrs = pango_layout_get_attributes(layout_);
    attrs = attrs ? pango_attr_list_copy(attrs) : pango_attr_list_new();
    PangoAttribute* underline = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    underline->start_index = static_cast<guint>(CharToByte(utf8_, index));
    underline->end_index = static_cast<guint>(CharToByte(utf8_, index + 1));
    pango_attr_list_insert(attrs, underline);
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);
}

int TextLayout::UnknownGlyphs() const {
    return pango_layout_get_unknown_glyphs_count(layout_);
}

void TextLayout::Draw(cairo_t* dc, double x, double y, DWORDCOLOR color) const {
    cairo_save(dc);
    SetSourceColor(dc, color);
    cairo_move_to(dc, x, y);
    pango_cairo_update_layout(dc, layout_);
    pango_cairo_show_layout(dc, layout_);
    cairo_restore(dc);
}

}  // namespace DuiLib
