// Every effect id from 2 to 85 through the real engine: its class, its frame count and
// how it ends, in both directions.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <typeinfo>

#include "TransitionRunner.h"
#include "effects/catalogue/BlindsEffect.h"
#include "effects/catalogue/BlurEffect.h"
#include "effects/catalogue/ClockWipeEffect.h"
#include "effects/catalogue/ColorFadeEffect.h"
#include "effects/catalogue/CubeEffect.h"
#include "effects/catalogue/CubeInsideEffect.h"
#include "effects/catalogue/CurtainEffect.h"
#include "effects/catalogue/DissolveEffect.h"
#include "effects/catalogue/DoorEffect.h"
#include "effects/catalogue/FadeEffect.h"
#include "effects/catalogue/FlipEffect.h"
#include "effects/catalogue/FoldEffect.h"
#include "effects/catalogue/FunnelEffect.h"
#include "effects/catalogue/GradualEraseEffect.h"
#include "effects/catalogue/MosaicEffect.h"
#include "effects/catalogue/NoiseEffect.h"
#include "effects/catalogue/PagePeelEffect.h"
#include "effects/catalogue/PatchFlipEffect.h"
#include "effects/catalogue/PinWheelEffect.h"
#include "effects/catalogue/PushEffect.h"
#include "effects/catalogue/ScanEffect.h"
#include "effects/catalogue/ScatterEffect.h"
#include "effects/catalogue/SepcialBlindsEffect.h"
#include "effects/catalogue/ShrinkEffect.h"
#include "effects/catalogue/SpatialRotateEffect.h"
#include "effects/catalogue/SpatialmotionEffect.h"
#include "effects/catalogue/StackEffect.h"
#include "effects/catalogue/SwingEffect.h"
#include "effects/catalogue/TriangularprismEffect.h"
#include "effects/catalogue/WaveEffect.h"
#include "effects/catalogue/WhirlPoolEffect.h"
#include "effects/catalogue/ZoomBlurEffect.h"
#include "effects/catalogue/ZoomEffect.h"
#include "effects/engine/CreateEffect.h"
#include "effects/slide/BandSlideEffect.h"
#include "effects/slide/DampSlideEffect.h"
#include "effects/slide/InertiaSlideEffect.h"
#include "effects/slide/SlideEffect.h"

