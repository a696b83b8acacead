#include "platform/RegistryValuesFile.h"

#include <charconv>

namespace platform {
namespace {

constexpr std::string_view kMagic = "VCXREG1\n";

// Record: "<type> <name length> <data length>\n" followed by name bytes and data bytes.
// A REG_DWORD's data is its decimal text.
bool ReadNumber(std::string_view& in, char terminator, std::uint64_t& out) {
    const auto end = in.find(terminator);
    if (end == std::string_view::npos || end == 0 || end > 20) {
        return false;
    }
    const auto [ptr, ec] = std::from_chars(in.data(), in.data() + end, out);
    if (ec != std::errc{} || ptr != in.data() + end) {
        return false;
    }
    in.remove_prefix(end + 1);
    return true;
}

}  // namespace

std::string RegistryFoldCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return folded;
}

bool RegistryNamesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() && RegistryFoldCase(a) == RegistryFoldCase(b);
}

std::string SerializeRegistryValues(const std::vector<NamedRegistryValue>& values) {
    std::string out(kMagic);
    for (const auto& [name, value] : values) {
        const std::string data = value.type == kRegDword ? std::to_string(value.dword) : value.text;
        out += std::to_string(value.type) + ' ' + std::to_string(name.size()) + ' ' +
               std::to_string(data.size()) + '\n';
        out += name;
        out += data;
    }
    return out;
}

std::vector<NamedRegistryValue> ParseRegistryValues(std::string_view in) {
    std::vector<NamedRegistryValue> values;
    if (in.substr(0, kMagic.size()) != kMagic) {
        return values;
    }
    in.remove_prefix(kMagic.size());
    while (!in.empty()) {
        std::uint64_t type = 0, nameLength = 0, dataLength = 0;
        if (!ReadNumber(in, ' ', type) || !ReadNumber(in, ' ', nameLength) ||
            !ReadNumber(in, '\n', dataLength)) {
            break;
        }
        if (nameLength > in.size() || dataLength > in.size() - nameLength) {
            break;
        }
        NamedRegistryValue entry;
        entry.name = std::string(in.substr(0, nameLength));
        const std::string_view data = in.substr(nameLength, dataLength);
        in.remove_prefix(nameLength + dataLength);
        entry.value.type = static_cast<std::uint32_t>(type);
        if (type == kRegDword) {
            std::uint32_t number = 0;
            const auto [ptr, ec] = std::from_chars(data.data(), data.data() + data.size(), number);
            if (ec != std::errc{} || ptr != data.data() + data.size()) {
                break;
            }
            entry.value.dword = number;
        } else {
            entry.value.text = std::string(data);
        }
        values.push_back(std::move(entry));
    }
    return values;
}

}  // namespace platform
