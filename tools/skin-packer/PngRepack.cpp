#include "PngRepack.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace png_repack {
namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
// The largest chunk length PNG allows.
constexpr std::uint32_t kMaxChunkLength = 0x7fffffffu;

struct Chunk {
    std::string_view type;
    std::string_view data;
    std::string_view whole;  // length, type, data and CRC, as they lie in the file
};

std::uint32_t ReadBigEndian(std::string_view bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

void AppendBigEndian(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

std::uint32_t Crc(std::string_view type, std::string_view data) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(type.data()), static_cast<uInt>(type.size()));
    // Chunks are below 2 GiB, but uInt is the unit zlib takes.
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t step = std::min<std::size_t>(data.size() - at, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + at), static_cast<uInt>(step));
        at += step;
    }
    return static_cast<std::uint32_t>(crc);
}

// The chunks after the signature, each checked against its CRC; nullopt when one runs past
// the end, its CRC is wrong, or anything follows IEND.
std::optional<std::vector<Chunk>> ReadChunks(std::string_view png) {
    std::vector<Chunk> chunks;
    std::size_t at = kSignature.size();
    while (at < png.size()) {
        if (png.size() - at < 12) {
            return std::nullopt;
        }
        const std::uint32_t length = ReadBigEndian(png.substr(at, 4));
        if (length > kMaxChunkLength || png.size() - at - 12 < length) {
            return std::nullopt;
        }
        Chunk chunk;
        chunk.type = png.substr(at + 4, 4);
        chunk.data = png.substr(at + 8, length);
        chunk.whole = png.substr(at, 12 + std::size_t{length});
        if (ReadBigEndian(png.substr(at + 8 + length, 4)) != Crc(chunk.type, chunk.data)) {
            return std::nullopt;
        }
        chunks.push_back(chunk);
        at += chunk.whole.size();
        if (chunk.type == "IEND") {
            break;
        }
    }
    if (at != png.size() || chunks.empty() || chunks.front().type != "IHDR" ||
        chunks.back().type != "IEND") {
        return std::nullopt;
    }
    return chunks;
}

// The one zlib stream `compressed` holds, inflated; nullopt when it is not exactly one
// complete stream or inflates past `limit`.
std::optional<std::string> Inflate(std::string_view compressed, std::size_t limit) {
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return std::nullopt;
    }
    std::string out;
    std::array<unsigned char, 64 * 1024> buffer;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - stream.avail_out);
        if (out.size() > limit) {
            status = Z_DATA_ERROR;
        }
    }
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> Deflate(std::string_view raw, int strategy) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, strategy) != Z_OK) {
        return std::nullopt;
    }
    std::string out(deflateBound(&stream, static_cast<uLong>(raw.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    stream.avail_in = static_cast<uInt>(raw.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    return out;
}

}  // namespace

std::optional<std::string> Repack(std::string_view png, std::size_t maxImageData) {
    if (png.substr(0, kSignature.size()) != kSignature || png.size() > kMaxChunkLength) {
        return std::nullopt;
    }
    std::optional<std::vector<Chunk>> chunks = ReadChunks(png);
    if (!chunks) {
        return std::nullopt;
    }
    // The image data: the IDAT chunks, which PNG requires to follow one another.
    std::size_t first = chunks->size();
    std::size_t last = 0;
    std::string compressed;
    for (std::size_t i = 0; i < chunks->size(); ++i) {
        if ((*chunks)[i].type != "IDAT") {
            continue;
        }
        if (first != chunks->size() && last + 1 != i) {
            return std::nullopt;
        }
        first = std::min(first, i);
        last = i;
        compressed.append((*chunks)[i].data);
    }
    if (first == chunks->size()) {
        return std::nullopt;
    }
    const std::optional<std::string> raw = Inflate(compressed, maxImageData);
    if (!raw) {
        return std::nullopt;
    }
    // Which strategy wins depends on the picture; both are tried and the smaller kept.
    std::optional<std::string> best;
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FILTERED}) {
        std::optional<std::string> candidate = Deflate(*raw, strategy);
        if (candidate && (!best || candidate->size() < best->size())) {
            best = std::move(candidate);
        }
    }
    if (!best || best->size() >= compressed.size() || best->size() > kMaxChunkLength) {
        return std::nullopt;
    }
    std::string out(kSignature);
    for (std::size_t i = 0; i < first; ++i) {
        out.append((*chunks)[i].whole);
    }
    AppendBigEndian(out, static_cast<std::uint32_t>(best->size()));
    out.append("IDAT");
    out.append(*best);
    AppendBigEndian(out, Crc("IDAT", *best));
    for (std::size_t i = last + 1; i < chunks->size(); ++i) {
        out.append((*chunks)[i].whole);
    }
    return out;
}

}  // namespace png_repack
