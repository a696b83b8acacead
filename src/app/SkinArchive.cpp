#include "app/SkinArchive.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <array>

namespace skin_archive {

namespace {

constexpr std::string_view kTag = "VCXSKIN1";

void PutNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
    }
}

std::uint64_t GetNumber(std::string_view in, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

std::string Sha256Bytes(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

std::string BytesToHex(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex.push_back(kHex[byte >> 4]);
        hex.push_back(kHex[byte & 0xf]);
    }
    return hex;
}

}  // namespace

std::string Pack(std::vector<platform::TreeFile> files) {
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.path < b.path; });
    std::string payload;
    for (const platform::TreeFile& file : files) {
        PutNumber(payload, file.path.size(), 4);
        payload += file.path;
        PutNumber(payload, file.bytes.size(), 8);
        payload += file.bytes;
    }
    uLongf compressedSize = compressBound(static_cast<uLong>(payload.size()));
    std::string block(compressedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(block.data()), &compressedSize,
              reinterpret_cast<const Bytef*>(payload.data()), static_cast<uLong>(payload.size()),
              Z_BEST_COMPRESSION);
    block.resize(compressedSize);
    PutNumber(block, compressedSize, 8);
    PutNumber(block, payload.size(), 8);
    block += Sha256Bytes(payload);
    block += kTag;
    return block;
}

std::optional<Footer> ReadFooter(std::string_view tail, std::string* why) {
    why->clear();
    if (tail.size() < kFooterSize || tail.substr(tail.size() - kTag.size()) != kTag) {
        return std::nullopt;
    }
    const std::string_view footer = tail.substr(tail.size() - kFooterSize);
    Footer result;
    result.compressedSize = GetNumber(footer, 0, 8);
    result.payloadSize = GetNumber(footer, 8, 8);
    result.payloadSha256 = BytesToHex(footer.substr(16, 32));
    if (result.payloadSize > kMaxPayloadSize || result.compressedSize == 0 ||
        result.compressedSize > kMaxPayloadSize) {
        *why = "the embedded skin's sizes are damaged";
        return std::nullopt;
    }
    return result;
}

std::optional<std::vector<platform::TreeFile>> Unpack(std::string_view compressed,
                                                      const Footer& footer, std::string* why) {
    if (footer.payloadSize > kMaxPayloadSize || compressed.size() != footer.compressedSize) {
        *why = "the embedded skin's sizes are damaged";
        return std::nullopt;
    }
    std::string payload(footer.payloadSize, '\0');
    uLongf inflated = static_cast<uLongf>(payload.size());
    const int status = uncompress(reinterpret_cast<Bytef*>(payload.data()), &inflated,
                                  reinterpret_cast<const Bytef*>(compressed.data()),
                                  static_cast<uLong>(compressed.size()));
    if (status != Z_OK || inflated != payload.size()) {
        *why = "the embedded skin does not inflate to its recorded size";
        return std::nullopt;
    }
    if (BytesToHex(Sha256Bytes(payload)) != footer.payloadSha256) {
        *why = "the embedded skin's content differs from its recorded SHA-256";
        return std::nullopt;
    }
    std::vector<platform::TreeFile> files;
    const std::string_view rest(payload);
    std::size_t at = 0;
    while (at < rest.size()) {
        if (rest.size() - at < 4) {
            *why = "the embedded skin ends inside an entry";
            return std::nullopt;
        }
        const std::uint64_t pathLength = GetNumber(rest, at, 4);
        at += 4;
        if (pathLength > kMaxPathLength || rest.size() - at < pathLength + 8) {
            *why = "the embedded skin ends inside an entry";
            return std::nullopt;
        }
        platform::TreeFile file;
        file.path = std::string(rest.substr(at, pathLength));
        at += pathLength;
        const std::uint64_t size = GetNumber(rest, at, 8);
        at += 8;
        if (size > rest.size() - at) {
            *why = "the embedded skin ends inside " + file.path;
            return std::nullopt;
        }
        if (!platform::IsPlainRelativePath(file.path)) {
            *why = "the embedded skin names a file outside its folder";
            return std::nullopt;
        }
        file.bytes = std::string(rest.substr(at, size));
        at += size;
        files.push_back(std::move(file));
    }
    return files;
}

std::optional<Footer> FindInExecutable(const std::string& executable, std::string* why) {
    why->clear();
    const std::optional<std::uint64_t> size = platform::RegularFileSize(executable);
    if (!size) {
        *why = "cannot read the program file " + executable;
        return std::nullopt;
    }
    if (*size < kFooterSize) {
        return std::nullopt;
    }
    const auto tail = platform::ReadFileRange(executable, *size - kFooterSize, kFooterSize);
    if (!tail) {
        *why = "cannot read the program file " + executable;
        return std::nullopt;
    }
    std::optional<Footer> footer = ReadFooter(*tail, why);
    if (footer && footer->compressedSize > *size - kFooterSize) {
        *why = "the embedded skin's sizes are damaged";
        return std::nullopt;
    }
    return footer;
}

std::optional<std::vector<platform::TreeFile>> LoadFromExecutable(const std::string& executable,
                                                                  const Footer& footer,
                                                                  std::string* why) {
    const std::optional<std::uint64_t> size = platform::RegularFileSize(executable);
    if (!size || *size < kFooterSize + footer.compressedSize) {
        *why = "cannot read the embedded skin from " + executable;
        return std::nullopt;
    }
    const auto compressed = platform::ReadFileRange(
        executable, *size - kFooterSize - footer.compressedSize, footer.compressedSize);
    if (!compressed) {
        *why = "cannot read the embedded skin from " + executable;
        return std::nullopt;
    }
    return Unpack(*compressed, footer, why);
}

}  // namespace skin_archive
