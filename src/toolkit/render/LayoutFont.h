#pragma once

#include "toolkit/render/SkinDesc.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace DuiLib {

// Sets the font a layout's `Font` element describes on a Pango layout (underlining apart, which
// is an attribute of the text). Text and the font warm-up both set fonts through this: Pango
// finds fonts by their description, so a font warmed under another one would be found again.
void SetLayoutFont(PangoLayout* layout, const TFontInfo& font);

// Names the process's text language on a context, the one Pango shapes text under when none
// is named. Without it, the line height of a one-line layout is looked up under no language,
// a second font search for every font, which runs on the thread that draws.
void SetTextLanguage(PangoContext* context);

}  // namespace DuiLib
