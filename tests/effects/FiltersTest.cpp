/*
 * Checks the raster filters against formulas written out in the test: swirl, Gaussian kernel and
 * blur, zoom blur, saturation, and the ripple field's dent, render and propagate steps.
 * ReferenceBlur and ReferenceRipple redo the fixed-point work one pixel and one byte at a time so
 * results compare bit for bit, and Noise gives repeatable inputs with opaque, all-or-nothing or
 * random alpha. Where the processor has wide steps, those paths are compared byte for byte with
 * the portable ones, and the other tests check visible properties such as symmetry, unchanged
 * uniform areas and untouched row padding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>

#include "EffectTestImages.h"
#include "effects/raster/Filters.h"
#include "effects/raster/RippleField.h"

using namespace Raster;
using effects_test::Card;
using effects_test::PixelAt;

namespace {

std::vector<std::uint8_t> Uniform(int w, int h, std::uint32_t value) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(w) * h * 4);
    // Each pixel gets the four bytes of value as they lie in memory, so PixelAt returns value
    // again.
    for (std::size_t i = 0; i < image.size(); i += 4)
        std::memcpy(&image[i], &value, 4);
    return image;
}

TEST(SwirlWarp, StrengthZeroReproducesTheSourceExceptAnExactCentre) {
    // Odd sizes put the centre at w / 2 and h / 2 rounded down; at 1x1 the only pixel is the
    // centre.
    const std::pair<int, int> sizes[] = {{64, 48}, {37, 23}, {1, 1}, {2, 3}};
    for (auto [w, h] : sizes) {
        const auto src = Card(w, h);
        std::vector<std::uint8_t> dst(src.size(), 0);
        SwirlWarp(PackedView(src.data(), w, h), PackedView(dst.data(), w, h), 0.0f);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (PixelAt(dst, w, x, y) != PixelAt(src, w, x, y)) {
                    ++differing;
                    // Only the centre can stay empty: it has no direction to turn.
                    EXPECT_EQ(x, w / 2);
                    EXPECT_EQ(y, h / 2);
                    EXPECT_EQ(PixelAt(dst, w, x, y), 0u);
                }
        EXPECT_LE(differing, 1) << w << "x" << h;
    }
}

TEST(SwirlWarp, EveryPixelComesFromTheSourceOrStaysCleared) {
    const int w = 50, h = 40;
    const auto src = Card(w, h);
    for (float s : {0.1f, 0.5f, 0.9f, -0.5f, 1.0f, 3.0f}) {
        std::vector<std::uint8_t> dst(src.size(), 0);
        SwirlWarp(PackedView(src.data(), w, h), PackedView(dst.data(), w, h), s);
        int drawn = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = PixelAt(dst, w, x, y);
                // Card pixels have alpha 255, so a zero value can only be a pixel the warp left
                // cleared.
                if (v == 0)
                    continue;
                // For these sizes below 256, byte 0 holds x and byte 1 holds y, so any drawn pixel
                // must decode to a position inside the image.
                ++drawn;
                // The card codes each pixel's own position.
                ASSERT_LT(v & 0xFF, static_cast<unsigned>(w));
                ASSERT_LT((v >> 8) & 0xFF, static_cast<unsigned>(h));
            }
        if (s == 1.0f) {
            EXPECT_EQ(drawn, 0) << "strength 1 has no finite swirl";
        } else if (s == 0.1f) {
            EXPECT_GT(drawn, w * h / 2);
        }
    }
}

TEST(GaussianKernel, IsSymmetricPeakedAndSumsToOne) {
    for (int radius : {0, 1, 3, 9}) {
        const auto kernel = MakeGaussianKernel(2.0f, radius);
        // 2 * radius + 1 taps; the sum may miss 65536 by up to radius + 1 because each tap is
        // rounded on its own.
        ASSERT_EQ(kernel.size(), static_cast<std::size_t>(2 * radius + 1));
        const int sum = std::accumulate(kernel.begin(), kernel.end(), 0);
        EXPECT_NEAR(sum, 65536, radius + 1);
        for (int i = 0; i < radius; ++i) {
            EXPECT_EQ(kernel[static_cast<std::size_t>(i)],
                      kernel[static_cast<std::size_t>(2 * radius - i)]);
            // Weights rise strictly towards the centre tap and mirror around it.
            EXPECT_LT(kernel[static_cast<std::size_t>(i)], kernel[static_cast<std::size_t>(i + 1)]);
        }
    }
    // σ = 2, radius 1: weights e^(−1/8), 1, e^(−1/8) over their sum.
    const auto kernel = MakeGaussianKernel(2.0f, 1);
    const double side = std::exp(-0.125);
    // That gives about 20917 for each side tap and 23702 for the centre, which add up to exactly
    // 65536.
    EXPECT_EQ(kernel[0], static_cast<int>(side / (1 + 2 * side) * 65536 + 0.5));
    EXPECT_EQ(kernel[1], static_cast<int>(1 / (1 + 2 * side) * 65536 + 0.5));
}

TEST(GaussianBlur, KeepsAUniformInteriorAndSpreadsAPointEvenly) {
    const int w = 31, h = 25, radius = 4;
    auto image = Uniform(w, h, 0xFF508CC8u);
    GaussianBlur(PackedView(image.data(), w, h), radius, MakeGaussianKernel(2.0f, radius));
    for (int y = radius; y < h - radius; ++y)
        for (int x = radius; x < w - radius; ++x)
            for (int b = 0; b < 4; ++b) {
                const int was = (0xFF508CC8u >> (8 * b)) & 0xFF;
                // Inside, the whole window lies in the image and the weights sum to about 65536,
                // so each channel stays within 1 of its value.
                ASSERT_NEAR(image[(static_cast<std::size_t>(y) * w + x) * 4 + b], was, 1)
                    << x << "," << y;
            }
    // At the border the cut window loses weight: alpha falls, colour is divided back.
    EXPECT_LT(image[3], 255);

    auto point = Uniform(w, h, 0);
    const std::uint32_t white = 0xFFFFFFFFu;
    std::memcpy(&point[(static_cast<std::size_t>(12) * w + 15) * 4], &white, 4);
    GaussianBlur(PackedView(point.data(), w, h), radius, MakeGaussianKernel(2.0f, radius));
    auto alpha = [&](int x, int y) { return point[(static_cast<std::size_t>(y) * w + x) * 4 + 3]; };
    // A single white pixel at (15, 12) spreads equally at equal distance in each direction and
    // falls off with distance.
    EXPECT_GT(alpha(15, 12), alpha(16, 12));
    EXPECT_EQ(alpha(14, 12), alpha(16, 12));
    EXPECT_EQ(alpha(15, 11), alpha(15, 13));
    EXPECT_EQ(alpha(14, 12), alpha(15, 11));
    EXPECT_EQ(alpha(20, 12), 0);  // beyond the radius
}

// The blur as the fixed-point formula states it, one pixel and one channel at a time.
std::vector<std::uint8_t> ReferenceBlur(std::vector<std::uint8_t> image, int w, int h, int radius,
                                        const std::vector<int>& k) {
    auto at = [&](std::vector<std::uint32_t>& v, int x, int y, int b) -> std::uint32_t& {
        return v[(static_cast<std::size_t>(y) * w + x) * 4 + b];
    };
    // pre holds alpha-premultiplied channels, col the result of the vertical pass.
    std::vector<std::uint32_t> pre(image.size()), col(image.size());
    for (std::size_t i = 0; i < image.size(); i += 4)
        for (int b = 0; b < 4; ++b)
            pre[i + b] = b == 3 ? image[i + 3] : image[i + b] * image[i + 3] / 255u;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < 4; ++b) {
                std::uint64_t sum = 0;
                // Taps falling outside the image are skipped, not clamped, so edge pixels lose
                // weight instead of having it renormalised.
                for (int j = -radius; j <= radius; ++j)
                    if (y + j >= 0 && y + j < h)
                        sum += static_cast<std::uint64_t>(k[static_cast<std::size_t>(j + radius)]) *
                               at(pre, x, y + j, b);
                at(col, x, y, b) =
                    std::min<std::uint32_t>(static_cast<std::uint32_t>(sum >> 16), 255);
            }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t c[4];
            for (int b = 0; b < 4; ++b) {
                std::uint64_t sum = 0;
                for (int j = -radius; j <= radius; ++j)
                    if (x + j >= 0 && x + j < w)
                        sum += static_cast<std::uint64_t>(k[static_cast<std::size_t>(j + radius)]) *
                               at(col, x + j, y, b);
                c[b] = std::min<std::uint32_t>(static_cast<std::uint32_t>(sum >> 16), 255);
            }
            // Alpha 0 and 255 keep the summed colour as it is; between them colour is scaled back,
            // so the 100 at alpha 128 above returns as 100 * 255 / 128 = 199.
            if (c[3] > 0 && c[3] < 255)
                for (int b = 0; b < 3; ++b)
                    c[b] = std::min<std::uint32_t>(c[b] * 255 / c[3], 255);
            for (int b = 0; b < 4; ++b)
                image[(static_cast<std::size_t>(y) * w + x) * 4 + b] =
                    static_cast<std::uint8_t>(c[b]);
        }
    return image;
}

std::vector<std::uint8_t> Noise(int w, int h, unsigned seed, int alphaKind) {
    std::vector<std::uint8_t> image(static_cast<std::size_t>(w) * h * 4);
    // A linear congruential step per byte, keeping the top 8 bits of the state, so each seed gives
    // the same image on every run.
    unsigned state = seed;
    for (std::size_t i = 0; i < image.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        image[i] = static_cast<std::uint8_t>(state >> 24);
        // alphaKind 0 makes every pixel opaque, 1 makes alpha 0 or 255 from the state's top bit,
        // and any other value keeps the random byte.
        if (i % 4 == 3 && alphaKind == 0)
            image[i] = 255;
        else if (i % 4 == 3 && alphaKind == 1)
            image[i] = (state >> 31) ? 255 : 0;
    }
    return image;
}

TEST(GaussianBlur, MatchesTheFixedPointFormulaBitForBit) {
    struct Case {
        int w, h, radius;
        float sigma;
    } const cases[] = {{23, 17, 9, 2.0f}, {40, 3, 4, 2.0f}, {5, 31, 6, 2.0f},
                       {12, 12, 1, 0.6f}, {9, 7, 0, 2.0f},  {2, 2, 9, 2.0f}};
    for (const Case& c : cases)
        for (int alphaKind : {0, 1, 2}) {
            auto image =
                Noise(c.w, c.h, static_cast<unsigned>(c.w * 31 + c.radius + alphaKind), alphaKind);
            const auto kernel = MakeGaussianKernel(c.sigma, c.radius);
            const auto expected = ReferenceBlur(image, c.w, c.h, c.radius, kernel);
            GaussianBlur(PackedView(image.data(), c.w, c.h), c.radius, kernel);
            EXPECT_EQ(image, expected)
                << c.w << "x" << c.h << " radius " << c.radius << " alpha kind " << alphaKind;
        }
}

// Where the processor has wide passes they must give the portable passes' bytes: rows of
// fewer than eight pixels (no wide step), around multiples of eight (the wide steps and the
// rest of the row), images shorter than the window (cut windows only).
TEST(GaussianBlur, TheWidePassesMatchThePortableOnes) {
    if (!GaussianBlurHasWideStep())
        GTEST_SKIP() << "no wide passes on this processor";
    const std::pair<int, int> sizes[] = {{1, 1},   {7, 9},  {8, 8},   {9, 3},
                                         {15, 21}, {16, 5}, {17, 30}, {650, 26}};
    for (auto [w, h] : sizes)
        for (int radius : {0, 1, 4, 10})
            for (int alphaKind : {0, 1, 2}) {
                auto wide =
                    Noise(w, h, static_cast<unsigned>(w * 7 + radius + alphaKind), alphaKind);
                auto portable = wide;
                const auto kernel = MakeGaussianKernel(2.0f, radius);
                GaussianBlur(PackedView(wide.data(), w, h), radius, kernel);
                GaussianBlurPortable(PackedView(portable.data(), w, h), radius, kernel);
                EXPECT_EQ(wide, portable)
                    << w << "x" << h << " radius " << radius << " alpha kind " << alphaKind;
            }
}

TEST(GaussianBlur, AKernelOfTheWrongSizeChangesNothing) {
    auto image = Card(9, 9);
    const auto original = image;
    // A radius of 3 with the five taps made for radius 2, and a negative radius with no kernel,
    // both leave the image as it was.
    GaussianBlur(PackedView(image.data(), 9, 9), 3, MakeGaussianKernel(2.0f, 2));
    GaussianBlur(PackedView(image.data(), 9, 9), -1, {});
    EXPECT_EQ(image, original);
    auto tiny = Card(1, 1);
    // No expectation follows: this case only has to run through on a 1x1 image with a radius of 9.
    GaussianBlur(PackedView(tiny.data(), 1, 1), 9, MakeGaussianKernel(2.0f, 9));
}

TEST(ZoomBlur, NoneOrOneSampleCopiesTheSource) {
    const int w = 21, h = 17;
    auto src = Card(w, h);
    for (int x = 0; x < w; ++x)  // a fully transparent row among opaque ones
        std::memset(&src[(static_cast<std::size_t>(4) * w + x) * 4], 0, 4);
    for (int samples : {-3, 0, 1}) {
        auto dst = src;  // callers start from the final image
        ZoomBlur(PackedView(dst.data(), w, h), PackedView(src.data(), w, h), samples);
        // Sample counts below 2 leave the destination as the caller set it, even on the
        // transparent row.
        EXPECT_EQ(dst, src) << samples << " samples";
    }
}

TEST(ZoomBlur, MatchesTheSampleByPixelFormula) {
    const std::pair<int, int> sizes[] = {{31, 20}, {8, 45}, {3, 3}};
    for (auto [w, h] : sizes)
        for (int samples : {2, 9, 27})
            for (int alphaKind : {0, 1, 2}) {
                const auto src =
                    Noise(w, h, static_cast<unsigned>(w + samples * 7 + alphaKind), alphaKind);
                auto dst = Noise(w, h, 99, 2);
                auto expected = dst;
                for (int i = 0; i < h; ++i)
                    for (int j = 0; j < w; ++j) {
                        std::uint32_t sum[4] = {0, 0, 0, 0};
                        std::uint32_t k = 0;
                        for (int s = 0; s < samples; ++s) {
                            const float scale = 1.0f + 0.02f * static_cast<float>(s);
                            // Sample s sits 2% further from the centre per step; sample 0 is the
                            // pixel itself, so k is at least 1 before the divisions below.
                            const int x =
                                w / 2 +
                                static_cast<int>(std::round(scale * static_cast<float>(j - w / 2)));
                            const int y =
                                h / 2 +
                                static_cast<int>(std::round(scale * static_cast<float>(i - h / 2)));
                            // The first sample outside the image ends the samples: with w = 31 and
                            // j = 30, sample 1 lands on x = 15 + round(15.3) = 30, sample 2 on 15
                            // + round(15.6) = 31, out of range, so k = 2.
                            if (x < 0 || x >= w || y < 0 || y >= h)
                                break;
                            for (int b = 0; b < 4; ++b)
                                sum[b] += src[(static_cast<std::size_t>(y) * w + x) * 4 + b];
                            ++k;
                        }
                        std::uint8_t* px = &expected[(static_cast<std::size_t>(i) * w + j) * 4];
                        // Alpha is the plain mean of the samples; colour is their sum scaled by
                        // 255 / (k * alpha) and capped, and at alpha 0 the colour bytes keep dst's
                        // old values.
                        const std::uint32_t alpha = sum[3] / k;
                        px[3] = static_cast<std::uint8_t>(alpha);
                        if (alpha != 0)
                            for (int b = 0; b < 3; ++b)
                                px[b] = static_cast<std::uint8_t>(
                                    std::min<std::uint32_t>(sum[b] * 255 / (k * alpha), 255));
                    }
                // dst and expected start from the same noise, so any pixel the filter leaves alone
                // must match as well.
                ZoomBlur(PackedView(dst.data(), w, h), PackedView(src.data(), w, h), samples);
                EXPECT_EQ(dst, expected)
                    << w << "x" << h << ", " << samples << " samples, alpha kind " << alphaKind;
            }
}

// Where the processor has a wide step, it must give the portable step's bytes: widths around
// its four-pixel steps and its eight-pixel loads at the row's end, and sample counts whose
// scales grow past what four neighbouring pixels reach within eight (those samples take the
// portable step).
TEST(ZoomBlur, TheWideStepMatchesThePortableOne) {
    if (!ZoomBlurHasWideStep())
        GTEST_SKIP() << "no wide step on this processor";
    const std::pair<int, int> sizes[] = {{1, 1},  {4, 3},   {7, 5},  {8, 8},   {9, 4},
                                         {11, 7}, {12, 13}, {17, 3}, {64, 40}, {650, 24}};
    for (auto [w, h] : sizes)
        for (int samples : {2, 9, 36, 60, 255})
            for (int alphaKind : {0, 2}) {
                const auto src =
                    Noise(w, h, static_cast<unsigned>(w * 13 + samples + alphaKind), alphaKind);
                auto wide = Noise(w, h, 7, 2);
                auto portable = wide;
                ZoomBlur(PackedView(wide.data(), w, h), PackedView(src.data(), w, h), samples);
                ZoomBlurPortable(PackedView(portable.data(), w, h), PackedView(src.data(), w, h),
                                 samples);
                EXPECT_EQ(wide, portable)
                    << w << "x" << h << ", " << samples << " samples, alpha kind " << alphaKind;
            }
}

TEST(ZoomBlur, AveragesSamplesTowardsTheCentreAndKeepsUniformAreas) {
    const int w = 40, h = 30;
    const auto flat = Uniform(w, h, 0xFF204060u);
    auto dst = flat;
    ZoomBlur(PackedView(dst.data(), w, h), PackedView(flat.data(), w, h), 27);
    // Every sample of a uniform image is the same, so the mean gives back the image unchanged.
    EXPECT_EQ(dst, flat);

    // A vertical stripe at the right edge is smeared inwards only along its row's rays.
    auto stripes = Uniform(w, h, 0xFF000000u);
    for (int y = 0; y < h; ++y)
        std::memset(&stripes[(static_cast<std::size_t>(y) * w + 35) * 4], 0xFF, 4);
    dst = stripes;
    ZoomBlur(PackedView(dst.data(), w, h), PackedView(stripes.data(), w, h), 10);
    auto blue = [&](int x, int y) { return dst[(static_cast<std::size_t>(y) * w + x) * 4]; };
    EXPECT_GT(blue(34, 15), 0);    // pulls from the stripe further out
    EXPECT_LT(blue(35, 15), 255);  // and the stripe from the black beyond it
    // From x = 10 the samples move outwards, away from the centre at 20, and with 10 samples reach
    // only x = 20 + round(1.18 * -10) = 8, never the stripe at 35.
    EXPECT_EQ(blue(10, 15), 0);
}

TEST(AdjustSaturation, GreyStaysAndColoursMoveByTheHslStep) {
    struct Case {
        int amount;
        std::uint8_t b, g, r;
        std::uint8_t eb, eg, er;
    } const cases[] = {
        {-200, 90, 90, 90, 90, 90, 90},  // grey never changes
        {60, 0, 0, 0, 0, 0, 0},
        {60, 255, 255, 255, 255, 255, 255},
        {-200, 40, 120, 200, 102, 120, 137},  // most of the way to grey
        {-5, 40, 120, 200, 41, 120, 198},
        {60, 40, 120, 200, 15, 120, 224},
        {255, 100, 110, 120, 0, 110, 220},  // clamped below 0
        {-200, 10, 250, 251, 103, 156, 156},
    };
    for (const Case& c : cases) {
        // Pixels are laid out as b, g, r, a; the alpha of 77 must come out unchanged in every
        // case.
        std::vector<std::uint8_t> pixel = {c.b, c.g, c.r, 77};
        AdjustSaturation(PackedView(pixel.data(), 1, 1), c.amount);
        EXPECT_EQ(pixel, (std::vector<std::uint8_t>{c.eb, c.eg, c.er, 77}))
            << "amount " << c.amount << " pixel " << int(c.b) << "," << int(c.g) << "," << int(c.r);
    }
}

// The ripple field as the formulas state it: one dent point, one pixel and one byte at a
// time, on linear pixel indices.
struct ReferenceRipple {
    // Two height maps chosen by current: Step renders from maps[current], overwrites it with the
    // next state computed from the other map, then flips current.
    int w, h, shift;
    int current = 0;
    std::vector<long long> maps[2];

    ReferenceRipple(int width, int height, int dampingShift)
        : w(width), h(height), shift(dampingShift) {
        maps[0].assign(static_cast<std::size_t>(w) * h, 0);
        maps[1] = maps[0];
    }
    void Drop(int x, int y, int radius, int depth) {
        const long long r2 = static_cast<long long>(radius) * radius;
        // Only interior points take a dent, so the outer ring of the map stays 0; integer division
        // truncates towards zero, which the negative cases of ADropDentsExactly rely on.
        for (int py = 1; py < h - 1; ++py)
            for (int px = 1; px < w - 1; ++px) {
                const long long d2 = static_cast<long long>(px - x) * (px - x) +
                                     static_cast<long long>(py - y) * (py - y);
                if (d2 < r2)
                    maps[current][static_cast<std::size_t>(py) * w + px] += depth * (r2 - d2) / r2;
            }
    }
    void Step(const std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst) {
        std::vector<long long>& c = maps[current];
        const std::vector<long long>& o = maps[current ^ 1];
        const long long total = static_cast<long long>(w) * h;
        // The render covers every linear index whose lower neighbour exists, so the last row is
        // never written; p + 1 at a row's end reads the next row's first value.
        for (long long p = 0; p + w < total; ++p) {
            const long long dx = c[p] - c[p + 1];
            const long long dy = c[p] - c[p + w];
            // Slopes shifted right by 3 give the source pixel's offset, added to the linear index,
            // so a large horizontal offset can run into the neighbouring row; sources at or before
            // index 0, or past the end, are skipped and leave the destination pixel as it was.
            const long long q = p + (dy >> 3) * w + (dx >> 3);
            if (q <= 0 || q >= total)
                continue;
            const int lift = static_cast<int>((-dx) & 0xFF);
            // The low byte of the slope sets the change: dx = -3 lifts every byte by 3 and takes
            // the pixel one column to the left, dx = 10 darkens by 10, and dx = 300 darkens by
            // only 300 & 0xFF = 44.
            const int drop = static_cast<int>(dx & 0xFF);
            for (int b = 0; b < 4; ++b) {
                const int in = src[q * 4 + b];
                dst[p * 4 + b] = static_cast<std::uint8_t>(dx < 0 ? std::min(in + lift, 255)
                                                                  : std::max(in - drop, 0));
            }
        }
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1; x < w - 1; ++x) {
                const long long p = static_cast<long long>(y) * w + x;
                long long around = 0;
                for (int j = -1; j <= 1; ++j)
                    for (int i = -1; i <= 1; ++i)
                        if (i != 0 || j != 0)
                            around += o[p + j * w + i];
                // Each interior point becomes a quarter of its eight neighbours in the other map
                // minus its own old value, then loses n >> shift: with n = 640 and shift 6 it
                // keeps 630.
                const long long n = (around >> 2) - c[p];
                c[p] = n - (n >> shift);
            }
        current ^= 1;
    }
};

TEST(RippleField, StepsFollowTheRenderAndPropagateFormulasExactly) {
    struct Case {
        int w, h, shift;
        int x, y, radius, depth;
    } const cases[] = {
        {61, 43, 6, 30, 21, 21, 800},   // the wave effect's ring, odd sizes
        {40, 30, 6, 12, 20, 9, -900},   // off centre, downwards
        {23, 17, 1, 11, 8, 30, 20000},  // steep: samples land beyond the row and the image
        {30, 20, 6, 15, 10, 8, 40000},  // deeper than 16 bits from the drop on
        {30, 20, 6, 15, 10, 8, 17500},  // fits 16 bits until the second step doubles it
        {9, 64, 3, 4, 40, 6, 5000},     // narrow: a sample's column runs past the width
        {3, 3, 6, 1, 1, 2, 800},        // one interior pixel
        {2, 9, 6, 1, 4, 3, 800},        // no interior: only the render
        {1, 1, 6, 0, 0, 1, 800},        // nothing to render
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " depth " +
                     std::to_string(c.depth));
        // The destination starts from other pixels, so pixels the render leaves alone show.
        const auto src = Noise(c.w, c.h, static_cast<unsigned>(c.w * 7 + c.h), 2);
        auto dst = Noise(c.w, c.h, 5, 2);
        auto expected = dst;
        RippleField field(c.w, c.h, c.shift);
        ReferenceRipple reference(c.w, c.h, c.shift);
        field.Drop(c.x, c.y, c.radius, c.depth);
        reference.Drop(c.x, c.y, c.radius, c.depth);
        // The rendered bytes and the whole map are compared after each of 40 steps, so a
        // difference is caught at the step where it first appears.
        for (int step = 0; step < 40; ++step) {
            field.Step(PackedView(src.data(), c.w, c.h), PackedView(dst.data(), c.w, c.h));
            reference.Step(src, expected);
            ASSERT_EQ(dst, expected) << "step " << step;
            // After the flip, maps[current] is the map Step read as the other one, and it is this
            // map that field.At is compared with.
            const auto& map = reference.maps[reference.current];
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    ASSERT_EQ(field.At(x, y), map[static_cast<std::size_t>(y) * c.w + x])
                        << "step " << step << " at " << x << "," << y;
        }
    }
}

TEST(RippleField, RendersThroughViewsWithPaddedRows) {
    const int w = 37, h = 29, pad = 3;
    // Each row carries 3 unused pixels, 160 bytes in all, filled with 0xEE that the render must
    // not touch.
    const int stride = (w + pad) * 4;
    const auto src = Noise(w, h, 11, 0);
    std::vector<std::uint8_t> paddedSrc(static_cast<std::size_t>(stride) * h, 0xEE);
    // paddedDst starts as a copy, so its padding holds 0xEE as well before the packed noise is
    // copied into its rows.
    std::vector<std::uint8_t> paddedDst = paddedSrc;
    for (int y = 0; y < h; ++y)
        std::memcpy(&paddedSrc[static_cast<std::size_t>(y) * stride],
                    &src[static_cast<std::size_t>(y) * w * 4], static_cast<std::size_t>(w) * 4);
    auto packedDst = Noise(w, h, 3, 0);
    for (int y = 0; y < h; ++y)
        std::memcpy(&paddedDst[static_cast<std::size_t>(y) * stride],
                    &packedDst[static_cast<std::size_t>(y) * w * 4],
                    static_cast<std::size_t>(w) * 4);
    RippleField packed(w, h), padded(w, h);
    packed.Drop(18, 14, 12, 3000);
    padded.Drop(18, 14, 12, 3000);
    for (int step = 0; step < 8; ++step) {
        packed.Step(PackedView(src.data(), w, h), PackedView(packedDst.data(), w, h));
        // Both fields take the same drop and the same steps, so the only difference is the row
        // stride of the views.
        padded.Step(ConstPixelView(paddedSrc.data(), w, h, stride),
                    PixelView{paddedDst.data(), w, h, stride});
    }
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = &paddedDst[static_cast<std::size_t>(y) * stride];
        EXPECT_TRUE(std::equal(row, row + w * 4, &packedDst[static_cast<std::size_t>(y) * w * 4]))
            << "row " << y;
        EXPECT_TRUE(
            std::all_of(row + w * 4, row + stride, [](std::uint8_t b) { return b == 0xEE; }))
            << "padding of row " << y;
    }
}

TEST(RippleField, AStillSurfaceRendersTheSourceUnchanged) {
    const int w = 16, h = 12;
    const auto src = Card(w, h);
    // dst starts cleared, so a pixel the render skips reads 0.
    std::vector<std::uint8_t> dst(src.size(), 0);
    RippleField field(w, h);
    field.Step(PackedView(src.data(), w, h), PackedView(dst.data(), w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixel 0 and the last row are never rendered.
            const bool rendered = (x > 0 || y > 0) && y < h - 1;
            // With a flat map every slope is 0, so each rendered pixel copies itself; pixel 0 is
            // skipped because its source index is 0.
            ASSERT_EQ(PixelAt(dst, w, x, y), rendered ? PixelAt(src, w, x, y) : 0u)
                << x << "," << y;
        }
}

// The dent is depth x (r2 - d2) / r2, truncated: exact where that is a whole number.
TEST(RippleField, ADropDentsExactly) {
    struct Case {
        int x, y, radius, depth;  // the drop
        int px, py;               // the point looked at
        int expected;
    };
    const Case cases[] = {
        {2, 3, 5, 300, 4, 1, 204},     // 300 x 17 / 25
        {2, 3, 5, 300, 2, 3, 300},     // the centre
        {2, 3, 5, 300, 3, 3, 288},     // 300 x 24 / 25
        {5, 5, 10, -100, 8, 5, -91},   // 100 x 91 / 100, downwards
        {5, 5, 10, 1000, 5, 11, 640},  // 1000 x 64 / 100
        {4, 4, 3, 7, 5, 4, 6},         // 7 x 8 / 9 = 6.2
        {4, 4, 3, -7, 5, 4, -6},       // truncated towards zero
        {6, 6, 5, 50, 9, 2, 0},        // d2 = 25 = r2: outside
        {6, 6, 5, 250, 9, 3, 70},      // 250 x 7 / 25
    };
    for (const Case& c : cases) {
        // A fresh 16x16 field per case, so each dent starts from zeros.
        RippleField field(16, 16);
        field.Drop(c.x, c.y, c.radius, c.depth);
        EXPECT_EQ(field.At(c.px, c.py), c.expected)
            << "Drop(" << c.x << "," << c.y << "," << c.radius << "," << c.depth << ") at (" << c.px
            << "," << c.py << ")";
    }
}

TEST(RippleField, ADropSpreadsAndDiesDownInsideTheField) {
    const int w = 60, h = 40;
    const auto src = Card(w, h);
    std::vector<std::uint8_t> dst(src.size(), 0);
    RippleField field(w, h);
    field.Drop(30, 20, 15, 800);
    EXPECT_EQ(field.At(30, 20), 800);
    // (45, 20) is exactly 15 from the centre, d2 = 225 = r2, so it lies outside.
    EXPECT_EQ(field.At(45, 20), 0);  // the rim is outside the dent
    EXPECT_EQ(field.At(0, 0), 0);
    auto peak = [&] {
        int most = 0;
        for (int i = 0; i < w * h; ++i)
            most = std::max(most, std::abs(field.At(i % w, i / w)));
        return most;
    };
    for (int i = 0; i < 10; ++i)
        field.Step(PackedView(src.data(), w, h), PackedView(dst.data(), w, h));
    // (50, 20) is 20 from the centre, beyond the drop's radius of 15, so any value there came from
    // propagation.
    EXPECT_NE(field.At(50, 20), 0);  // the wave has travelled out
    EXPECT_NE(dst, src);             // and bends the picture
    for (int i = 0; i < 300; ++i)
        field.Step(PackedView(src.data(), w, h), PackedView(dst.data(), w, h));
    // After 310 steps the damping has brought the largest absolute height below half the drop's
    // depth.
    EXPECT_LT(peak(), 800 / 2);
    // Drops too big for the field, at random places, or at its very edge.
    field.Drop(-1, -1, 5, 500);
    field.Drop(0, 0, 100, 500);
    // These drops and the 2x2 field carry no expectations; they only have to run, with the drop
    // centre or radius beyond the field and with source and destination sharing one buffer.
    RippleField tiny(2, 2);
    tiny.Drop(-1, -1, 3, 800);
    std::vector<std::uint8_t> small(16, 0);
    tiny.Step(PackedView(small.data(), 2, 2), PackedView(small.data(), 2, 2));
}

}  // namespace
