// The wave's frames against its ripple field run by hand: a dent at the centre, five steps
// ahead, then one step a frame over the final image.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "TransitionRunner.h"
#include "effects/catalogue/CatalogueSupport.h"
#include "effects/catalogue/WaveEffect.h"
#include "effects/engine/TransitionItem.h"
#include "effects/raster/RippleField.h"

namespace {

TransitionItem ItemOver(Picture& buffer, const Picture& image, int w, int h, bool showing) {
    TransitionItem item;
    item.width = w;
    item.height = h;
    item.pixels = reinterpret_cast<std::uint8_t*>(buffer.data());
    item.effectId = 78;
    item.framePeriod = 50;
    item.showing = showing ? 1 : 0;
    item.finalImage.reset(new std::uint8_t[image.size() * 4]);
    std::memcpy(item.finalImage.get(), image.data(), image.size() * 4);
    return item;
}

TEST(WaveEffect, FramesRefractTheFinalImageFiveStepsAheadAndPrepareDrawsNothing) {
    const std::pair<int, int> sizes[] = {{97, 61}, {40, 90}};
    for (auto [w, h] : sizes)
        for (bool showing : {true, false}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) +
                         (showing ? " show" : " hide"));
            const Picture image = TestPicture(w, h);
            Picture buffer = image;
            TransitionItem item = ItemOver(buffer, image, w, h, showing);
            CWaveEffect wave;
            wave.Prepare(item);
            // The first frame starts from the final image and comes before any paint.
            EXPECT_EQ(buffer, image);

            Picture expected = image;
            TransitionItem reference = ItemOver(expected, image, w, h, showing);
            Raster::RippleField field(w, h, 6);
            field.Drop(w / 2, h / 2, std::min(w / 2, h / 2), 800);
            Picture scratch = image;
            for (int i = 0; i < 5; ++i)
                field.Step(
                    reference.Final(),
                    Raster::PackedView(reinterpret_cast<std::uint8_t*>(scratch.data()), w, h));
            for (int k = 1; k <= 51; ++k) {
                item.frameIndex = unsigned(k);
                wave.ComputeFrame(item);
                expected = image;
                if (k < 51) {
                    field.Step(reference.Final(), reference.Buffer());
                    Catalogue::Fade(reference, showing ? k / 58.0f : (255 - 5 * k) / 255.0f);
                } else if (!showing) {
                    std::fill(expected.begin(), expected.end(), 0u);
                }
                ASSERT_EQ(buffer, expected) << "frame " << k;
            }
            EXPECT_TRUE(item.finished);
            wave.Release();
        }
}

}  // namespace
