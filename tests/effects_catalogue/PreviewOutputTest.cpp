// The preview tool's animation writer: a valid APNG whose first frame any PNG reader shows.

#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ApngWriter.h"
#include "support/TestSupport.h"

namespace {

// Reads a big-endian 32-bit value, as PNG stores lengths, CRCs and chunk fields. For example, the
// bytes 00 00 00 03 give 3.
std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

// The four-letter chunk type and its data, without the length and CRC fields.
struct Chunk {
    std::string type;
    std::vector<std::uint8_t> body;
};

// Every chunk after the signature; fails the test on a bad CRC or a truncated chunk.
std::vector<Chunk> ReadChunks(const std::vector<std::uint8_t>& file) {
    std::vector<Chunk> chunks;
    // Starts past the 8-byte PNG signature. Each chunk takes 4 length bytes, 4 type bytes, its
    // data and a 4-byte CRC, so it occupies 12 + length bytes.
    for (std::size_t at = 8; at < file.size();) {
        EXPECT_LE(at + 12, file.size());
        // The EXPECT records the failure, and the break stops reading, so a truncated file is
        // never read past its end.
        if (at + 12 > file.size())
            break;
        const std::uint32_t length = Be32(&file[at]);
        EXPECT_LE(at + 12 + length, file.size());
        if (at + 12 + length > file.size())
            break;
        // The CRC covers the type and data but not the length field. It is computed with zlib's
        // crc32 from a seed of 0.
        const std::uint32_t crc = std::uint32_t(crc32(0, &file[at + 4], 4 + length));
        EXPECT_EQ(crc, Be32(&file[at + 8 + length]));
        chunks.push_back(
            {std::string(reinterpret_cast<const char*>(&file[at + 4]), 4),
             std::vector<std::uint8_t>(file.begin() + std::ptrdiff_t(at + 8),
                                       file.begin() + std::ptrdiff_t(at + 8 + length))});
        at += 12 + length;
    }
    return chunks;
}

TEST(ApngWriter, WritesNumberedFramesThatAPngReaderOpens) {
    constexpr int W = 7, H = 5;
    std::vector<std::uint32_t> red(W * H, 0xffff0000u), blue(W * H, 0xff0000ffu);
    CApngWriter writer(W, H);
    writer.AddFrame(red.data(), 50);
    writer.AddFrame(blue.data(), 50);
    writer.AddFrame(red.data(), 1000);
    testing_support::TempDir dir;
    const std::string path = (dir.Path() / "three.apng").string();
    ASSERT_TRUE(writer.Save(path));

    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    const auto chunks = ReadChunks(file);
    std::vector<std::string> types;
    for (const Chunk& c : chunks)
        types.push_back(c.type);
    // The first frame goes in IDAT, so a plain PNG reader shows it. The later frames go in fdAT.
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "acTL", "fcTL", "IDAT", "fcTL", "fdAT",
                                               "fcTL", "fdAT", "IEND"}));
    ASSERT_EQ(chunks.size(), 9u);
    EXPECT_EQ(Be32(chunks[1].body.data()), 3u);  // frames
    // fcTL and fdAT share one sequence 0, 1, 2, ...
    const std::size_t sequenced[] = {2, 4, 5, 6, 7};
    const std::uint32_t expected[] = {0, 1, 2, 3, 4};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Be32(chunks[sequenced[i]].body.data()), expected[i]);
    // The first fcTL holds the frame width and height after its sequence number, at offsets 4 and
    // 8.
    EXPECT_EQ(Be32(chunks[2].body.data() + 4), std::uint32_t(W));
    EXPECT_EQ(Be32(chunks[2].body.data() + 8), std::uint32_t(H));

    cairo_surface_t* first = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(first), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(first), W);
    EXPECT_EQ(cairo_image_surface_get_height(first), H);
    std::uint32_t pixel = 0;
    std::memcpy(&pixel, cairo_image_surface_get_data(first), 4);
    // Cairo stores each pixel as a native-endian 32-bit ARGB value. The low 24 bits 0xff0000 mean
    // red, so the first added frame is the one a PNG reader sees.
    EXPECT_EQ(pixel & 0xffffff, 0xff0000u);
    cairo_surface_destroy(first);
}

TEST(ApngWriter, RefusesToSaveWithoutFrames) {
    testing_support::TempDir dir;
    // Save must fail when AddFrame was never called.
    EXPECT_FALSE(CApngWriter(4, 4).Save((dir.Path() / "none.apng").string()));
}

}  // namespace
