#include "toolkit/render/PngCommonKinds.h"

#include <cairo.h>
#include <libdeflate.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/LargeBuffer.h"
#include "toolkit/render/LargeSurface.h"
#include "toolkit/render/PngRows.h"

namespace DuiLib {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate expands a byte to at most 1032 bytes: a stream that would have to expand more to
// fill the picture is cut short, and no memory is taken for it.
constexpr std::size_t kMostExpansion = 1032;

std::uint32_t BigEndian(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

bool IsType(const unsigned char* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

bool IsLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

struct Header {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::size_t channels = 0;  // 3 or 4
};

// The picture's header when it is of a kind read here.
bool ReadHeader(const unsigned char* data, std::uint32_t length, Header& header) {
    if (length != 13) {
        return false;
    }
    header.width = BigEndian(data);
    header.height = BigEndian(data + 4);
    const int depth = data[8];
    const int colourType = data[9];
    const bool plain =
        data[10] == 0 && data[11] == 0 && data[12] == 0;  // deflate, filters, not interlaced
    if (!plain || depth != 8 || (colourType != 2 && colourType != 6)) {
        return false;
    }
    header.channels = colourType == 6 ? 4 : 3;
    return header.width >= 1 && header.height >= 1 && header.width <= kLargestSurfaceSide &&
           header.height <= kLargestSurfaceSide;
}

// The file's pixel stream, its IDAT chunks joined, once every chunk up to IEND is whole and
// its checksum matches.
bool Walk(const std::vector<unsigned char>& file, Header& header,
          std::vector<unsigned char>& stream) {
    if (file.size() < sizeof kSignature ||
        std::memcmp(file.data(), kSignature, sizeof kSignature)) {
        return false;
    }
    std::size_t at = sizeof kSignature;
    bool first = true;
    bool pixelsEnded = false;
    while (file.size() - at >= 12) {
        const std::uint32_t length = BigEndian(&file[at]);
        const unsigned char* type = &file[at + 4];
        if (length > 0x7FFFFFFFu || file.size() - at - 12 < length) {
            return false;
        }
        const unsigned char* data = type + 4;
        if (!IsLetter(type[0]) || !IsLetter(type[1]) || !IsLetter(type[2]) || !IsLetter(type[3]) ||
            libdeflate_crc32(0, type, length + 4) != BigEndian(data + length)) {
            return false;
        }
        at += 12 + std::size_t{length};
        if (first != IsType(type, "IHDR")) {
            return false;
        }
        if (first) {
            first = false;
            if (!ReadHeader(data, length, header)) {
                return false;
            }
        } else if (IsType(type, "IDAT")) {
            if (pixelsEnded) {
                return false;  // pixel chunks must follow one another
            }
            stream.insert(stream.end(), data, data + length);
        } else if (IsType(type, "IEND")) {
            return length == 0 && !stream.empty();
        } else {
            pixelsEnded = !stream.empty();
            // A transparent colour is not read here; nor is any other chunk a reader must
            // understand (upper-case first letter), but a colour picture's suggested palette.
            if (IsType(type, "tRNS") || ((type[0] & 0x20) == 0 && !IsType(type, "PLTE"))) {
                return false;
            }
        }
    }
    return false;  // no IEND
}

// One row's filter undone in place; `previous` is the row above (zeros for the first).
bool Unfilter(int filter, unsigned char* row, const unsigned char* previous, std::size_t bytes,
              std::size_t step) {
    switch (filter) {
        case 0:
            return true;
        case 1:
            for (std::size_t x = step; x < bytes; ++x) {
                row[x] = static_cast<unsigned char>(row[x] + row[x - step]);
            }
            return true;
        case 2:
            for (std::size_t x = 0; x < bytes; ++x) {
                row[x] = static_cast<unsigned char>(row[x] + previous[x]);
            }
            return true;
        case 3:
            for (std::size_t x = 0; x < step; ++x) {
                row[x] = static_cast<unsigned char>(row[x] + (previous[x] >> 1));
            }
            for (std::size_t x = step; x < bytes; ++x) {
                row[x] = static_cast<unsigned char>(row[x] + ((row[x - step] + previous[x]) >> 1));
            }
            return true;
        case 4:
            for (std::size_t x = 0; x < step; ++x) {
                row[x] = static_cast<unsigned char>(row[x] + previous[x]);
            }
            for (std::size_t x = step; x < bytes; ++x) {
                const int left = row[x - step];
                const int above = previous[x];
                const int corner = previous[x - step];
                const int towardsLeft = std::abs(above - corner);
                const int towardsAbove = std::abs(left - corner);
                const int towardsCorner = std::abs(left + above - 2 * corner);
                const int predicted = (towardsLeft <= towardsAbove && towardsLeft <= towardsCorner)
                                          ? left
                                          : (towardsAbove <= towardsCorner ? above : corner);
                row[x] = static_cast<unsigned char>(row[x] + predicted);
            }
            return true;
        default:
            return false;
    }
}

// From this size the inflated rows go on huge pages, mapped in one call. They live only while
// the picture is read, so the rounding up costs nothing lasting, and on a virtual machine the
// 250 page faults of a 1 MB buffer take 3 ms, more than inflating into it.
constexpr std::size_t kRowsOnHugePages = std::size_t{256} << 10;

// Memory for the inflated rows.
class RowMemory {
public:
    explicit RowMemory(std::size_t bytes) {
        if (bytes >= kRowsOnHugePages) {
            large_ = platform::LargeBuffer(bytes);
            data_ = large_.Data();
        } else {
            small_.reset(new (std::nothrow) unsigned char[bytes]);
            data_ = small_.get();
        }
    }
    unsigned char* Data() const { return data_; }

private:
    platform::LargeBuffer large_;
    std::unique_ptr<unsigned char[]> small_;
    unsigned char* data_ = nullptr;
};

// The rows unfiltered and written into `surface`.
bool WriteRows(const Header& header, unsigned char* rows, cairo_surface_t* surface) {
    const std::size_t rowBytes = header.width * header.channels;
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
    const std::vector<unsigned char> zeros(rowBytes, 0);
    const unsigned char* previous = zeros.data();
    for (std::uint32_t y = 0; y < header.height; ++y) {
        unsigned char* row = rows + y * (rowBytes + 1);
        if (!Unfilter(row[0], row + 1, previous, rowBytes, header.channels)) {
            return false;
        }
        unsigned char* out = pixels + y * stride;
        if (header.channels == 4) {
            png_rows::Premultiplied(row + 1, out, header.width);
        } else {
            png_rows::Opaque(row + 1, 3, out, header.width);
        }
        previous = row + 1;
    }
    return true;
}

}  // namespace

cairo_surface_t* ReadCommonPng(const std::vector<unsigned char>& file) {
    Header header;
    std::vector<unsigned char> stream;
    if (!Walk(file, header, stream)) {
        return nullptr;
    }
    const std::size_t rowBytes = header.width * header.channels;
    const std::size_t inflated = header.height * (rowBytes + 1);
    if (inflated / kMostExpansion > stream.size()) {
        return nullptr;
    }
    RowMemory rows(inflated);
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    if (!rows.Data() || !inflater) {
        libdeflate_free_decompressor(inflater);
        return nullptr;
    }
    std::size_t produced = 0;
    const libdeflate_result result = libdeflate_zlib_decompress(
        inflater, stream.data(), stream.size(), rows.Data(), inflated, &produced);
    libdeflate_free_decompressor(inflater);
    if (result != LIBDEFLATE_SUCCESS || produced != inflated) {
        return nullptr;
    }
    cairo_surface_t* surface =
        CreateArgbSurface(static_cast<int>(header.width), static_cast<int>(header.height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        !WriteRows(header, rows.Data(), surface)) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

}  // namespace DuiLib
