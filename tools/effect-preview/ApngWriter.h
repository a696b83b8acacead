#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Writes an animated PNG (APNG) from opaque frames of equal size. Each frame is encoded by
// Cairo's PNG writer; its IDAT stream is re-labelled as the APNG frame data, so no second
// encoder is needed. Viewers without APNG support show the first frame.
class CApngWriter {
public:
    CApngWriter(int width, int height);

    // pixels: width x height, bytes blue, green, red, alpha (alpha ignored; frames are shown
    // opaque). delayMs: how long the frame stays on screen.
    void AddFrame(const std::uint32_t* pixels, unsigned delayMs);

    // false when the file cannot be written or no frame was added.
    bool Save(const std::string& path) const;

private:
    struct Frame {
        std::vector<std::uint8_t> idat;  // concatenated IDAT payloads
        unsigned delayMs = 0;
    };

    int width_;
    int height_;
    std::vector<std::uint8_t> ihdr_;
    std::vector<Frame> frames_;
};
