#include "toolkit/core/AttributeList.h"

#include "toolkit/base/Diagnostics.h"

namespace DuiLib {

void ForEachListedAttribute(
    std::wstring_view list,
    const std::function<void(std::wstring_view name, std::wstring_view value)>& visit) {
    std::size_t at = 0;
    while (at < list.size()) {
        std::size_t eq = list.find(L'=', at);
        if (eq == std::wstring_view::npos) {
            return;
        }
        std::size_t nameStart = list.find_first_not_of(L" \t\r\n", at);
        std::wstring_view attrName = list.substr(nameStart, eq - nameStart);
        while (!attrName.empty() && attrName.back() == L' ') {
            attrName.remove_suffix(1);
        }
        std::size_t open = list.find_first_of(L"\"'", eq);
        if (open == std::wstring_view::npos) {
            return;
        }
        std::size_t close = list.find(list[open], open + 1);
        if (close == std::wstring_view::npos) {
            ReportDiagnostic("unterminated value in attribute list");
            return;
        }
        visit(attrName, list.substr(open + 1, close - open - 1));
        at = close + 1;
    }
}

}  // namespace DuiLib
