#pragma once

#include <string>

// Makes sure a folder can be installed into, and says why not when it cannot.
namespace platform {

enum class FolderProblem {
    None,
    NotAFolder,    // the path, or a folder on the way to it, is a file
    CannotCreate,  // a missing folder on the way could not be made
    NotWritable,   // the folder exists but this account may not write into it
};

struct FolderCheck {
    FolderProblem problem = FolderProblem::None;
    // For the log: which path failed and the system's reason; "" when nothing failed.
    std::string cause;
};

// Creates the missing folders of the absolute UTF-8 path `folder` (mode 0755, links
// followed) and checks that the process may create files in it.
FolderCheck PrepareWritableFolder(const std::string& folder);

}  // namespace platform
