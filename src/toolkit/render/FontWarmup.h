#pragma once

#include <thread>
#include <vector>

#include "toolkit/render/SkinDesc.h"

typedef struct _PangoFontMap PangoFontMap;

namespace DuiLib {

// Loads the font machinery on a thread of its own while the window system starts: the font
// configuration and its caches, and the given fonts (a window's, as its layout names them).
// Pango keeps a default font map per thread, so the map loaded here is handed to the first
// thread that lays out text after it (TextLayout asks through AdoptOnThisThread), which then
// draws its first frame with the fonts already found and opened instead of loading them on
// the way. One warm-up is offered at a time; a later one replaces an earlier one not taken.
// The destructor waits for the thread; a map nobody took goes with the object.
class FontWarmup {
public:
    explicit FontWarmup(std::vector<TFontInfo> fonts);
    ~FontWarmup();
    FontWarmup(const FontWarmup&) = delete;
    FontWarmup& operator=(const FontWarmup&) = delete;

    // Makes the offered map (once it is loaded) the calling thread's default font map; true
    // when this call took one. Cheap when nothing is offered.
    static bool AdoptOnThisThread();

private:
    void Run(std::vector<TFontInfo> fonts);

    PangoFontMap* map_ = nullptr;  // the worker's until it is joined
    std::thread worker_;
};

}  // namespace DuiLib
