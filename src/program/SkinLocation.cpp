#include "program/SkinLocation.h"

#include "app/SkinArchive.h"
#include "platform/FileTree.h"

SkinLocation LocateSkin(const std::string& executable, const std::string& runtimeFolder) {
    const auto slash = executable.rfind('/');
    const std::string besideFolder =
        (slash == std::string::npos ? std::string() : executable.substr(0, slash + 1)) +
        "skin_anima/";
    SkinLocation location{besideFolder, "beside the program", ""};
    if (platform::IsFolder(besideFolder)) {
        return location;
    }
    std::string why;
    const std::optional<skin_archive::Footer> footer =
        skin_archive::FindInExecutable(executable, &why);
    if (!footer) {
        location.error = why.empty() ? "no skin_anima folder beside the program and no skin "
                                       "inside it"
                                     : why;
        return location;
    }
    if (runtimeFolder.empty()) {
        location.error = "no private runtime folder to unpack the embedded skin into";
        return location;
    }
    // Sixteen digits of the digest tell skins apart; the whole digest was checked when the
    // folder was made.
    const std::string target = runtimeFolder + "skin-" + footer->payloadSha256.substr(0, 16) + "/";
    if (platform::IsFolder(target)) {
        return {target, "embedded, unpacked earlier to " + target, ""};
    }
    const auto files = skin_archive::LoadFromExecutable(executable, *footer, &why);
    if (!files) {
        location.error = why;
        return location;
    }
    switch (platform::PublishFileTree(target, *files, &why)) {
        case platform::PublishOutcome::Published:
            return {target, "embedded, unpacked to " + target, ""};
        case platform::PublishOutcome::AlreadyThere:
            return {target, "embedded, unpacked by another copy to " + target, ""};
        case platform::PublishOutcome::Failed:
            break;
    }
    location.error = "cannot unpack the embedded skin: " + why;
    return location;
}
