/*
 * Builds an animated PNG by encoding each frame as an ordinary PNG with Cairo and keeping only its
 * image data. AddFrame parses Cairo's output chunk by chunk, keeps the header of the first frame,
 * and stores the joined IDAT payloads of every frame. Save then emits one header and an animation
 * control chunk. For each frame it writes a frame control chunk, followed by the first frame's
 * data as IDAT and each later frame's as fdAT, all numbered from one shared sequence.
 */
#include "ApngWriter.h"

#include <cairo.h>
#include <zlib.h>

#include <cstring>
#include <fstream>

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t ReadBe32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// A chunk is length, type, body, then a CRC over type and body only, which is why the CRC starts
// at typeAt and not at the length.
void PutChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data,
              std::size_t size) {
    PutBe32(out, std::uint32_t(size));
    std::size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (size)
        out.insert(out.end(), data, data + size);
    uLong crc = crc32(0, out.data() + typeAt, uInt(4 + size));
    PutBe32(out, std::uint32_t(crc));
}

cairo_status_t AppendToVector(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

CApngWriter::CApngWriter(int width, int height) : width_(width), height_(height) {}

void CApngWriter::AddFrame(const std::uint32_t* pixels, unsigned delayMs) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    // Flush before touching the data directly and mark it dirty afterwards, as Cairo requires for
    // writes made outside its drawing calls.
    cairo_surface_flush(surface);
    auto* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    // Rows are copied one by one because Cairo's stride may exceed width*4 bytes.
    for (int y = 0; y < height_; ++y)
        std::memcpy(data + std::size_t(y) * stride, pixels + std::size_t(y) * width_,
                    std::size_t(width_) * 4);
    cairo_surface_mark_dirty(surface);

    std::vector<std::uint8_t> png;
    cairo_surface_write_to_png_stream(surface, AppendToVector, &png);
    cairo_surface_destroy(surface);

    Frame frame;
    frame.delayMs = delayMs;
    // Each chunk takes 12 bytes plus its body (length, type, CRC), so a 100-byte IDAT advances at
    // by 112; a truncated chunk ends the walk.
    for (std::size_t at = sizeof kSignature; at + 12 <= png.size();) {
        std::uint32_t length = ReadBe32(&png[at]);
        if (at + 12 + length > png.size())
            break;
        const std::uint8_t* type = &png[at + 4];
        const std::uint8_t* body = &png[at + 8];
        // All frames share one size, so the first IHDR stands for all of them. IDAT pieces are
        // joined because one zlib stream may be split over several chunks, and every other chunk
        // is dropped.
        if (std::memcmp(type, "IHDR", 4) == 0 && ihdr_.empty())
            ihdr_.assign(body, body + length);
        else if (std::memcmp(type, "IDAT", 4) == 0)
            frame.idat.insert(frame.idat.end(), body, body + length);
        at += 12 + length;
    }
    frames_.push_back(std::move(frame));
}

bool CApngWriter::Save(const std::string& path) const {
    if (frames_.empty() || ihdr_.empty())
        return false;
    std::vector<std::uint8_t> out(kSignature, kSignature + sizeof kSignature);
    PutChunk(out, "IHDR", ihdr_.data(), ihdr_.size());

    std::vector<std::uint8_t> actl;
    PutBe32(actl, std::uint32_t(frames_.size()));
    PutBe32(actl, 0);  // loop forever
    PutChunk(out, "acTL", actl.data(), actl.size());

    // fcTL and fdAT share one counter while the first frame's IDAT takes none: with three frames,
    // fcTL gets 0, 1, 3 and fdAT gets 2, 4.
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const Frame& frame = frames_[i];
        std::vector<std::uint8_t> fctl;
        PutBe32(fctl, sequence++);
        PutBe32(fctl, std::uint32_t(width_));
        PutBe32(fctl, std::uint32_t(height_));
        PutBe32(fctl, 0);
        PutBe32(fctl, 0);
        // The delay is a 16-bit numerator over a denominator of 1000, so it counts milliseconds
        // and is capped at 65535 (about 65 s).
        PutBe16(fctl, std::uint16_t(frame.delayMs > 65535 ? 65535 : frame.delayMs));
        PutBe16(fctl, 1000);
        fctl.push_back(0);  // dispose: none
        fctl.push_back(0);  // blend: source
        PutChunk(out, "fcTL", fctl.data(), fctl.size());
        // Plain IDAT makes the first frame both the default image and frame one; fdAT carries the
        // same kind of payload behind a sequence number.
        if (i == 0) {
            PutChunk(out, "IDAT", frame.idat.data(), frame.idat.size());
        } else {
            std::vector<std::uint8_t> fdat;
            PutBe32(fdat, sequence++);
            fdat.insert(fdat.end(), frame.idat.begin(), frame.idat.end());
            PutChunk(out, "fdAT", fdat.data(), fdat.size());
        }
    }
    PutChunk(out, "IEND", nullptr, 0);

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    // bool(file) is false when opening or writing failed.
    return bool(file);
}
