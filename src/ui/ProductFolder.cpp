#include "ui/ProductFolder.h"

#include <algorithm>

#include "app/PathHelpers.h"
#include "app/TextConversion.h"
#include "platform/WritableFolder.h"

namespace {

std::wstring_view ProductFolderName(std::wstring_view defaultDirName) {
    return defaultDirName.empty() ? defaultDirName : defaultDirName.substr(1);
}

}  // namespace

std::wstring NormaliseFolder(std::wstring_view path) {
    std::wstring folder;
    folder.reserve(path.size());
    for (wchar_t ch : path) {
        if (ch != L'/' || folder.empty() || folder.back() != L'/') {
            folder.push_back(ch);
        }
    }
    return TrimTrailingSeparators(folder);
}

std::wstring TypedInstallFolder(std::wstring_view path, std::wstring_view defaultDirName) {
    std::wstring folder = NormaliseFolder(path);
    if (!LastComponentEquals(folder, ProductFolderName(defaultDirName))) {
        folder += defaultDirName;
    }
    return folder;
}

std::wstring ChosenInstallFolder(std::wstring_view path, std::wstring_view defaultDirName) {
    if (LastComponentEquals(path, ProductFolderName(defaultDirName))) {
        return std::wstring(path);
    }
    return NormaliseFolder(path) + std::wstring(defaultDirName);
}

bool IsPassableFolder(std::wstring_view path) {
    return std::none_of(path.begin(), path.end(), [](wchar_t ch) {
        return ch == L'"' || ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0);
    });
}

InstallFolderCheck PrepareInstallFolder(std::wstring_view typed, std::wstring_view defaultDirName) {
    InstallFolderCheck check;
    if (!IsPassableFolder(typed)) {
        check.refusal = FolderRefusal::Unpassable;
        check.cause = "quote or control character in \"" + ToUtf8(typed) + "\"";
        return check;
    }
    if (typed.empty() || typed.front() != L'/') {
        check.refusal = FolderRefusal::NotAbsolute;
        check.cause = "not an absolute path: \"" + ToUtf8(typed) + "\"";
        return check;
    }
    check.folder = TypedInstallFolder(typed, defaultDirName);
    const platform::FolderCheck ready = platform::PrepareWritableFolder(ToUtf8(check.folder));
    check.cause = ready.cause;
    switch (ready.problem) {
        case platform::FolderProblem::None:
            break;
        case platform::FolderProblem::NotAFolder:
            check.refusal = FolderRefusal::NotAFolder;
            break;
        case platform::FolderProblem::CannotCreate:
            check.refusal = FolderRefusal::CannotCreate;
            break;
        case platform::FolderProblem::NotWritable:
            check.refusal = FolderRefusal::NotWritable;
            break;
    }
    return check;
}
