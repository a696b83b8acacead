#include "PngRepack.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A picture like the skin's: gradients, a translucent shape, flat areas, written the way
// the skin art is (the drawing library's own PNG writer).
std::string DrawnPng(cairo_format_t format) {
    SurfacePtr surface(cairo_image_surface_create(format, 160, 90), cairo_surface_destroy);
    cairo_t* cr = cairo_create(surface.get());
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 160, 90);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0.1, 0.1, 0.3);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0.4, 0.3, 0.9);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);
    cairo_set_source_rgba(cr, 1, 0.3, 0.4, 0.6);
    cairo_arc(cr, 80, 45, 30, 0, 6.28);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string png;
    EXPECT_EQ(cairo_surface_write_to_png_stream(surface.get(), AppendTo, &png),
              CAIRO_STATUS_SUCCESS);
    return png;
}

struct Reader {
    std::string_view bytes;
};

cairo_status_t ReadFrom(void* closure, unsigned char* data, unsigned int length) {
    auto* reader = static_cast<Reader*>(closure);
    if (reader->bytes.size() < length) {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, reader->bytes.data(), length);
    reader->bytes.remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
}

// The decoded pixels, row after row, without the stride's padding.
std::string Pixels(const std::string& png) {
    Reader reader{png};
    SurfacePtr surface(cairo_image_surface_create_from_png_stream(ReadFrom, &reader),
                       cairo_surface_destroy);
    EXPECT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
    cairo_surface_flush(surface.get());
    const int width = cairo_image_surface_get_width(surface.get());
    const int height = cairo_image_surface_get_height(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(surface.get()));
    std::string pixels = std::to_string(cairo_image_surface_get_format(surface.get())) + ":";
    for (int y = 0; y < height; ++y) {
        pixels.append(data + std::size_t(y) * stride, std::size_t(width) * 4);
    }
    return pixels;
}

struct Chunk {
    std::string type;
    std::string data;
};

void PutBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>(value >> shift));
    }
}

std::string ChunkBytes(const Chunk& chunk) {
    std::string out;
    PutBigEndian(out, static_cast<std::uint32_t>(chunk.data.size()));
    out += chunk.type + chunk.data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(chunk.data.data()),
                static_cast<uInt>(chunk.data.size()));
    PutBigEndian(out, static_cast<std::uint32_t>(crc));
    return out;
}

std::vector<Chunk> Chunks(const std::string& png) {
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = (std::uint32_t(std::uint8_t(png[at])) << 24) |
                                     (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
                                     (std::uint32_t(std::uint8_t(png[at + 2])) << 8) |
                                     std::uint8_t(png[at + 3]);
        chunks.push_back({png.substr(at + 4, 4), png.substr(at + 8, length)});
        at += 12 + std::size_t{length};
    }
    return chunks;
}

std::string Assemble(const std::vector<Chunk>& chunks) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    for (const Chunk& chunk : chunks) {
        png += ChunkBytes(chunk);
    }
    return png;
}

std::string Compress(const std::string& raw, int level) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(raw.data()),
                        static_cast<uLong>(raw.size()), level),
              Z_OK);
    out.resize(size);
    return out;
}

// A 64 x 64 grey picture whose image data is split over several IDAT chunks, compressed at
// the lowest level, with an ancillary chunk before and after the data.
std::vector<Chunk> SplitGreyPicture() {
    std::string header;
    PutBigEndian(header, 64);
    PutBigEndian(header, 64);
    header += std::string("\x08\x00\x00\x00\x00", 5);
    std::string raw;
    for (int y = 0; y < 64; ++y) {
        raw.push_back('\0');
        for (int x = 0; x < 64; ++x) {
            raw.push_back(static_cast<char>((x * y) & 0xf0));
        }
    }
    const std::string data = Compress(raw, 1);
    const std::size_t third = data.size() / 3;
    return {{"IHDR", header},
            {"gAMA", std::string("\x00\x00\xb1\x8f", 4)},
            {"IDAT", data.substr(0, third)},
            {"IDAT", data.substr(third, third)},
            {"IDAT", data.substr(2 * third)},
            {"tEXt", std::string("Comment\0kept", 12)},
            {"IEND", ""}};
}

