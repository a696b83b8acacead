#pragma once

#include <cstdint>

// What a caller hands to IUIEffect::AddTransition for one transition.
struct TransitionParams {
    void* key = nullptr;     // the owner; handed back in the callbacks
    void* bitmap = nullptr;  // the caller's image object owning `pixels`; carried, never used
    void* drawingContext = nullptr;  // the caller's drawing context; carried, never used
    int width = 0;
    int height = 0;
    // The live frame buffer, width × height pixels, bytes blue, green, red, alpha, rows top
    // to bottom without gaps. At registration it holds the finished image; afterwards
    // every frame is written here.
    std::uint8_t* pixels = nullptr;
    unsigned effectId = 0;     // 2 to 85
    unsigned framePeriod = 0;  // milliseconds per frame
    int showing = 0;           // non-zero: the image appears; zero: it vanishes
};