namespace {

// Compares the exact dynamic type, so a derived class does not match its base, and a null effect
// gives false. For example, Is<CBlindsEffect> is false for id 15, even though that effect is also
// a CBlindsEffect.
template <typename T>
bool Is(const IEffect* effect) {
    return effect && typeid(*effect) == typeid(T);
}

// One row of the id table: the inclusive ids first to last all create the same class. The name
// only appears in failure messages.
struct IdRange {
    unsigned first;
    unsigned last;
    std::function<bool(const IEffect*)> hasClass;
    const char* name;
};

TEST(CreateEffect, MakesTheClassTheIdTableNames) {
    // Rows must run in ascending order with no gaps or overlaps from id 2. The loop below checks
    // this row by row.
    const IdRange table[] = {
        {2, 5, Is<CFlipEffect>, "CFlipEffect"},
        {6, 6, Is<CMosaicEffect>, "CMosaicEffect"},
        {7, 10, Is<CSlideEffect>, "CSlideEffect"},
        {11, 12, Is<CBandSlideEffect>, "CBandSlideEffect"},
        {13, 14, Is<CBlindsEffect>, "CBlindsEffect"},
        {15, 16, Is<CSepcialBlindsEffect>, "CSepcialBlindsEffect"},
        {17, 20, Is<CScanEffect>, "CScanEffect"},
        {21, 24, Is<CInertiaSlideEffect>, "CInertiaSlideEffect"},
        {25, 25, Is<CFadeEffect>, "CFadeEffect"},
        {26, 26, Is<CZoomEffect>, "CZoomEffect"},
        {27, 27, Is<CShrinkEffect>, "CShrinkEffect"},
        {28, 28, Is<CSwingEffect>, "CSwingEffect"},
        {29, 29, Is<CFunnelEffect>, "CFunnelEffect"},
        {30, 30, Is<CNoiseEffect>, "CNoiseEffect"},
        {31, 34, Is<CCubeEffect>, "CCubeEffect"},
        {35, 38, Is<CGradualEraseEffect>, "CGradualEraseEffect"},
        {39, 42, Is<CPushEffect>, "CPushEffect"},
        {43, 43, Is<CDissolveEffect>, "CDissolveEffect"},
        {44, 44, Is<CCurtainEffect>, "CCurtainEffect"},
        {45, 48, Is<CTriangularprismEffect>, "CTriangularprismEffect"},
        {49, 52, Is<CCubeInsideEffect>, "CCubeInsideEffect"},
        {53, 56, Is<CSpatialmotionEffect>, "CSpatialmotionEffect"},
        {57, 57, Is<CPatchFlipEffect>, "CPatchFlipEffect"},
        {58, 61, Is<CSpatialRotateEffect>, "CSpatialRotateEffect"},
        {62, 62, Is<CDoorEffect>, "CDoorEffect"},
        {63, 63, Is<CWhirlPoolEffect>, "CWhirlPoolEffect"},
        {64, 64, Is<CScatterEffect>, "CScatterEffect"},
        {65, 65, Is<CColorFadeEffect>, "CColorFadeEffect"},
        {66, 73, Is<CDampSlideEffect>, "CDampSlideEffect"},
        {74, 74, Is<CClockWipeEffect>, "CClockWipeEffect"},
        {75, 75, Is<CPinWheelEffect>, "CPinWheelEffect"},
        {76, 76, Is<CPagePeelEffect>, "CPagePeelEffect"},
        {77, 77, Is<CBlurEffect>, "CBlurEffect"},
        {78, 78, Is<CWaveEffect>, "CWaveEffect"},
        {79, 79, Is<CZoomBlurEffect>, "CZoomBlurEffect"},
        {80, 81, Is<CFoldEffect>, "CFoldEffect"},
        {82, 85, Is<CStackEffect>, "CStackEffect"},
    };
    // Holds the id the next row must start at. A gap or overlap fails the ASSERT and ends the
    // test, so the later expectations never see a shifted table.
    unsigned next = 2;
    for (const IdRange& range : table) {
        ASSERT_EQ(range.first, next) << "the table leaves a gap before " << range.name;
        for (unsigned id = range.first; id <= range.last; ++id) {
            // The test takes ownership of each created effect, so it is deleted at the end of each
            // pass.
            std::unique_ptr<IEffect> effect(CreateEffect(id));
            EXPECT_TRUE(range.hasClass(effect.get())) << "id " << id << " should be " << range.name;
        }
        next = range.last + 1;
    }
    // The last row is 82 to 85, so next ends at 86 only if the table covers exactly ids 2 to 85.
    EXPECT_EQ(next, 86u);
    // Every id outside 2 to 85 must create nothing. This includes 0 and 1, the first ids past the
    // end, and the largest unsigned value.
    for (unsigned id : {0u, 1u, 86u, 87u, 1000u, 0xffffffffu})
        EXPECT_EQ(CreateEffect(id), nullptr) << id;
}

TEST(CreateEffect, DerivesTheClassesAsTheClassTreeSays) {
    std::unique_ptr<IEffect> special(CreateEffect(15));
    std::unique_ptr<IEffect> erase(CreateEffect(35));
    // Unlike Is, dynamic_cast also accepts base classes. Id 15 (CSepcialBlindsEffect) must also be
    // a CBlindsEffect, and id 35 (CGradualEraseEffect) must also be a CScanEffect.
    EXPECT_NE(dynamic_cast<CBlindsEffect*>(special.get()), nullptr);
    EXPECT_NE(dynamic_cast<CScanEffect*>(erase.get()), nullptr);
    for (unsigned id = 2; id <= 85; ++id) {
        std::unique_ptr<IEffect> effect(CreateEffect(id));
        // Every catalogue id must produce some subclass of CEffect.
        EXPECT_NE(dynamic_cast<CEffect*>(effect.get()), nullptr) << id;
    }
}

// Expected frame count for an inclusive id range at 400 x 300. A value of -1 means the count
// differs per id and comes from FramesOf.
struct Expected {
    unsigned first;
    unsigned last;
    int frames;  // at 400 x 300
};

// Frame counts at W = 400, H = 300 from the id table's formulas.
const Expected kCatalogue[] = {
    {2, 5, 25},   {6, 6, 14 * 10},  // cell 30: 13 + 1 columns, 10 rows
    {7, 10, 11},                    // step L / 10, L a multiple of 10
    {11, 12, 11}, {13, 14, 20},     // band height min(L / 10, 20)
    {15, 16, 20},                   // L ≥ 210: 20 bands
    {17, 20, 10}, {21, 22, 23},     // 11 glide frames, then 40, 28, ..., 0, 1
    {23, 24, 17},                   // A = 30: 11 glide frames, then 30, 21, 11, 2, -3, -6
    {25, 25, 10}, {26, 29, -1},    {30, 30, 25}, {31, 34, 13},
    {35, 38, 10}, {39, 42, 11},    {43, 43, 8},  {44, 44, 11},
    {45, 48, 17}, {49, 52, 13},    {53, 56, 12},  // copy B ends at depth -4
    {57, 57, 24}, {58, 61, 25},    {62, 62, 12}, {63, 63, 10},
    {64, 64, 6},  {65, 65, 13},  // saturation steps accumulate on a greyed copy
    {66, 73, 24}, {74, 74, 11},    {75, 75, 6},  {76, 76, 8},  // not tall: H / 1.5 = 200 ≤ W
    {77, 77, 10}, {78, 78, 51},    {79, 79, 4},  {80, 81, 12},
    {82, 85, 9},  // L / step = 10, no remainder: 1,1,2,2,3,3,4,4,4
};

// A non-negative entry applies to its whole range. Only the 26 to 29 entry holds -1, so id - 26
// indexes counts from 0 to 3. For example, id 28 gives counts[2] = 12.
int FramesOf(const Expected& e, unsigned id) {
    if (e.frames >= 0)
        return e.frames;
    static const int counts[] = {10, 10, 12, 11};  // ids 26 to 29
    return counts[id - 26];
}

// Average absolute difference per byte, over all four bytes of every pixel, on a scale of 0 to
// 255. Both pictures must hold at least a.size() pixels. For example, one channel off by 255 in
// one of two pixels gives 255 / 8, about 31.9.
double MeanDifference(const Picture& a, const Picture& b) {
    const auto* x = reinterpret_cast<const std::uint8_t*>(a.data());
    const auto* y = reinterpret_cast<const std::uint8_t*>(b.data());
    double sum = 0;
    for (std::size_t i = 0; i < a.size() * 4; ++i)
        sum += std::abs(int(x[i]) - int(y[i]));
    return sum / double(a.size() * 4);
}

// A pixel counts as transparent only if all 32 bits are zero. An empty picture also counts as
// transparent.
bool AllTransparent(const Picture& picture) {
    return std::all_of(picture.begin(), picture.end(), [](std::uint32_t p) { return p == 0; });
}

// This size must match the 400 x 300 that the frame counts in kCatalogue were worked out for.
constexpr int kW = 400;
constexpr int kH = 300;

TEST(Catalogue, ShowRunsTheFrameCountOfItsEntryAndEndsOnTheImage) {
    const Picture picture = TestPicture(kW, kH);
    unsigned next = 2;
    for (const Expected& e : kCatalogue) {
        // This is the same contiguity check as the id table, so kCatalogue covers the same ids 2
        // to 85.
        ASSERT_EQ(e.first, next);
        next = e.last + 1;
        for (unsigned id = e.first; id <= e.last; ++id) {
            SCOPED_TRACE("effect id " + std::to_string(id));
            // true runs the show direction. The run reports whether the id was registered, whether
            // it finished, its frame count and its last frame.
            const TransitionRun run = RunTransition(id, kW, kH, picture, true);
            ASSERT_TRUE(run.registered);
            EXPECT_TRUE(run.finished);
            EXPECT_EQ(run.frames, FramesOf(e, id));
            // Each id declares how its shown image ends: exactly, with one faded band left, or
            // only close to the image.
            switch (ShowEnding(id)) {
                case Ending::Final:
                    // An exact match is required. The mean difference is only printed on failure,
                    // to show how far off the last frame was.
                    EXPECT_TRUE(run.last == picture)
                        << "mean difference " << MeanDifference(run.last, picture);
                    break;
                case Ending::FadeKept: {
                    // The image, but for one band whose pixels are faded (every byte scaled down).
                    int faded = 0;
                    // Every pixel that differs must be darker or equal in all four bytes, alpha
                    // included. The number of such pixels is counted.
                    for (std::size_t i = 0; i < picture.size(); ++i) {
                        if (run.last[i] == picture[i])
                            continue;
                        ++faded;
                        for (int shift = 0; shift < 32; shift += 8)
                            EXPECT_LE((run.last[i] >> shift) & 0xff, (picture[i] >> shift) & 0xff);
                    }
                    EXPECT_GT(faded, 0);
                    // At 400 x 300 this allows at most 12000 changed pixels, the size of one band
                    // that is a tenth of the image.
                    EXPECT_LE(faded, kW * kH / 10);  // one band of a tenth
                    break;
                }
                case Ending::Near:
                    // A Near ending must really differ from the image, yet stay within a mean of
                    // 16 out of 255 per byte.
                    EXPECT_NE(run.last, picture);
                    EXPECT_LT(MeanDifference(run.last, picture), 16.0);
                    break;
            }
        }
    }
    EXPECT_EQ(next, 86u);
}

// Every id, hidden instead of shown, must finish with a buffer of zero pixels.
TEST(Catalogue, HideEndsWithAnEmptyBuffer) {
    const Picture picture = TestPicture(kW, kH);
    for (unsigned id = 2; id <= 85; ++id) {
        SCOPED_TRACE("effect id " + std::to_string(id));
        const TransitionRun run = RunTransition(id, kW, kH, picture, false);
        ASSERT_TRUE(run.registered);
        EXPECT_TRUE(run.finished);
        EXPECT_TRUE(AllTransparent(run.last));
    }
}

TEST(Catalogue, EffectsThatUncoverInPlaceDrawOnlyTheImagesOwnPixels) {
    // Mosaic, blinds, scans, dissolve, and the clipped drawing of clock wipe and pinwheel:
    // every pixel of every frame is transparent or exactly the image's pixel there, so
    // clipping copies bytes unchanged and nothing is drawn out of place.
    const Picture picture = TestPicture(kW, kH);
    // Mosaic 6, blinds 13 to 16, scans 17 to 20, dissolve 43, clock wipe 74 and pinwheel 75.
    for (unsigned id : {6u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 43u, 74u, 75u}) {
        SCOPED_TRACE("effect id " + std::to_string(id));
        int bad = 0;
        // The callback sees the buffer of each frame. A pixel is bad when it is neither zero nor
        // the image's pixel at the same index.
        RunTransition(id, kW, kH, picture, true, false, 4000,
                      [&](int, const std::uint32_t* buffer) {
                          for (std::size_t i = 0; i < picture.size(); ++i)
                              bad += buffer[i] != 0 && buffer[i] != picture[i];
                      });
        EXPECT_EQ(bad, 0);
    }
}

TEST(Catalogue, FlipShowsNothingOnFrame12) {
    const Picture picture = TestPicture(kW, kH);
    for (unsigned id = 2; id <= 5; ++id) {
        SCOPED_TRACE("effect id " + std::to_string(id));
        // run.all is read as one picture per frame. Index 11 is the 12th frame, the edge-on one,
        // and index 14 is the 15th.
        const TransitionRun run = RunTransition(id, kW, kH, picture, true, true);
        ASSERT_EQ(run.all.size(), 25u);
        EXPECT_TRUE(AllTransparent(run.all[11]));
        // Past the edge-on frame the image turns into view, growing towards its full width.
        EXPECT_FALSE(AllTransparent(run.all[14]));
    }
}

}  // namespace

