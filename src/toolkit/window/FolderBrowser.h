#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/base/UIDefs.h"

namespace DuiLib {

// How a program dresses the folder chooser in its own look and language.
struct FolderBrowserLook {
    // A layout file (relative to the resource path) with the controls "title", "up", "path",
    // "folders", "ok" and "cancel" (and optionally "closebtn", which cancels); empty, or a
    // file that cannot be built, gives the toolkit's own plain layout.
    std::wstring layoutFile;
    // The buttons' texts and the tooltips in the program's language: each button's layout
    // user data (else its text) is the key. Unset, they show as the layout has them.
    std::function<std::wstring(const std::wstring&)> translate;
};

// The toolkit's folder chooser: a modal window owned by `owner` with a title, a path line,
// the sub-folders of the current folder (double click or Enter opens one, "Up" goes to the
// parent) and OK/Cancel. Starts in the nearest existing folder at or above `start` (a folder
// the user typed that does not exist yet opens at its parent), else in the home folder.
// The chosen folder (absolute, UTF-8 file names widened), or nothing on Cancel or close.
std::optional<std::wstring> BrowseForFolder(HWND owner, std::wstring_view title,
                                            std::wstring_view start = L"",
                                            const FolderBrowserLook& look = {});

// The folder the chooser opens at for `start`: `start` when it is a folder, else its nearest
// existing parent folder; the home folder for a relative or empty path.
std::string NearestExistingFolder(std::string_view start);

}  // namespace DuiLib
