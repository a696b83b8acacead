/*
 * Tests the raster helpers that copy, fill, clear and scale alpha over rectangles and lines of
 * 4-byte pixels, each against a per-pixel expectation. CopyModel is the reference for CopyPixels:
 * it clips the destination rectangle to the 13 × 9 image, offsets source coordinates by (sx − x0,
 * sy − y0) and skips any that fall outside. The cases push rectangles and offsets past every edge,
 * overlap source and destination in one buffer, and write through a sub-image with a wider stride.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "EffectTestImages.h"
#include "effects/raster/PixelOps.h"

using namespace Raster;
using effects_test::Card;
using effects_test::PixelAt;

namespace {

constexpr int kW = 13;
constexpr int kH = 9;

// What CopyPixels must do, pixel by pixel: every destination pixel of the rectangle
// whose source exists takes it; everything else stays.
std::vector<std::uint8_t> CopyModel(std::vector<std::uint8_t> dst,
                                    const std::vector<std::uint8_t>& src, int x0, int y0, int x1,
                                    int y1, int sx, int sy) {
    const auto original = dst;
    // The rectangle is clipped to the image first, and one whose right or bottom is not past its
    // left or top gives an empty loop.
    for (int y = std::max(y0, 0); y < std::min(y1, kH); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, kW); ++x) {
            // The source follows the destination: case {2, 3, 7, 8, 4, 1} fills destination (2, 3)
            // from source (4, 1).
            const int fx = sx + x - x0, fy = sy + y - y0;
            // Pixels with no source keep their prior value rather than being cleared.
            if (fx < 0 || fx >= kW || fy < 0 || fy >= kH)
                continue;
            std::memcpy(&dst[(static_cast<std::size_t>(y) * kW + x) * 4],
                        &src[(static_cast<std::size_t>(fy) * kW + fx) * 4], 4);
        }
    return dst;
}

struct CopyCase {
    int x0, y0, x1, y1, sx, sy;
};

// In the last case fx = x + 50 and fy = y + 50, which is past the 13 × 9 source for every clipped
// pixel, so nothing is copied.
const CopyCase kCopyCases[] = {
    {0, 0, kW, kH, 0, 0},    // whole image
    {2, 3, 7, 8, 4, 1},      // inside
    {-5, -2, 4, 3, 0, 0},    // starts left of and above the image
    {10, 6, 40, 30, 0, 0},   // runs past the right and bottom
    {0, 0, kW, kH, -3, -4},  // source offset negative
    {0, 0, kW, kH, 9, 7},    // source runs out
    {5, 5, 3, 8, 0, 0},      // empty (right before left)
    {0, 0, kW, kH, kW, 0},   // no source left
    {-100, -100, 100, 100, -50, -50},
};

TEST(CopyPixels, CopiesExactlyTheRectangleThatExistsOnBothSides) {
    const auto src = Card(kW, kH);
    for (const CopyCase& c : kCopyCases) {
        // Prefilling with 0xEE makes any pixel written outside the model's rectangle show up as a
        // mismatch.
        std::vector<std::uint8_t> dst(src.size(), 0xEE);
        CopyPixels(PackedView(dst.data(), kW, kH), c.x0, c.y0, c.x1, c.y1,
                   PackedView(src.data(), kW, kH), c.sx, c.sy);
        const auto expected = CopyModel(std::vector<std::uint8_t>(src.size(), 0xEE), src, c.x0,
                                        c.y0, c.x1, c.y1, c.sx, c.sy);
        EXPECT_EQ(dst, expected) << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1 << " <- "
                                 << c.sx << "," << c.sy;
    }
}

TEST(CopyPixels, IsOverlapSafeWithinOneImage) {
    const CopyCase shifts[] = {
        {0, 1, kW, kH, 0, 0},     {0, 0, kW, kH - 1, 0, 1}, {1, 0, kW, kH, 0, 0},
        {0, 0, kW - 1, kH, 1, 0}, {2, 2, kW, kH, 0, 0},     {0, 0, kW - 3, kH - 2, 3, 2},
    };
    for (const CopyCase& c : shifts) {
        auto image = Card(kW, kH);
        // The expectation is computed from an untouched copy before the call. So CopyPixels must
        // give the result of reading every source pixel before writing, whichever way the regions
        // overlap.
        const auto expected = CopyModel(image, image, c.x0, c.y0, c.x1, c.y1, c.sx, c.sy);
        const auto view = PackedView(image.data(), kW, kH);
        CopyPixels(view, c.x0, c.y0, c.x1, c.y1, view, c.sx, c.sy);
        EXPECT_EQ(image, expected) << c.x0 << "," << c.y0 << " <- " << c.sx << "," << c.sy;
    }
}

TEST(CopyPixels, RespectsStridesOfSubImages) {
    // A 4 × 3 window into a larger image, written through its stride only.
    std::vector<std::uint8_t> big(20 * 10 * 4, 0);
    // The window's origin is pixel (5, 2) of the 20-wide image, with a row stride of 80 bytes.
    PixelView window{big.data() + (2 * 20 + 5) * 4, 4, 3, 20 * 4};
    const auto src = Card(kW, kH);
    // The rectangle clips to the window's 4 × 3 area. Since x0 = y0 = −1, window pixel (0, 0)
    // reads source (1, 1), which is why the expectation adds 1 to each coordinate.
    CopyPixels(window, -1, -1, 10, 10, PackedView(src.data(), kW, kH), 0, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool inside = x >= 5 && x < 9 && y >= 2 && y < 5;
            const std::uint32_t expected = inside ? PixelAt(src, kW, x - 5 + 1, y - 2 + 1) : 0;
            ASSERT_EQ(PixelAt(big, 20, x, y), expected) << x << "," << y;
        }
}

TEST(FillPixels, FillsTheClippedRectangleOnly) {
    std::vector<std::uint8_t> image(kW * kH * 4, 0);
    // The rectangle (−3, 7)–(4, 50) clips to columns 0–3 and rows 7–8.
    FillPixels(PackedView(image.data(), kW, kH), -3, 7, 4, 50, 0xFF102030u);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            ASSERT_EQ(PixelAt(image, kW, x, y), (x < 4 && y >= 7) ? 0xFF102030u : 0u)
                << x << "," << y;
}

TEST(RowsAndColumns, CopyAndClearEveryNthLineUpToTheEdge) {
    const auto src = Card(kW, kH);
    // Each case lists the lines expected after taking count lines from first at the given spacing,
    // stopping at the image edge.
    struct Case {
        bool rows;
        int spacing, count, first;
        std::vector<int> lines;
    } const cases[] = {
        {true, 3, 10, 1, {1, 4, 7}},  // stops at the first row past the image
        {true, 4, 2, 0, {0, 4}},     {true, 2, 5, 20, {}}, {false, 5, 10, 2, {2, 7, 12}},
        {false, 1, 3, 11, {11, 12}}, {false, 6, 0, 0, {}},
    };
    // In case {false, 1, 3, 11} only columns 11 and 12 are chosen, because column 13 lies past the
    // 13-wide image. A first line past the edge, or a count of 0, touches nothing.
    for (const Case& c : cases) {
        // Copying into zeros and clearing a copy of the card lets one loop check both calls: a
        // chosen line holds the source in one buffer and 0 in the other.
        std::vector<std::uint8_t> copied(src.size(), 0);
        auto cleared = src;
        const auto copyView = PackedView(copied.data(), kW, kH);
        const auto clearView = PackedView(cleared.data(), kW, kH);
        if (c.rows) {
            CopyRows(copyView, PackedView(src.data(), kW, kH), c.spacing, c.count, c.first);
            ClearRows(clearView, c.spacing, c.count, c.first, 0);
        } else {
            CopyColumns(copyView, PackedView(src.data(), kW, kH), c.spacing, c.count, c.first);
            ClearColumns(clearView, c.spacing, c.count, c.first, 0);
        }
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const int line = c.rows ? y : x;
                const bool chosen =
                    std::find(c.lines.begin(), c.lines.end(), line) != c.lines.end();
                ASSERT_EQ(PixelAt(copied, kW, x, y), chosen ? PixelAt(src, kW, x, y) : 0u)
                    << (c.rows ? "row " : "column ") << line;
                ASSERT_EQ(PixelAt(cleared, kW, x, y), chosen ? 0u : PixelAt(src, kW, x, y))
                    << (c.rows ? "row " : "column ") << line;
            }
    }
}

TEST(ScaleAlpha, ScalesOnlyTheAlphaByte) {
    struct Case {
        float factor;
        std::uint8_t alpha, expected;
    } const cases[] = {
        {1.0f, 255, 255}, {1.0f, 77, 77},   {0.5f, 255, 127}, {0.5f, 1, 0},     {0.0f, 255, 0},
        {0.1f, 200, 19},  {2.0f, 200, 255}, {-1.0f, 200, 0},  {0.75f, 100, 75},
    };
    // Results are clamped to 0–255 (2.0 × 200 gives 255 and −1.0 × 200 gives 0) and fractions are
    // dropped (0.5 × 255 gives 127). The colour bytes never change.
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = {10, 20, 30, c.alpha, 40, 50, 60, c.alpha};
        ScaleAlpha(PackedView(image.data(), 2, 1), c.factor);
        EXPECT_EQ(image,
                  (std::vector<std::uint8_t>{10, 20, 30, c.expected, 40, 50, 60, c.expected}))
            << "factor " << c.factor << " alpha " << int(c.alpha);
    }
}

TEST(ScaleAlpha, TheRectangleVariantLeavesTheRestAlone) {
    auto image = Card(kW, kH);
    // The rectangle (10, −2)–(20, 3) clips to columns 10–12 and rows 0–2.
    ScaleAlphaRect(PackedView(image.data(), kW, kH), 10, -2, 20, 3, 0.5f);
    const auto original = Card(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const std::uint32_t was = PixelAt(original, kW, x, y);
            const std::uint32_t expected =
                (x >= 10 && y < 3) ? ((was & 0x00FFFFFFu) | (127u << 24)) : was;
            ASSERT_EQ(PixelAt(image, kW, x, y), expected) << x << "," << y;
        }
}

}  // namespace
