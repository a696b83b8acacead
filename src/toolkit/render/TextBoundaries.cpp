#include "toolkit/render/TextBoundaries.h"

#include <pango/pango.h>

#include <algorithm>
#include <string>

#include "toolkit/base/Utf.h"

namespace DuiLib {

TextBoundaries::TextBoundaries(std::wstring_view text) {
    std::string utf8 = Narrow(text);
    auto count = static_cast<int>(g_utf8_strlen(utf8.c_str(), static_cast<gssize>(utf8.size())));
    std::vector<PangoLogAttr> attrs(static_cast<std::size_t>(count) + 1);
    pango_get_log_attrs(utf8.c_str(), static_cast<int>(utf8.size()), -1,
                        pango_language_get_default(), attrs.data(), static_cast<int>(attrs.size()));
    stops_.resize(attrs.size());
    for (std::size_t i = 0; i < attrs.size(); ++i) {
        stops_[i] = static_cast<std::uint8_t>((attrs[i].is_cursor_position ? kCursor : 0) |
                                              (attrs[i].is_word_start ? kWordStart : 0) |
                                              (attrs[i].is_word_end ? kWordEnd : 0));
    }
    // Both ends are always stops.
    stops_.front() |= kCursor;
    stops_.back() |= kCursor;
}

bool TextBoundaries::Has(int index, std::uint8_t flag) const {
    return index >= 0 && index <= Length() && (stops_[static_cast<std::size_t>(index)] & flag);
}

int TextBoundaries::NextStop(int index) const {
    int i = std::clamp(index + 1, 0, Length());
    while (i < Length() && !Has(i, kCursor)) {
        ++i;
    }
    return i;
}

int TextBoundaries::PreviousStop(int index) const {
    int i = std::clamp(index - 1, 0, Length());
    while (i > 0 && !Has(i, kCursor)) {
        --i;
    }
    return i;
}

int TextBoundaries::StopAtOrBefore(int index) const {
    int i = std::clamp(index, 0, Length());
    while (i > 0 && !Has(i, kCursor)) {
        --i;
    }
    return i;
}

int TextBoundaries::NextWordEnd(int index) const {
    int i = std::clamp(index + 1, 0, Length());
    while (i < Length() && !Has(i, kWordEnd)) {
        ++i;
    }
    return i;
}

int TextBoundaries::PreviousWordStart(int index) const {
    int i = std::clamp(index - 1, 0, Length());
    while (i > 0 && !Has(i, kWordStart)) {
        --i;
    }
    return i;
}

}  // namespace DuiLib