namespace {

TEST(Catalogue, DissolveRevealsAnEighthOfThePixelsAFrame) {
    const Picture picture = TestPicture(kW, kH);
    // 120000 pixels / 8 = 15000, with no remainder at 400 x 300, so each frame adds exactly 15000
    // pixels.
    const std::size_t share = picture.size() / 8;
    std::size_t shownBefore = 0;
    const TransitionRun run = RunTransition(
        43, kW, kH, picture, true, false, 4000, [&](int k, const std::uint32_t* buffer) {
            std::size_t shown = 0;
            for (std::size_t i = 0; i < picture.size(); ++i) {
                shown += buffer[i] != 0;
                EXPECT_TRUE(buffer[i] == 0 || buffer[i] == picture[i]);
            }
            // k counts frames from 1: frame 1 must show 15000 pixels, so that it exceeds the 0
            // shown before. Frame 8 must show all 120000.
            EXPECT_EQ(shown, k < 8 ? share * k : picture.size()) << "frame " << k;
            EXPECT_GT(shown, shownBefore);
            shownBefore = shown;
        });
    EXPECT_EQ(run.frames, 8);
}

TEST(Catalogue, FadesScaleColourWithAlphaAsTheWindowBlendsPremultiplied) {
    // The window composites the buffer as premultiplied colour. A faded pixel whose colour
    // bytes exceed its alpha would be drawn brighter than the image instead of fainter.
    const Picture picture = TestPicture(kW, kH);
    // One effect id plus a border to skip. Only the blur (77) uses a margin, of 10 pixels.
    struct Case {
        unsigned id;
        int margin;  // the blur's window is cut at the borders, which lowers alpha there only
    };
    for (const Case c : {Case{25, 0}, Case{35, 0}, Case{36, 0}, Case{37, 0}, Case{38, 0},
                         Case{77, 10}, Case{78, 0}, Case{79, 0}}) {
        for (bool showing : {true, false}) {
            SCOPED_TRACE("effect id " + std::to_string(c.id) + (showing ? " show" : " hide"));
            int brighter = 0;
            int faded = 0;
            RunTransition(c.id, kW, kH, picture, showing, false, 4000,
                          [&](int, const std::uint32_t* buffer) {
                              // With a margin of 10, only x from 10 to 389 and y from 10 to 289
                              // are checked.
                              for (int y = c.margin; y < kH - c.margin; ++y) {
                                  for (int x = c.margin; x < kW - c.margin; ++x) {
                                      const std::uint32_t p = buffer[std::size_t(y) * kW + x];
                                      const std::uint32_t alpha = p >> 24;
                                      // At least one partly transparent pixel is required, so that
                                      // the check below really runs on faded pixels.
                                      faded += alpha != 0 && alpha != 255;
                                      // Shifts 0, 8 and 16 cover the three colour bytes. In
                                      // premultiplied colour none of them may exceed alpha.
                                      for (int shift = 0; shift < 24; shift += 8)
                                          brighter += ((p >> shift) & 0xff) > alpha;
                                  }
                              }
                          });
            EXPECT_GT(faded, 0);
            EXPECT_EQ(brighter, 0);
        }
    }
}

}  // namespace

