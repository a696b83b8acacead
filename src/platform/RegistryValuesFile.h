#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/Registry.h"

// The on-disk form of one key's values. The parser takes whatever bytes are in the file
// (a crash of another program, a hand edit) and returns only the records that are whole.
namespace platform {

struct NamedRegistryValue {
    std::string name;
    RegistryValue value;
};

std::string SerializeRegistryValues(const std::vector<NamedRegistryValue>& values);
std::vector<NamedRegistryValue> ParseRegistryValues(std::string_view bytes);

// Value and key names compare without regard to ASCII case.
bool RegistryNamesEqual(std::string_view a, std::string_view b);
std::string RegistryFoldCase(std::string_view name);

}  // namespace platform
