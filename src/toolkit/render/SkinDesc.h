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
//
// A picture may be promised before it is read (PromisePicture): a window then lays itself out
// while another thread reads its pictures, and waits only where it first draws one. Every
// getter waits until the promise is kept; a promised file that could not be read has no
// surface and a size of 0.
class Picture {
public:
    explicit Picture(cairo_surface_t* surface, int pixelRatio = 1);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    cairo_surface_t* Surface() const;
    // In layout units.
    int Width() const;
    int Height() const;
    int PixelRatio() const;

    // A picture of `path` still to be read.
    static std::shared_ptr<Picture> Promise(std::string path);
    // Reads a promised picture, on the calling thread, and wakes whoever waits for it. Once.
    void KeepPromise();

private:
    struct Reading;
    Picture();
    void SetSurface(cairo_surface_t* surface, int pixelRatio);
    void WaitUntilRead() const;

    cairo_surface_t* surface_ = nullptr;
    int pixelRatio_ = 1;
    std::unique_ptr<Reading> reading_;  // only for a promised picture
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
// As LoadPicture, but a picture promised and still being read is returned at once (its
// getters wait): for layouts, which need a picture only where it is drawn.
PicturePtr PictureForLayout(const std::wstring& file);
// Puts a promise for `file` in the cache, for the calling thread to keep (Picture::KeepPromise);
// null when the picture is in the cache already.
std::shared_ptr<Picture> PromisePicture(const std::wstring& file);
// Takes back a promise nobody else holds, so it is not read: true when it was taken back.
bool WithdrawUnclaimedPromise(std::shared_ptr<Picture>& promise);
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
    // Loaded when the description is set, or promised by a thread reading it ahead; null when
    // none or unreadable.
    PicturePtr picture;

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
