/*
 * Drives each slide transition through EffectRun and compares every frame it renders with the test
 * image shifted by a displacement that the helpers here compute independently. SlideOffset and
 * Offset give the whole-step positions of the plain slides, and BandFrame builds the band slides
 * band by band. The inertia slides add fixed settle displacements after a plain glide, and the
 * damped slides reuse per-frame offsets measured on id 69. Shows end on the image and hides end
 * blank.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>

#include "EffectTestImages.h"
#include "effects/slide/BandSlideEffect.h"
#include "effects/slide/CreateSlideEffect.h"
#include "effects/slide/DampSlideEffect.h"
#include "effects/slide/InertiaSlideEffect.h"
#include "effects/slide/SlideEffect.h"

using effects_test::Card;
using effects_test::Displaced;
using effects_test::EffectRun;
using effects_test::IsBlank;

namespace {

// CreateSlideEffect gives nullptr for ids it does not know, and the unique_ptr takes ownership of
// whatever it returns.
std::unique_ptr<IEffect> Make(unsigned id) {
    return std::unique_ptr<IEffect>(CreateSlideEffect(id));
}

// Where the whole image sits in frame k of a plain slide (ids 7–10, and 21–24 while
// gliding): show slides it in from the edge the motion starts at, hide slides it out.
void SlideOffset(unsigned variant, bool show, int w, int h, int o, int& dx, int& dy) {
    // variant is id − 7 or id − 21: variants 0 and 1 move along the width, 2 and 3 along the
    // height. in is the distance still to travel, floored at 0 so that an overshooting last offset
    // lands the image exactly in place.
    dx = dy = 0;
    const int l = variant < 2 ? w : h;
    const int in = std::max(l - o, 0);
    // Variant 0 shows from the right and hides to the left, and variant 1 does the reverse.
    // Variant 2 shows from above and hides downward, and variant 3 does the reverse.
    switch (variant) {
        case 0:
            dx = show ? in : -o;
            break;
        case 1:
            dx = show ? -in : o;
            break;
        case 2:
            dy = show ? -in : o;
            break;
        default:
            dy = show ? in : -o;
            break;
    }
}

// (k − 1) × step, except that the last frame always covers the whole length: with a
// remainder larger than the step (57 = 10 × 5 + 7) eleven steps fall short of it.
int Offset(int k, int frames, int step, int length) {
    // For example, an image 405 wide at step 40 needs 12 frames: frame 11 is at 400 and frame 12
    // at max(440, 405) = 440, which SlideOffset floors to nothing left to travel.
    const int o = (k - 1) * step;
    return k == frames ? std::max(o, length) : o;
}

TEST(CreateSlideEffect, KnowsTheSlideIdsOnly) {
    // All 18 slide ids must be recognised, and every other id below 100 must give nullptr.
    for (unsigned id = 0; id < 100; ++id) {
        auto effect = Make(id);
        const bool slide =
            (id >= 7 && id <= 12) || (id >= 21 && id <= 24) || (id >= 66 && id <= 73);
        EXPECT_EQ(effect != nullptr, slide) << id;
    }
    EXPECT_NE(dynamic_cast<CBandSlideEffect*>(Make(11).get()), nullptr);
    EXPECT_NE(dynamic_cast<CInertiaSlideEffect*>(Make(24).get()), nullptr);
    for (unsigned id = 66; id <= 73; ++id)
        EXPECT_NE(dynamic_cast<CDampSlideEffect*>(Make(id).get()), nullptr) << id;
}

struct SlideCase {
    unsigned id;
    int width, height;
    int frames, step;
};

TEST(SlideEffect, EveryFrameIsTheImageMovedByWholeSteps) {
    // A length that divides by the step (400 / 40) gives 11 frames with offsets 0 to 400. A
    // remainder adds a 12th frame that jumps to the full length, as in {9, 3, 19, 12, 1}, where
    // frame 11 is at 10 and frame 12 at 19.
    const SlideCase cases[] = {
        {7, 400, 6, 11, 40}, {8, 400, 6, 11, 40},  {9, 5, 400, 11, 40}, {10, 5, 400, 11, 40},
        {7, 405, 6, 12, 40}, {10, 3, 405, 12, 40}, {8, 57, 4, 12, 5},   {9, 3, 19, 12, 1},
    };
    for (const SlideCase& c : cases)
        for (bool show : {true, false}) {
            EffectRun run(Make(c.id), c.id, c.width, c.height, show);
            SCOPED_TRACE(::testing::Message() << "id " << c.id << " " << c.width << "x" << c.height
                                              << (show ? " show" : " hide"));
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.frameCount, c.frames);
            ASSERT_EQ(static_cast<int>(run.frames.size()), c.frames);
            for (int k = 1; k <= c.frames; ++k) {
                int dx, dy;
                SlideOffset(c.id - 7, show, c.width, c.height,
                            Offset(k, c.frames, c.step, c.id < 9 ? c.width : c.height), dx, dy);
                ASSERT_EQ(run.frames[static_cast<std::size_t>(k - 1)],
                          Displaced(run.image, c.width, c.height, dx, dy))
                    << "frame " << k;
            }
            // Frame 1 has offset 0, so a show draws the image a whole length away (blank) and a
            // hide draws it in place.
            EXPECT_EQ(show ? IsBlank(run.frames.front()) : run.frames.front() == run.image, true);
            EXPECT_EQ(show ? run.frames.back() == run.image : IsBlank(run.frames.back()), true);
        }
}

// Band i covers rows (id 11) or columns (id 12) [i × size, i × size + size), the last one
// reaching the image's end; even and odd bands move in from opposite sides.
std::vector<std::uint8_t> BandFrame(const std::vector<std::uint8_t>& image, unsigned id, bool show,
                                    int w, int h, int size, int count, int o) {
    std::vector<std::uint8_t> out(image.size(), 0);
    const int length = id == 11 ? w : h;
    // Each band copies its rows or columns from the whole image displaced by that band's own
    // shift, so a band shows only pixels that land inside its strip. Everything else stays 0.
    for (int i = 0; i < count; ++i) {
        int dx = 0, dy = 0;
        const bool even = i % 2 == 0;
        const int in = std::max(length - o, 0);
        if (show)
            (id == 11 ? dx : dy) = even ? -in : in;
        else
            (id == 11 ? dx : dy) = even ? o : -o;
        if (id == 12)
            dy = -dy;  // column bands: even ones rise from the bottom
        const auto moved = Displaced(image, w, h, dx, dy);
        const int a0 = i * size;
        // With 95 rows, band size 9 and 11 bands, the last band spans rows 90–94, which is five
        // rows.
        const int a1 = i == count - 1 ? (id == 11 ? h : w) : a0 + size;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int a = id == 11 ? y : x;
                if (a >= a0 && a < a1)
                    std::memcpy(&out[(static_cast<std::size_t>(y) * w + x) * 4],
                                &moved[(static_cast<std::size_t>(y) * w + x) * 4], 4);
            }
    }
    return out;
}

TEST(BandSlideEffect, RowBandsAt95RowsAreNineHighWithAFiveRowLastBand) {
    // Prepare is called directly to read the band geometry without rendering any frames.
    auto effect = std::make_unique<CBandSlideEffect>();
    auto* band = effect.get();
    TransitionItem item;
    auto image = Card(400, 95);
    item.width = 400;
    item.height = 95;
    item.effectId = 11;
    item.pixels = image.data();
    band->Prepare(item);
    EXPECT_EQ(band->BandSize(), 9);
    EXPECT_EQ(band->BandCount(), 11);
    EXPECT_EQ(band->FrameCount(), 11);
    EXPECT_EQ(band->Step(), 40);
}

TEST(BandSlideEffect, EvenAndOddBandsComeFromOppositeSides) {
    struct Case {
        unsigned id;
        int width, height, size, count, frames, step;
    } const cases[] = {
        {11, 400, 95, 9, 11, 11, 40},
        {12, 95, 400, 9, 11, 11, 40},
        {11, 63, 30, 3, 10, 12, 6},
        {12, 30, 57, 3, 10, 12, 5},
    };
    // The cases {11, 63, 30, …} and {12, 30, 57, …} leave remainders (63 = 10 × 6 + 3 and 57 = 11
    // × 5 + 2), hence 12 frames.
    for (const Case& c : cases)
        for (bool show : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "id " << c.id << " " << c.width << "x" << c.height
                                              << (show ? " show" : " hide"));
            EffectRun run(Make(c.id), c.id, c.width, c.height, show);
            ASSERT_EQ(static_cast<int>(run.frames.size()), c.frames);
            for (int k = 1; k <= c.frames; ++k)
                ASSERT_EQ(run.frames[static_cast<std::size_t>(k - 1)],
                          BandFrame(run.image, c.id, show, c.width, c.height, c.size, c.count,
                                    Offset(k, c.frames, c.step, c.id == 11 ? c.width : c.height)))
                    << "frame " << k;
            EXPECT_EQ(show ? run.frames.back() == run.image : IsBlank(run.frames.back()), true);
        }
}

TEST(InertiaSlideEffect, GlidesInThenSettlesThroughTheReferenceDisplacements) {
    // These are the first 12 truncated samples of the under-damped curve with amplitude 40,
    // damping 0.9 and frequency 2.
    const int settle[] = {40, 28, 14, 3, -4, -8, -9, -7, -5, -2, 0, 1};
    for (unsigned id = 21; id <= 24; ++id) {
        const bool horizontal = id < 23;
        const int w = horizontal ? 400 : 7;
        const int h = horizontal ? 7 : 400;
        SCOPED_TRACE(::testing::Message() << "id " << id);
        EffectRun run(Make(id), id, w, h, true);
        ASSERT_TRUE(run.finished);
        // There are 11 glide frames at step 40 over 400 pixels, then one frame per settle value:
        // 11 + 12 = 23.
        ASSERT_EQ(run.frames.size(), 23u);
        for (int k = 1; k <= 11; ++k) {
            int dx, dy;
            SlideOffset(id - 21, true, w, h, (k - 1) * 40, dx, dy);
            ASSERT_EQ(run.frames[static_cast<std::size_t>(k - 1)],
                      Displaced(run.image, w, h, dx, dy))
                << "frame " << k;
        }
        // Frame 11, at index 10, puts the image exactly in place before the settle frames begin.
        EXPECT_EQ(run.frames[10], run.image);
        // Positive displacements carry the image on in its direction of motion.
        const int sign[] = {-1, 1, 1, -1};
        for (int i = 0; i < 12; ++i) {
            // Ids 21 and 24 travel towards negative x or y, so their sign is −1. A settle value of
            // 40 therefore shifts id 21's image 40 pixels further left.
            const int v = settle[i] * sign[id - 21];
            const auto expected =
                horizontal ? Displaced(run.image, w, h, v, 0) : Displaced(run.image, w, h, 0, v);
            ASSERT_EQ(run.frames[static_cast<std::size_t>(11 + i)], expected)
                << "settle frame " << i + 1;
        }
    }
}

TEST(InertiaSlideEffect, HidesLikeThePlainSlideWithoutOscillating) {
    for (unsigned id = 21; id <= 24; ++id) {
        const bool horizontal = id < 23;
        const int w = horizontal ? 400 : 5;
        const int h = horizontal ? 5 : 400;
        EffectRun inertia(Make(id), id, w, h, false);
        // Subtracting 14 maps ids 21–24 onto the plain slides 7–10, which move in the same
        // directions.
        EffectRun plain(Make(id - 14), id - 14, w, h, false);
        EXPECT_EQ(inertia.frames, plain.frames) << id;
        EXPECT_TRUE(IsBlank(inertia.frames.back())) << id;
    }
}

// The (X, Y) offset of a damped-slide frame from top left (id 69 draws the image at
// (X, Y)): the first opaque pixel.
std::pair<int, int> OffsetOf69(const std::vector<std::uint8_t>& frame, int w, int h) {
    // Scans row by row and returns the first pixel with a non-zero alpha byte. That pixel is the
    // displaced image's top-left corner when that corner of the image is opaque, and (w, h) marks
    // a blank frame.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (frame[(static_cast<std::size_t>(y) * w + x) * 4 + 3] != 0)
                return {x, y};
    return {w, h};
}

void DampDisplacement(unsigned id, bool show, int w, int h, int x, int y, int& dx, int& dy) {
    // Show: the image sits (X, Y) away from its place on the side it comes from. Hide: an
    // X × Y part of it is left at that side (ids 66–69), or, for ids 70–73, the image
    // leaves across the opposite edge.
    static const int kShow[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                                    {1, 0},   {-1, 0}, {0, -1}, {0, 1}};
    static const int kHide[8][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1},
                                    {-1, 0},  {1, 0},  {0, 1},  {0, -1}};
    // id − 66 picks a row from 0 to 7. Ids 66–69 move on both axes, and ids 70–73 move on one
    // axis, with the other sign 0.
    const auto& sign = show ? kShow[id - 66] : kHide[id - 66];
    // A show shifts by the offset itself and a hide by what remains of the length, so an offset of
    // (0, 0) hides completely. For example, id 66 hiding with X = 100 at width 400 shifts left by
    // 300, leaving the image's last 100 columns at the left edge.
    dx = sign[0] * (show ? x : w - x);
    dy = sign[1] * (show ? y : h - y);
}

TEST(DampSlideEffect, GlidesAlongTheDiagonalAndFinishesOnFrame24At400x300) {
    const int w = 400, h = 300;
    EffectRun probe(Make(69), 69, w, h, true);
    ASSERT_TRUE(probe.finished);
    // The damped slide reports no frame count, and its 24 frames come from running it until it
    // reports finishing.
    EXPECT_EQ(probe.frameCount, 0);
    ASSERT_EQ(probe.frames.size(), 24u);
    std::vector<std::pair<int, int>> offsets;
    for (const auto& frame : probe.frames)
        offsets.push_back(OffsetOf69(frame, w, h));
    EXPECT_EQ(offsets[0], std::make_pair(207, 276));
    EXPECT_EQ(offsets[1], std::make_pair(163, 218));
    EXPECT_EQ(offsets[2], std::make_pair(129, 172));
    EXPECT_EQ(offsets.back(), std::make_pair(0, 0));
    EXPECT_EQ(probe.frames.back(), probe.image);

    // All eight damped ids at this size are checked against the offsets measured on id 69, so they
    // must follow the same curve frame for frame.
    for (unsigned id = 66; id <= 73; ++id)
        for (bool show : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "id " << id << (show ? " show" : " hide"));
            EffectRun run(Make(id), id, w, h, show);
            ASSERT_EQ(run.frames.size(), 24u);
            for (std::size_t k = 0; k < run.frames.size(); ++k) {
                int dx, dy;
                DampDisplacement(id, show, w, h, offsets[k].first, offsets[k].second, dx, dy);
                ASSERT_EQ(run.frames[k], Displaced(run.image, w, h, dx, dy)) << "frame " << k + 1;
            }
            EXPECT_EQ(show ? run.frames.back() == run.image : IsBlank(run.frames.back()), true);
        }
}

TEST(DampSlideEffect, AVeryWideImageLosesItsHorizontalOffsetEarlyAndEndsWhenTheCurveDies) {
    const int w = 1000, h = 100;
    EffectRun run(Make(69), 69, w, h, true);
    ASSERT_TRUE(run.finished);
    bool zeroXWhileMoving = false;
    for (const auto& frame : run.frames) {
        const auto [x, y] = OffsetOf69(frame, w, h);
        // A frame whose row offset is above 1 while its column offset is already 0 shows the
        // horizontal motion ending before the vertical one.
        zeroXWhileMoving |= x == 0 && y > 1;
    }
    EXPECT_TRUE(zeroXWhileMoving);
    EXPECT_EQ(run.frames.back(), run.image);
    // Ended by a < 1, well after the offsets first allowed (1, 1).
    EXPECT_GT(run.frames.size(), 24u);
}

TEST(SlideFamily, TinyImagesFinishWithoutTouchingMemoryOutsideTheBuffer) {
    // Sizes go down to 1 × 1 and to strips one pixel thin, for every slide id in both directions,
    // and each run must report finishing.
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 7}, {9, 9}, {7, 3}, {1, 40}};
    for (unsigned id :
         {7u, 8u, 9u, 10u, 11u, 12u, 21u, 22u, 23u, 24u, 66u, 67u, 68u, 69u, 70u, 71u, 72u, 73u})
        for (auto [w, h] : sizes)
            for (bool show : {true, false}) {
                SCOPED_TRACE(::testing::Message()
                             << "id " << id << " " << w << "x" << h << (show ? " show" : " hide"));
                EffectRun run(Make(id), id, w, h, show, 200);
                ASSERT_TRUE(run.finished);
                // The end-state check covers every case except the inertia shows.
                if (id < 21 || id > 24 || !show) {
                    EXPECT_EQ(show ? run.frames.back() == run.image : IsBlank(run.frames.back()),
                              true);
                }
            }
}

}  // namespace
