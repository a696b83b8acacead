#include "MessageCatalog.h"

#include <cstdint>
#include <cstring>

#include "support/TestSupport.h"

namespace {

struct Reader {
    const std::string& bytes;
    bool swap = false;

    std::optional<std::uint32_t> Word(std::size_t offset) const {
        if (offset + 4 > bytes.size()) {
            return std::nullopt;
        }
        std::uint32_t value;
        std::memcpy(&value, bytes.data() + offset, 4);
        return swap ? __builtin_bswap32(value) : value;
    }

    // Entry `index` of the string table at `table`: a length and an offset.
    std::optional<std::string> String(std::uint32_t table, std::uint32_t index) const {
        const auto length = Word(table + std::size_t{index} * 8);
        const auto offset = Word(table + std::size_t{index} * 8 + 4);
        if (!length || !offset || std::size_t{*offset} + *length > bytes.size()) {
            return std::nullopt;
        }
        return bytes.substr(*offset, *length);
    }
};

}  // namespace

std::optional<std::map<std::string, std::string>> ReadMessageCatalog(
    const std::filesystem::path& path) {
    if (!std::filesystem::is_regular_file(path)) {
        return std::nullopt;
    }
    const std::string bytes = testing_support::ReadFile(path);
    Reader reader{bytes};
    const auto magic = reader.Word(0);
    if (!magic || (*magic != 0x950412de && *magic != 0xde120495)) {
        return std::nullopt;
    }
    reader.swap = *magic == 0xde120495;
    const auto count = reader.Word(8);
    const auto originals = reader.Word(12);
    const auto translations = reader.Word(16);
    if (!count || !originals || !translations) {
        return std::nullopt;
    }
    std::map<std::string, std::string> catalog;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto id = reader.String(*originals, i);
        const auto text = reader.String(*translations, i);
        if (!id || !text) {
            return std::nullopt;
        }
        if (!id->empty()) {
            catalog.emplace(*id, *text);
        }
    }
    return catalog;
}
