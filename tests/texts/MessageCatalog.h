#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

// Reads a compiled gettext catalog (.mo) into id -> translation, both UTF-8, without the
// header entry. Empty when the file is not a well-formed catalog.
std::optional<std::map<std::string, std::string>> ReadMessageCatalog(
    const std::filesystem::path& path);
