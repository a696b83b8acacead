// Pictures decoded straight into drawing memory: the pixels Cairo's own reader gives, for
// every kind of PNG a skin may hold, and nothing for a damaged or hostile file.

#include <cairo.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "toolkit/render/PngCommonKinds.h"
#include "toolkit/render/PngReader.h"

using DuiLib::ReadPngFile;
namespace ts = testing_support;

namespace {

std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
    auto* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface))[x];
}

// Every pixel of `ours` (which the test then owns) against Cairo's reading of the file (opaque
// pictures, which Cairo gives without alpha, count as alpha 255).
void ExpectAsCairoReadsIt(const std::filesystem::path& file, cairo_surface_t* ours) {
    SCOPED_TRACE(file.filename().string());
    cairo_surface_t* theirs = cairo_image_surface_create_from_png(file.c_str());
    ASSERT_EQ(cairo_surface_status(theirs), CAIRO_STATUS_SUCCESS);
    ASSERT_TRUE(ours);
    ASSERT_EQ(cairo_image_surface_get_format(ours), CAIRO_FORMAT_ARGB32);
    const int w = cairo_image_surface_get_width(theirs);
    const int h = cairo_image_surface_get_height(theirs);
    ASSERT_EQ(cairo_image_surface_get_width(ours), w);
    ASSERT_EQ(cairo_image_surface_get_height(ours), h);
    const bool opaque = cairo_image_surface_get_format(theirs) == CAIRO_FORMAT_RGB24;
    int differences = 0;
    for (int y = 0; y < h && differences < 5; ++y) {
        for (int x = 0; x < w && differences < 5; ++x) {
            const std::uint32_t expected = PixelAt(theirs, x, y) | (opaque ? 0xFF000000u : 0u);
            if (PixelAt(ours, x, y) != expected) {
                ADD_FAILURE() << x << "," << y << ": " << std::hex << PixelAt(ours, x, y)
                              << " instead of " << expected;
                ++differences;
            }
        }
    }
    cairo_surface_destroy(ours);
    cairo_surface_destroy(theirs);
}

void ExpectReadAsCairoReadsIt(const std::filesystem::path& file) {
    ExpectAsCairoReadsIt(file, ReadPngFile(file.string()));
}

struct PngKind {
    const char* name;
    int colourType;
    int depth;
    bool interlaced = false;
    bool transparentColour = false;  // a tRNS chunk
    int filters = 0;                 // the writer's row filters (PNG_FILTER_…); 0: its choice
    std::size_t chunkBytes = 0;      // the most pixel bytes a chunk holds; 0: the writer's
};

