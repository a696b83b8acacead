/*
 * Sets a font entry's family, absolute size, weight and slant on a Pango layout, and names the
 * process's default language on a context.
 */
#include "toolkit/render/LayoutFont.h"

#include <pango/pangocairo.h>

namespace DuiLib {

void SetLayoutFont(PangoLayout* layout, const TFontInfo& font) {
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font.family.c_str());
    // The size is absolute, in Pango units: a 12 pixel font becomes 12 * PANGO_SCALE device units,
    // whatever the context's resolution.
    pango_font_description_set_absolute_size(desc, font.size * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
}

void SetTextLanguage(PangoContext* context) {
    pango_context_set_language(context, pango_language_get_default());
}

}  // namespace DuiLib
