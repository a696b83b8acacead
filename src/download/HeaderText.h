#pragma once

#include <string_view>

// A header line's value as a server sent it, without the blanks and line end around it.
std::string_view TrimHeaderValue(std::string_view text);