namespace {

enum class Edge { Left, Right, Top, Bottom };

// Whether any pixel of the middle column or row next to `edge` is drawn.
bool DrawnAlong(const std::uint32_t* buffer, Edge edge) {
    // Only one pixel per edge is probed. Left and right read row kH / 2 = 150 at x 0 or 399. Top
    // and bottom read column kW / 2 = 200 at y 0 or 299.
    const int x = edge == Edge::Left ? 0 : kW - 1;
    const int y = edge == Edge::Top ? 0 : kH - 1;
    if (edge == Edge::Left || edge == Edge::Right) {
        return buffer[std::size_t(kH / 2) * kW + x] != 0;
    }
    return buffer[std::size_t(y) * kW + kW / 2] != 0;
}

Edge Opposite(Edge edge) {
    switch (edge) {
        case Edge::Left:
            return Edge::Right;
        case Edge::Right:
            return Edge::Left;
        case Edge::Top:
            return Edge::Bottom;
        case Edge::Bottom:
            return Edge::Top;
    }
    // This line is reached only for a value outside the four enumerators.
    return edge;
}

TEST(Catalogue, PushEntersFromTheEdgeItsIdNamesAndLeavesTowardsTheOtherOne) {
    // Half-way through a show the image covers the side it came in from and not yet the far
    // side; a hide pulls it away the other way, so the covered side flips.
    struct Case {
        unsigned id;
        Edge from;
    };
    const Picture picture = TestPicture(kW, kH);
    for (const Case c : {Case{39, Edge::Right}, Case{40, Edge::Left}, Case{41, Edge::Top},
                         Case{42, Edge::Bottom}}) {
        for (bool showing : {true, false}) {
            SCOPED_TRACE("effect id " + std::to_string(c.id) + (showing ? " show" : " hide"));
            const TransitionRun run = RunTransition(c.id, kW, kH, picture, showing, true);
            // Push runs 11 frames at this size. Index 4, the fifth frame, is taken as the middle
            // of the run.
            ASSERT_GE(run.all.size(), 6u);
            const std::uint32_t* middle = run.all[4].data();
            // For id 39 (from the right), a show must draw the right edge but not the left. A hide
            // must draw the left edge but not the right.
            const Edge covered = showing ? c.from : Opposite(c.from);
            EXPECT_TRUE(DrawnAlong(middle, covered));
            EXPECT_FALSE(DrawnAlong(middle, Opposite(covered)));
        }
    }
}

}  // namespace
