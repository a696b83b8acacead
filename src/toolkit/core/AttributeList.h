#pragma once

#include <functional>
#include <string_view>

namespace DuiLib {

// Each `name="value"` (or `name='value'`) of an attribute list, as a layout's `Default` element
// gives them for a kind of control, in their order. An unterminated value ends the list and is
// reported.
void ForEachListedAttribute(
    std::wstring_view list,
    const std::function<void(std::wstring_view name, std::wstring_view value)>& visit);

}  // namespace DuiLib