TEST(PngRepack, DrawnPicturesComeOutSmallerWithTheSamePixels) {
    for (const cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
        SCOPED_TRACE(format);
        const std::string original = DrawnPng(format);
        const std::optional<std::string> repacked = png_repack::Repack(original);
        ASSERT_TRUE(repacked);
        EXPECT_LT(repacked->size(), original.size());
        EXPECT_EQ(Pixels(*repacked), Pixels(original));
    }
}

TEST(PngRepack, OtherChunksStayInTheirPlacesAroundOneImageDataChunk) {
    const std::string original = Assemble(SplitGreyPicture());
    const std::optional<std::string> repacked = png_repack::Repack(original);
    ASSERT_TRUE(repacked);
    std::vector<std::string> types;
    for (const Chunk& chunk : Chunks(*repacked)) {
        types.push_back(chunk.type);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "gAMA", "IDAT", "tEXt", "IEND"}));
    const std::vector<Chunk> before = SplitGreyPicture();
    const std::vector<Chunk> after = Chunks(*repacked);
    EXPECT_EQ(after[0].data, before[0].data);
    EXPECT_EQ(after[1].data, before[1].data);
    EXPECT_EQ(after[3].data, before[5].data);
    EXPECT_EQ(Pixels(*repacked), Pixels(original));
}

TEST(PngRepack, APictureRepackedAlreadyGainsNothingMore) {
    const std::optional<std::string> once = png_repack::Repack(DrawnPng(CAIRO_FORMAT_RGB24));
    ASSERT_TRUE(once);
    EXPECT_FALSE(png_repack::Repack(*once));
}

// Each is left as it is: the packer then stores the original bytes.
TEST(PngRepack, MalformedFilesAreLeftAlone) {
    const std::string good = Assemble(SplitGreyPicture());
    ASSERT_TRUE(png_repack::Repack(good));

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", ""});
    cases.push_back({"not a PNG", "<Window size=\"10,10\"/>"});
    cases.push_back({"signature only", good.substr(0, 8)});
    for (const std::size_t cut : {9ul, 20ul, 33ul, good.size() / 2, good.size() - 1}) {
        cases.push_back({"cut short", good.substr(0, cut)});
    }
    std::string badCrc = good;
    badCrc[8 + 25 + 16 + 8 + 2] ^= 0x01;  // a byte of the first IDAT's data
    cases.push_back({"wrong CRC", badCrc});
    std::string hugeLength = good;
    hugeLength[8 + 25] = '\x7f';  // the gAMA chunk's length
    cases.push_back({"length past the end", hugeLength});
    cases.push_back({"bytes after IEND", good + "x"});

    std::vector<Chunk> chunks = SplitGreyPicture();
    std::vector<Chunk> noEnd(chunks.begin(), chunks.end() - 1);
    cases.push_back({"no IEND", Assemble(noEnd)});
    std::vector<Chunk> headerLate = chunks;
    std::swap(headerLate[0], headerLate[1]);
    cases.push_back({"IHDR not first", Assemble(headerLate)});
    std::vector<Chunk> noData = chunks;
    noData.erase(noData.begin() + 2, noData.begin() + 5);
    cases.push_back({"no image data", Assemble(noData)});
    std::vector<Chunk> apart = chunks;
    std::swap(apart[4], apart[5]);
    cases.push_back({"image data chunks apart", Assemble(apart)});
    std::vector<Chunk> cutStream = chunks;
    cutStream.erase(cutStream.begin() + 4);
    cases.push_back({"image data stream cut short", Assemble(cutStream)});
    std::vector<Chunk> garbage = chunks;
    garbage[4].data += "trailing";
    cases.push_back({"bytes after the image data stream", Assemble(garbage)});
    std::vector<Chunk> corrupt = chunks;
    corrupt[3].data[corrupt[3].data.size() / 2] ^= 0x55;
    cases.push_back({"corrupt image data stream", Assemble(corrupt)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(png_repack::Repack(c.bytes));
    }
}

TEST(PngRepack, ImageDataInflatingPastTheLimitIsLeftAlone) {
    std::vector<Chunk> chunks = SplitGreyPicture();
    chunks.erase(chunks.begin() + 3, chunks.begin() + 5);
    constexpr std::size_t kLimit = 64 * 1024;
    chunks[2].data = Compress(std::string(kLimit + 1, '\0'), 1);
    EXPECT_FALSE(png_repack::Repack(Assemble(chunks), kLimit));

    chunks[2].data = Compress(std::string(kLimit, '\0'), 1);
    EXPECT_TRUE(png_repack::Repack(Assemble(chunks), kLimit));
}

}  // namespace
