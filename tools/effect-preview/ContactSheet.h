#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One computed frame of a transition, as the engine left it in the caller's buffer.
struct PreviewFrame {
    unsigned index = 0;  // frameIndex, 1 for the first frame
    std::vector<std::uint32_t> pixels;
};

// The frame as the slideshow shows it: blended per pixel over a grey checkerboard the way
// the window blends its transition buffer (premultiplied source-over, saturating), so
// transparent parts show the board.
std::vector<std::uint32_t> ComposeOverBoard(const std::uint32_t* pixels, int width, int height);

// A grid of scaled frames, each with its frame number, under a title line. false when the
// file cannot be written.
bool WriteContactSheet(const std::string& path, const std::string& title,
                       const std::vector<PreviewFrame>& frames, int width, int height, int columns,
                       int thumbWidth);
