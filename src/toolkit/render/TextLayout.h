#pragma once

#include <string>
#include <string_view>

#include "toolkit/base/UIDefs.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace DuiLib {

class IFontTable;

// One piece of text shaped by Pango in a font of the window; fontconfig fills in glyphs the
// font lacks (Japanese from IPA Gothic). Indices are character indices of the wide text.
class TextLayout {
public:
    // `dc` may be null: the text is then shaped on a private scratch surface.
    TextLayout(cairo_t* dc, const IFontTable* fonts, std::wstring_view text, int font);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Wrap at this width (-1: one line); with `ellipsis` a clipped line ends in "…".
    void SetWidth(int width, bool wrap, bool ellipsis);
    SIZE Size() const;
    // The x offset of the character boundary before index `index` (0..length).
    int XOfIndex(int index) const;
    // The nearest character boundary to x.
    int IndexAtX(int x) const;
    // Underlines one character (an access key); an index outside the text does nothing.
    void UnderlineCharacter(int index);
    void Draw(cairo_t* dc, double x, double y, DWORDCOLOR color) const;
    // Characters no installed font could show (drawn as boxes).
    int UnknownGlyphs() const;

private:
    cairo_t* scratch_ = nullptr;
    PangoLayout* layout_ = nullptr;
    std::string utf8_;
};

void SetSourceColor(cairo_t* dc, DWORDCOLOR color);

}  // namespace DuiLib
