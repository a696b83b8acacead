#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Makes a PNG file smaller without changing a pixel: the filtered image data is deflated
// again at zlib's highest level (the drawing library that made the skin's pictures writes
// them at its default level) and stored as one IDAT chunk; every other chunk stays as it
// was, in its place. Only the compressed stream changes, so the picture decodes to exactly
// the same bytes.
namespace png_repack {

// Far above any skin picture; larger image data is left as it is rather than held twice.
constexpr std::size_t kMaxImageData = 64u << 20;

// The smaller file, or nullopt when `png` is not a well-formed PNG (bad signature, a chunk
// running past the end, a wrong CRC, image data that does not inflate to one complete
// stream, anything after IEND, image data inflating past `maxImageData`) or when deflating
// again gains nothing. A caller keeps the original bytes on nullopt.
std::optional<std::string> Repack(std::string_view png, std::size_t maxImageData = kMaxImageData);

}  // namespace png_repack
