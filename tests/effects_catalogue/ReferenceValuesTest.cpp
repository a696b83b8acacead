// The worked values of the blinds and mosaic entries.

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "TransitionRunner.h"
#include "effects/catalogue/BlindsEffect.h"
#include "effects/catalogue/MosaicEffect.h"
#include "effects/engine/IEffect.h"
#include "effects/engine/TransitionItem.h"

namespace {

struct BlindsCase {
    unsigned id;
    int width;
    int height;
    int bandHeight;
    int bandCount;
};

TEST(BlindsEffect, BandsAndFramesFollowTheLength) {
    const BlindsCase cases[] = {
        {
            13,
            200,
            300,
            20,
            15,
        },                       // H = 300: a tenth is 30, capped at 20
        {13, 200, 120, 12, 10},  // H = 120: 12 rows, 10 bands
        {14, 300, 50, 20, 15},   // column blinds use the width
        {14, 95, 50, 9, 11},     // 95 = 10 × 9 + 5: a short last band
    };
    for (const BlindsCase& c : cases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " at " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        const Picture picture = TestPicture(c.width, c.height);
        const TransitionRun run = RunTransition(c.id, c.width, c.height, picture, true, true);
        ASSERT_EQ(run.frames, c.bandHeight);
        EXPECT_EQ(run.last, picture);

        TransitionItem item;
        item.width = c.width;
        item.height = c.height;
        item.effectId = c.id;
        CBlindsEffect blinds;
        blinds.Prepare(item);
        EXPECT_EQ(blinds.BandHeight(), c.bandHeight);
        EXPECT_EQ(blinds.BandCount(), c.bandCount);

        // Frame k holds exactly the lines j with j mod b < k of the image.
        for (int k = 1; k <= run.frames; ++k) {
            const Picture& frame = run.all[k - 1];
            int wrong = 0;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    const int line = c.id == 13 ? y : x;
                    const std::size_t i = std::size_t(y) * c.width + x;
                    const std::uint32_t expected = line % c.bandHeight < k ? picture[i] : 0;
                    wrong += frame[i] != expected;
                }
            }
            EXPECT_EQ(wrong, 0) << "frame " << k;
        }
    }
}

TEST(BlindsEffect, HideClearsOneLineOfEveryBandAFrame) {
    const Picture picture = TestPicture(200, 120);
    const TransitionRun run = RunTransition(13, 200, 120, picture, false, true);
    ASSERT_EQ(run.frames, 12);
    for (int y = 0; y < 120; ++y) {
        const bool cleared = y % 12 == 0;
        EXPECT_EQ(run.all[0][std::size_t(y) * 200 + 7] == 0, cleared) << "row " << y;
    }
}

TEST(MosaicEffect, DrawsEveryCellOf600x400ExactlyOnce) {
    constexpr int W = 600, H = 400, cell = 40;
    TransitionItem item;
    item.width = W;
    item.height = H;
    item.effectId = 6;
    CMosaicEffect mosaic;
    mosaic.Prepare(item);
    EXPECT_EQ(mosaic.CellSize(), cell);
    EXPECT_EQ(mosaic.Columns(), 15);
    EXPECT_EQ(mosaic.Rows(), 10);
    EXPECT_EQ(mosaic.FrameCount(), 150);
    mosaic.Release();

    const Picture picture = TestPicture(W, H);
    Picture previous(picture.size(), 0);
    std::set<std::pair<int, int>> seen;
    int framesWithOneNewCell = 0;
    const TransitionRun run =
        RunTransition(6, W, H, picture, true, false, 4000, [&](int, const std::uint32_t* buffer) {
            // The pixels that changed since the previous frame must be exactly one whole cell,
            // now showing the image, and a cell not drawn before.
            int left = W, top = H, right = -1, bottom = -1, changed = 0;
            for (int y = 0; y < H; ++y) {
                for (int x = 0; x < W; ++x) {
                    const std::size_t i = std::size_t(y) * W + x;
                    if (buffer[i] == previous[i])
                        continue;
                    ++changed;
                    left = std::min(left, x);
                    top = std::min(top, y);
                    right = std::max(right, x);
                    bottom = std::max(bottom, y);
                    EXPECT_EQ(buffer[i], picture[i]);
                }
            }
            previous.assign(buffer, buffer + previous.size());
            if (changed != cell * cell || left % cell || top % cell || right - left != cell - 1 ||
                bottom - top != cell - 1)
                return;
            if (seen.insert({left / cell, top / cell}).second)
                ++framesWithOneNewCell;
        });
    EXPECT_EQ(run.frames, 150);
    EXPECT_EQ(framesWithOneNewCell, 150);
    EXPECT_EQ(run.last, picture);
}

TEST(MosaicEffect, ClipsTheCellsOfTheLastRowAndColumn) {
    // 95 x 57: cell 5, 19 columns, 12 rows (the last row 2 pixels high).
    const Picture picture = TestPicture(95, 57);
    const TransitionRun show = RunTransition(6, 95, 57, picture, true);
    EXPECT_EQ(show.frames, 19 * 12);
    EXPECT_EQ(show.last, picture);
    const TransitionRun hide = RunTransition(6, 95, 57, picture, false);
    EXPECT_EQ(hide.frames, 19 * 12);
    EXPECT_EQ(hide.last, Picture(picture.size(), 0));
}

}  // namespace

namespace {

TEST(BandedEffects, CoverEveryLengthByTheirLastFrame) {
    // Tenths, rounded band widths and stacking strips that fall short of the length (for
    // instance 11 scan steps of 1 on a length of 15) must still end on the whole image,
    // and hiding must still end empty.
    const unsigned ids[] = {6, 13, 14, 15, 16, 17, 18, 19, 20, 82, 83, 84, 85};
    for (int length = 1; length <= 420; ++length) {
        for (const bool across : {false, true}) {
            const int width = across ? 3 : length;
            const int height = across ? length : 3;
            const Picture picture = TestPicture(width, height);
            const Picture empty(picture.size(), 0);
            for (unsigned id : ids) {
                const TransitionRun show = RunTransition(id, width, height, picture, true);
                EXPECT_TRUE(show.last == picture)
                    << "id " << id << " at " << width << "x" << height;
                const TransitionRun hide = RunTransition(id, width, height, picture, false);
                EXPECT_TRUE(hide.last == empty)
                    << "id " << id << " hiding at " << width << "x" << height;
            }
        }
    }
}

}  // namespace