// A picture of the kind with every sample different and, where there is alpha or a
// transparency chunk, fully transparent, translucent and opaque pixels.
void WritePng(const std::filesystem::path& path, const PngKind& kind, int kW = 23, int kH = 17) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, kW, kH, kind.depth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (kind.filters != 0) {
        png_set_filter(png, PNG_FILTER_TYPE_BASE, kind.filters);
    }
    if (kind.chunkBytes != 0) {
        png_set_compression_buffer_size(png, kind.chunkBytes);
    }
    const int levels = 1 << kind.depth;
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(levels);
        std::vector<png_byte> alphas(levels);
        for (int i = 0; i < levels; ++i) {
            palette[i] = {static_cast<png_byte>(i * 37), static_cast<png_byte>(255 - i * 11),
                          static_cast<png_byte>(i * 5)};
            alphas[i] = static_cast<png_byte>(i * 255 / (levels - 1));
        }
        png_set_PLTE(png, info, palette.data(), levels);
        if (kind.transparentColour) {
            png_set_tRNS(png, info, alphas.data(), levels, nullptr);
        }
    } else if (kind.transparentColour) {
        png_color_16 colour{};
        colour.red = colour.green = colour.blue = colour.gray = 1;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    if (kind.depth == 16) {
        png_set_swap(png);  // samples below are written in the machine's order
    }
    const int channels = png_get_channels(png, info);
    const png_size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<std::vector<png_byte>> rows(kH, std::vector<png_byte>(rowBytes));
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            for (int c = 0; c < channels; ++c) {
                const bool alpha = (c == channels - 1) &&
                                   (kind.colourType & PNG_COLOR_MASK_ALPHA) != 0;
                int value = (x * 7 + y * 13 + c * 29) % levels;
                if (alpha) {
                    value = (x % 3 == 0) ? 0 : (x % 3 == 1) ? levels - 1 : (y * 9) % levels;
                } else if (x == 0 && y == 0) {
                    value = 1;  // the transparent colour, where there is one
                }
                if (kind.depth == 16) {
                    auto* sample = reinterpret_cast<std::uint16_t*>(rows[y].data()) +
                                   x * channels + c;
                    *sample = static_cast<std::uint16_t>(value * 257 + x);
                } else if (kind.depth == 8) {
                    rows[y][x * channels + c] = static_cast<png_byte>(value);
                } else {
                    const int bit = x * kind.depth;
                    rows[y][bit / 8] |=
                        static_cast<png_byte>(value << (8 - kind.depth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) {
        pointers.push_back(row.data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

const PngKind kKinds[] = {
    {"rgb8", PNG_COLOR_TYPE_RGB, 8},
    {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8},
    {"rgb16", PNG_COLOR_TYPE_RGB, 16},
    {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16},
    {"rgb8-transparent-colour", PNG_COLOR_TYPE_RGB, 8, false, true},
    {"gray1", PNG_COLOR_TYPE_GRAY, 1},
    {"gray2", PNG_COLOR_TYPE_GRAY, 2},
    {"gray4", PNG_COLOR_TYPE_GRAY, 4},
    {"gray8", PNG_COLOR_TYPE_GRAY, 8},
    {"gray16", PNG_COLOR_TYPE_GRAY, 16},
    {"gray8-transparent-colour", PNG_COLOR_TYPE_GRAY, 8, false, true},
    {"gray-alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {"gray-alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16},
    {"palette1", PNG_COLOR_TYPE_PALETTE, 1},
    {"palette4", PNG_COLOR_TYPE_PALETTE, 4},
    {"palette8-with-alphas", PNG_COLOR_TYPE_PALETTE, 8, false, true},
    {"rgba8-interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
    {"palette2-interlaced", PNG_COLOR_TYPE_PALETTE, 2, true, true},
};

bool IsSkinArtKind(const PngKind& kind) {
    return kind.depth == 8 && !kind.interlaced && !kind.transparentColour &&
           (kind.colourType == PNG_COLOR_TYPE_RGB || kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA);
}

template <typename Byte = char>
std::vector<Byte> Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PngReaderTest, EveryKindOfPngReadsAsCairoReadsIt) {
    ts::TempDir dir;
    for (const PngKind& kind : kKinds) {
        const auto path = dir.Path() / (std::string(kind.name) + ".png");
        WritePng(path, kind);
        ExpectReadAsCairoReadsIt(path);
    }
}

// Skin art is read in one pass over the whole file whatever filter its rows use and however
// its pixels are cut into chunks; every other kind is left to the general reader.
TEST(PngReaderTest, SkinArtKindsAreReadInOnePassWithEveryFilterAndChunking) {
    ts::TempDir dir;
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                           PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    for (const int colourType : {PNG_COLOR_TYPE_RGB, PNG_COLOR_TYPE_RGB_ALPHA}) {
        for (const int filter : filters) {
            for (const std::size_t chunkBytes : {std::size_t{0}, std::size_t{7}}) {
                const PngKind kind{"art", colourType, 8, false, false, filter, chunkBytes};
                const auto path = dir.Path() / ("art-" + std::to_string(colourType) + "-" +
                                                std::to_string(filter) + "-" +
                                                std::to_string(chunkBytes) + ".png");
                WritePng(path, kind, 41, 9);
                ExpectAsCairoReadsIt(path, DuiLib::ReadCommonPng(Bytes<unsigned char>(path)));
            }
        }
    }
    for (const PngKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        const auto path = dir.Path() / (std::string(kind.name) + ".png");
        WritePng(path, kind);
        cairo_surface_t* surface = DuiLib::ReadCommonPng(Bytes<unsigned char>(path));
        EXPECT_EQ(surface != nullptr, IsSkinArtKind(kind));
        if (surface) {
            cairo_surface_destroy(surface);
        }
    }
}

// The inflated rows (a filter byte and the pixels of each row) go on huge pages from 256 KiB:
// just below, exactly at and one byte past that size, the picture reads as Cairo reads it.
TEST(PngReaderTest, RowsJustBelowAtAndPastTheHugePageSizeReadAlike) {
    ts::TempDir dir;
    const struct {
        const char* name;
        int colourType;
        int width;
        int height;
    } cases[] = {
        {"below", PNG_COLOR_TYPE_RGB, 341, 255},         // 1024 x 255 bytes
        {"exactly", PNG_COLOR_TYPE_RGB, 341, 256},       // 1024 x 256 = 256 KiB
        {"one past", PNG_COLOR_TYPE_RGB_ALPHA, 120, 545},  // 481 x 545 = 256 KiB + 1
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto path = dir.Path() / (std::string(entry.name) + ".png");
        WritePng(path, {"rows", entry.colourType, 8, false, false, PNG_ALL_FILTERS},
                 entry.width, entry.height);
        ExpectAsCairoReadsIt(path, DuiLib::ReadCommonPng(Bytes<unsigned char>(path)));
    }
}

// Every chunk's checksum made to match its content again, so that a changed byte reaches
// the reading of the header or the pixels instead of failing the checksum.
void FixChecksums(std::vector<unsigned char>& file) {
    std::size_t at = 8;
    while (file.size() >= at + 12) {
        const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                                   std::size_t{file[at + 2]} << 8 | file[at + 3];
        if (file.size() - at - 12 < length) {
            return;
        }
        const uLong crc = crc32(0, file.data() + at + 4, static_cast<uInt>(length + 4));
        for (int i = 0; i < 4; ++i) {
            file[at + 8 + length + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
        }
        at += 12 + length;
    }
}

// Changed bytes anywhere in a sound file, checksums made right: whatever the one-pass reader
// accepts, Cairo's own reader accepts too and reads the same; nothing is read out of bounds.
TEST(PngReaderTest, AChangedFileIsReadInOnePassOnlyAsCairoReadsIt) {
    ts::TempDir dir;
    const auto good = dir.Path() / "good.png";
    WritePng(good, {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, PNG_ALL_FILTERS, 64});
    const std::vector<unsigned char> bytes = Bytes<unsigned char>(good);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<unsigned char> changed = bytes;
        for (int flips = 1 + round % 3; flips > 0; --flips) {
            changed[8 + next() % (changed.size() - 8)] ^= static_cast<unsigned char>(1 + next() % 255);
        }
        FixChecksums(changed);
        cairo_surface_t* ours = DuiLib::ReadCommonPng(changed);
        if (!ours) {
            continue;
        }
        ++accepted;
        const auto path = dir.Path() / "changed.png";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(changed.data()), static_cast<long>(changed.size()));
        SCOPED_TRACE(round);
        ExpectAsCairoReadsIt(path, ours);
    }
    EXPECT_GT(accepted, 0);  // some changes only alter pixels, and those pictures still read
}

// The skin's own art, the double-size pictures included, as the windows show it.
TEST(PngReaderTest, EveryPictureOfTheSkinReadsAsCairoReadsIt) {
    int pictures = 0;
    for (const auto& entry : std::filesystem::directory_iterator(ts::SourceDir() / "skin_anima")) {
        if (entry.path().extension() == ".png") {
            ExpectReadAsCairoReadsIt(entry.path());
            ++pictures;
        }
    }
    EXPECT_GT(pictures, 10);
}

// Cairo draws nothing taller or wider than 32767 pixels: such a file is refused up front.
TEST(PngReaderTest, APictureAsLargeAsASurfaceMayBeIsReadAndOnePastIsNot) {
    ts::TempDir dir;
    const PngKind gray{"gray8", PNG_COLOR_TYPE_GRAY, 8};
    WritePng(dir.Path() / "tall.png", gray, 1, 32767);
    ExpectReadAsCairoReadsIt(dir.Path() / "tall.png");
    WritePng(dir.Path() / "wide.png", gray, 32767, 1);
    ExpectReadAsCairoReadsIt(dir.Path() / "wide.png");
    WritePng(dir.Path() / "taller.png", gray, 1, 32768);
    EXPECT_EQ(ReadPngFile((dir.Path() / "taller.png").string()), nullptr);
    WritePng(dir.Path() / "wider.png", gray, 32768, 1);
    EXPECT_EQ(ReadPngFile((dir.Path() / "wider.png").string()), nullptr);
}

void WriteBytes(const std::filesystem::path& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
}

// Damaged files give no picture, whatever part is damaged; none is read past its end.
TEST(PngReaderTest, ADamagedOrHostileFileGivesNoPicture) {
    ts::TempDir dir;
    const auto good = dir.Path() / "good.png";
    WritePng(good, {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8});
    const std::vector<char> bytes = Bytes(good);
    ASSERT_GT(bytes.size(), 60u);
    // The IHDR chunk's fields start at byte 16: width, height, depth, colour type; its
    // checksum (bytes 29 to 32) is made to match, so that the field itself is refused.
    auto withHeaderBytes = [&bytes](std::size_t at, std::vector<unsigned char> values) {
        std::vector<char> changed = bytes;
        for (std::size_t i = 0; i < values.size(); ++i) {
            changed[at + i] = static_cast<char>(values[i]);
        }
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(changed.data() + 12), 17);
        for (int i = 0; i < 4; ++i) {
            changed[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
        }
        return changed;
    };
    auto withHeaderByte = [&withHeaderBytes](std::size_t at, unsigned char value) {
        return withHeaderBytes(at, {value});
    };
    // A chunk of that type and content put just after the header, its checksum right.
    auto withChunkAfterHeader = [&bytes](const char* type, const std::string& content) {
        std::vector<char> chunk(4, 0);
        chunk[3] = static_cast<char>(content.size());
        chunk.insert(chunk.end(), type, type + 4);
        chunk.insert(chunk.end(), content.begin(), content.end());
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4),
                                static_cast<uInt>(chunk.size() - 4));
        for (int i = 0; i < 4; ++i) {
            chunk.push_back(static_cast<char>(crc >> (24 - 8 * i)));
        }
        std::vector<char> changed = bytes;
        changed.insert(changed.begin() + 33, chunk.begin(), chunk.end());
        return changed;
    };
    const struct {
        const char* name;
        std::vector<char> content;
    } cases[] = {
        {"empty", {}},
        {"signature only", std::vector<char>(bytes.begin(), bytes.begin() + 8)},
        {"header only", std::vector<char>(bytes.begin(), bytes.begin() + 33)},
        {"cut in the pixels", std::vector<char>(bytes.begin(), bytes.end() - 30)},
        {"last byte missing", std::vector<char>(bytes.begin(), bytes.end() - 1)},
        {"not a png", std::vector<char>(100, 'x')},
        {"damaged header checksum", [&] {
             auto changed = bytes;
             changed[29] ^= 0x40;
             return changed;
         }()},
        {"zero width", withHeaderByte(19, 0)},
        {"higher than a surface can be", withHeaderByte(20, 0x7F)},
        {"bad depth", withHeaderByte(24, 3)},
        {"bad colour type", withHeaderByte(25, 5)},
        // 32767 by 32767 pixels declared, a few hundred bytes to fill them: refused without
        // taking the memory of such a picture.
        {"sides as large as a surface may be", withHeaderBytes(16, {0, 0, 0x7F, 0xFF, 0, 0, 0x7F, 0xFF})},
        {"a chunk a reader must understand, unknown", withChunkAfterHeader("ZZZZ", "x")},
        {"a chunk named with other than letters", withChunkAfterHeader("a1b2", "x")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.Path() / "bad.png";
        WriteBytes(path, c.content);
        cairo_surface_t* surface = ReadPngFile(path.string());
        EXPECT_EQ(surface, nullptr);
        if (surface) {
            cairo_surface_destroy(surface);
        }
        surface = DuiLib::ReadCommonPng(Bytes<unsigned char>(path));
        EXPECT_EQ(surface, nullptr) << "read in one pass";
        if (surface) {
            cairo_surface_destroy(surface);
        }
    }
    EXPECT_EQ(ReadPngFile((dir.Path() / "missing.png").string()), nullptr);
    // A damaged pixel stream ends in a checksum mismatch of its chunk.
    std::vector<char> flipped = bytes;
    flipped[bytes.size() - 20] ^= 0x5A;
    WriteBytes(dir.Path() / "flipped.png", flipped);
    EXPECT_EQ(ReadPngFile((dir.Path() / "flipped.png").string()), nullptr);
}

}  // namespace
