#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileTree.h"

// The skin carried inside the executable: a block appended to the file, made of the
// compressed list of files followed by a fixed-size footer at the very end,
//
//     zlib stream | compressed size (8) | payload size (8) | payload SHA-256 (32) | "VCXSKIN1"
//
// (sizes little-endian). The payload is, for each file in path order, the path's length
// (4), the path, the content's length (8) and the content. Nothing in it depends on when or
// where it was made, so equal skins give equal blocks.
namespace skin_archive {

constexpr std::size_t kFooterSize = 8 + 8 + 32 + 8;
// Far above any skin; a footer naming more is damaged, and nothing that large is allocated.
constexpr std::uint64_t kMaxPayloadSize = 64ull << 20;
constexpr std::size_t kMaxPathLength = 1024;

struct Footer {
    std::uint64_t compressedSize = 0;
    std::uint64_t payloadSize = 0;
    // Of the uncompressed payload: 64 lower-case hex digits. It names the skin.
    std::string payloadSha256;
};

// The block for `files` (sorted by path here; paths must be plain relative paths).
std::string Pack(std::vector<platform::TreeFile> files);

// The footer in the last kFooterSize bytes of `tail`. nullopt with `why` left empty when
// there is no footer (no tag); nullopt with `why` set when the tag is there but the sizes
// cannot be right.
std::optional<Footer> ReadFooter(std::string_view tail, std::string* why);

// The files of a block's compressed part. nullopt, with the cause in `why`, when the stream
// does not inflate to exactly the footer's size, its digest differs, or an entry runs past
// the payload or names a path that would leave the skin folder.
std::optional<std::vector<platform::TreeFile>> Unpack(std::string_view compressed,
                                                      const Footer& footer, std::string* why);

// The footer of the block at the end of the file `executable`; nullopt with `why` empty
// when the file carries none.
std::optional<Footer> FindInExecutable(const std::string& executable, std::string* why);
// The files of the block at the end of `executable`, whose footer is `footer`.
std::optional<std::vector<platform::TreeFile>> LoadFromExecutable(const std::string& executable,
                                                                  const Footer& footer,
                                                                  std::string* why);

}  // namespace skin_archive
