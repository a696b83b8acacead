/*
 * Renders transition frames into one PNG grid. ComposeOverBoard blends each frame over a
 * checkerboard, Cairo scales it into a cell, and the cell is labelled with its frame number above
 * the thumbnail, all below a title line.
 */
#include "ContactSheet.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

std::vector<std::uint32_t> ComposeOverBoard(const std::uint32_t* pixels, int width, int height) {
    std::vector<std::uint32_t> out(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Squares of 8 pixels alternate between two grey levels: x=8, y=0 gives an odd sum and
            // so the first shade.
            std::uint32_t board = ((x / 8 + y / 8) % 2) ? 0x9a : 0x6e;
            std::uint32_t src = pixels[std::size_t(y) * width + x];
            std::uint32_t alpha = src >> 24;
            std::uint32_t result = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                // Premultiplied source-over per channel, where the board shows through by
                // 255-alpha. With alpha 128, channel 64 and board 0x6e (110): 64 + 110*127/255 =
                // 64 + 54 = 118. Sums above 255 are clamped.
                std::uint32_t c = ((src >> shift) & 0xff) + board * (255 - alpha) / 255;
                result |= std::min<std::uint32_t>(c, 255) << shift;
            }
            out[std::size_t(y) * width + x] = result;
        }
    }
    return out;
}

bool WriteContactSheet(const std::string& path, const std::string& title,
                       const std::vector<PreviewFrame>& frames, int width, int height, int columns,
                       int thumbWidth) {
    if (frames.empty() || width <= 0 || height <= 0)
        return false;
    // Columns are clamped to 1..frame count, and the scale never exceeds 1, so thumbnails only
    // shrink: width 800 with thumbWidth 200 gives 0.25 and 200-px cells.
    columns = std::max(1, std::min<int>(columns, int(frames.size())));
    double scale = std::min(1.0, double(thumbWidth) / width);
    int cellWidth = std::max(1, int(width * scale));
    int cellHeight = std::max(1, int(height * scale));
    constexpr int gap = 6, label = 16, header = 28;
    // Ceiling division: 10 frames in 4 columns need 3 rows, and the sheet is then 6 +
    // 4*(cellWidth+6) wide.
    int rows = int((frames.size() + columns - 1) / columns);
    int sheetWidth = gap + columns * (cellWidth + gap);
    int sheetHeight = header + rows * (cellHeight + label + gap) + gap;

    cairo_surface_t* sheet =
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheetWidth, sheetHeight);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.17);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_font_size(cr, 15);
    cairo_move_to(cr, gap, 20);
    cairo_show_text(cr, title.c_str());

    for (std::size_t i = 0; i < frames.size(); ++i) {
        int cx = gap + int(i % columns) * (cellWidth + gap);
        int cy = header + int(i / columns) * (cellHeight + label + gap);
        auto composed = ComposeOverBoard(frames[i].pixels.data(), width, height);
        // Cairo draws straight from composed without copying it, so the surface is destroyed
        // within the iteration, before composed goes away.
        cairo_surface_t* frame =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(composed.data()),
                                                CAIRO_FORMAT_RGB24, width, height, width * 4);
        // save/restore limits the translate and scale to the thumbnail, so the label text drawn
        // afterwards comes out at normal size.
        cairo_save(cr);
        cairo_translate(cr, cx, cy + label);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, frame, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_rectangle(cr, 0, 0, width, height);
        cairo_fill(cr);
        cairo_restore(cr);
        cairo_surface_destroy(frame);

        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_set_font_size(cr, 11);
        cairo_move_to(cr, cx, cy + label - 4);
        cairo_show_text(cr, ("frame " + std::to_string(frames[i].index)).c_str());
    }
    cairo_destroy(cr);
    bool written = cairo_surface_write_to_png(sheet, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(sheet);
    return written;
}
