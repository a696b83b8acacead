#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/base/UIDefs.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// The skin's values resolved once from layout text into plain structs that painting reads.
namespace DuiLib {

// A decoded PNG, premultiplied ARGB32, shared by every control that shows it. A double-size
// picture (pixel ratio 2) has half its pixel size in layout units.
class Picture {
public:
    explicit Picture(cairo_surface_t* surface, int pixelRatio = 1);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    cairo_surface_t* Surface() const { return surface_; }
    // In layout units.
    int Width() const;
    int Height() const;
    int PixelRatio() const { return pixelRatio_; }

private:
    cairo_surface_t* surface_;
    int pixelRatio_;
};
using PicturePtr = std::shared_ptr<const Picture>;

// Layouts and pictures are found relative to this folder; a missing final "/" is added.
// Start-up sets it before any window exists (CPaintManagerUI::SetResourcePath).
void SetResourceFolder(std::wstring_view folder);
const std::wstring& GetResourceFolder();

// Loads a picture relative to the resource path (or an absolute path), once per path;
// null, with one line on standard error, when it cannot be read.
// With a display scale of 2 or more, "name@2x.png" beside "name.png" is taken when present.
PicturePtr LoadPicture(const std::wstring& file);
// "dir/name@2x.png" for "dir/name.png".
std::string DoubleSizeName(const std::string& path);

// A picture description: "file='x.png' source='..' dest='..' corner='..' fade='..'" or a
// bare file name.
struct ImageDesc {
    std::wstring text;  // the description as given, for GetBkImage
    std::wstring file;
    std::optional<RECT> source;
    std::optional<RECT> dest;
    RECT corner;
    int fade = 255;
    PicturePtr picture;  // loaded when the description is set; null when none or unreadable

    bool IsEmpty() const { return file.empty(); }
};

// Parses a description and loads its picture. An empty text gives an empty description.
ImageDesc ParseImageDesc(std::wstring_view text);

// A font of the layout, by index.
struct TFontInfo {
    std::string family = "Sans";
    int size = 12;  // pixels
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// Where text finds the layout's fonts: the paint manager of a window.
class IFontTable {
public:
    // An undefined index gives the default font.
    virtual const TFontInfo* GetFont(int index) const = 0;
    // The drawing context text is measured on; null when there is none yet.
    virtual cairo_t* GetPaintDC() const = 0;

protected:
    ~IFontTable() = default;
};

// Value parsers of the layout; nullopt when the text does not hold such a value. Integers
// lie between -1000000 and 1000000.
std::optional<DWORDCOLOR> ParseColor(std::wstring_view text);
std::optional<RECT> ParseRect(std::wstring_view text);
std::optional<SIZE> ParseSize(std::wstring_view text);
std::optional<int> ParseInt(std::wstring_view text);
std::optional<bool> ParseBool(std::wstring_view text);

}  // namespace DuiLib
