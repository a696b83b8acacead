#include "app/MessageCatalog.h"

#include <cstdint>

#include "platform/AtomicFile.h"

namespace {

constexpr std::uint32_t kMagic = 0x950412de;

class Reader {
public:
    Reader(std::string_view bytes, bool bigEndian) : bytes(bytes), bigEndian(bigEndian) {}

    std::optional<std::uint32_t> Word(std::uint64_t at) const {
        if (at > bytes.size() || bytes.size() - at < 4) {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const int index = bigEndian ? i : 3 - i;
            value = (value << 8) |
                    static_cast<unsigned char>(bytes[static_cast<std::size_t>(at) +
                                                     static_cast<std::size_t>(index)]);
        }
        return value;
    }

    // Entry `index` of the string table at `table`: its text up to the first zero byte,
    // which separates a singular from its plural forms.
    std::optional<std::string_view> Text(std::uint32_t table, std::uint32_t index) const {
        const std::uint64_t at = table + 8ull * index;
        const auto length = Word(at);
        const auto offset = Word(at + 4);
        if (!length || !offset || *offset > bytes.size() ||
            bytes.size() - *offset < static_cast<std::uint64_t>(*length)) {
            return std::nullopt;
        }
        std::string_view text = bytes.substr(*offset, *length);
        return text.substr(0, text.find('\0'));
    }

private:
    std::string_view bytes;
    bool bigEndian;
};

}  // namespace

std::optional<MessageCatalog> MessageCatalog::Parse(std::string_view bytes) {
    if (bytes.size() < 28) {
        return std::nullopt;
    }
    const Reader little(bytes, false);
    const Reader big(bytes, true);
    const Reader* reader = nullptr;
    if (little.Word(0) == kMagic) {
        reader = &little;
    } else if (big.Word(0) == kMagic) {
        reader = &big;
    } else {
        return std::nullopt;
    }
    // Major revisions other than 0 are formats this reader does not know.
    if ((*reader->Word(4) >> 16) != 0) {
        return std::nullopt;
    }
    const std::uint32_t count = *reader->Word(8);
    const std::uint32_t originals = *reader->Word(12);
    const std::uint32_t translations = *reader->Word(16);
    // Each entry takes 8 bytes in each table: a count the file cannot hold is damage, and
    // is refused before anything is reserved for it.
    if (count > bytes.size() / 16) {
        return std::nullopt;
    }
    MessageCatalog catalog;
    catalog.entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto original = reader->Text(originals, i);
        const auto translation = reader->Text(translations, i);
        if (!original || !translation) {
            return std::nullopt;
        }
        if (original->empty() || translation->empty()) {
            continue;
        }
        catalog.entries.emplace(*original, *translation);
    }
    return catalog;
}

std::optional<MessageCatalog> MessageCatalog::Load(const std::string& path) {
    const std::optional<std::string> bytes = platform::ReadWholeFile(path);
    if (!bytes) {
        return std::nullopt;
    }
    return Parse(*bytes);
}

const std::string* MessageCatalog::Find(std::string_view original) const {
    const auto found = entries.find(std::string(original));
    return found == entries.end() ? nullptr : &found->second;
}
