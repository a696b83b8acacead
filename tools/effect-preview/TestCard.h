#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Pictures to run transitions on, in the effects' pixel format (one uint32 a pixel: bytes
// blue, green, red, alpha; rows top to bottom, no gaps).

// A generated opaque card: colour gradient, a grid every 50 pixels, a circle, the word "TOP"
// at the top and the quarter numbers 1 to 4, so turns, mirrors and misplaced bands show.
std::vector<std::uint32_t> MakeTestCard(int width, int height);

// The PNG at path scaled to width x height (stretched); empty when it cannot be read.
std::vector<std::uint32_t> LoadPicture(const std::string& path, int width, int height);
