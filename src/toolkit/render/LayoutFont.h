#pragma once

#include "toolkit/render/SkinDesc.h"

typedef struct _PangoLayout PangoLayout;

namespace DuiLib {

// Sets the font a layout's `Font` element describes on a Pango layout (underlining apart, which
// is an attribute of the text). Text and the font warm-up both set fonts through this: Pango
// finds fonts by their description, so a font warmed under another one would be found again.
void SetLayoutFont(PangoLayout* layout, const TFontInfo& font);

}  // namespace DuiLib
