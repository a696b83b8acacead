#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/base/UIDefs.h"

namespace DuiLib {

// The toolkit's folder chooser: a modal window owned by `owner` with a title, a path line,
// the sub-folders of the current folder (double click or Enter opens one, "Up" goes to the
// parent) and OK/Cancel. Starts in `start` when it is a folder, else in the home folder.
// The chosen folder (absolute, UTF-8 file names widened), or nothing on Cancel or close.
std::optional<std::wstring> BrowseForFolder(HWND owner, std::wstring_view title,
                                            std::wstring_view start = L"");

}  // namespace DuiLib
