#include "toolkit/render/AccessKeyText.h"

#include <cwctype>

namespace DuiLib {

AccessKeyText MarkAccessKey(std::wstring_view text, wchar_t key) {
    AccessKeyText marked{std::wstring(text), -1};
    if (key == 0) {
        return marked;
    }
    const wchar_t upper = static_cast<wchar_t>(std::towupper(key));
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<wchar_t>(std::towupper(text[i])) == upper) {
            marked.underline = static_cast<int>(i);
            return marked;
        }
    }
    marked.text += L'(';
    marked.underline = static_cast<int>(marked.text.size());
    marked.text += upper;
    marked.text += L')';
    return marked;
}

}  // namespace DuiLib
