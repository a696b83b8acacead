#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace DuiLib {

// Where a caret may stop in a text and where its words begin and end, by Pango's rules: a
// letter and its combining accents, or an emoji sequence, are one stop. Indices are character
// indices of the wide text, 0..length.
class TextBoundaries {
public:
    explicit TextBoundaries(std::wstring_view text);

    int Length() const { return static_cast<int>(stops_.size()) - 1; }
    // The next caret stop after `index` (the length at the end), and the one before (0).
    int NextStop(int index) const;
    int PreviousStop(int index) const;
    // The end of the word at or after `index`, and the start of the word before it (or at it).
    int NextWordEnd(int index) const;
    int PreviousWordStart(int index) const;
    // The caret stop at or before `index` (an index inside a cluster moves to its start).
    int StopAtOrBefore(int index) const;

private:
    enum : std::uint8_t { kCursor = 1, kWordStart = 2, kWordEnd = 4 };
    bool Has(int index, std::uint8_t flag) const;

    std::vector<std::uint8_t> stops_;
};

}  // namespace DuiLib
