#include "program/Version.h"

#include "app/SkinArchive.h"

#ifndef VCX_VERSION
#define VCX_VERSION "unknown"
#endif
#ifndef VCX_COMMIT
#define VCX_COMMIT "unknown"
#endif

std::string VersionText(const std::string& executable) {
    std::string text = "vcx-online-installer " VCX_VERSION "\ncommit " VCX_COMMIT "\n";
    std::string why;
    // The digest is the one of the content as it inflates now, so a damaged copy says so
    // instead of naming the skin it was made with.
    const auto footer = skin_archive::FindInExecutable(executable, &why);
    if (footer && !skin_archive::LoadFromExecutable(executable, *footer, &why)) {
        text += "embedded skin damaged: " + why + "\n";
    } else if (footer) {
        text += "embedded skin sha256 " + footer->payloadSha256 + "\n";
    } else if (!why.empty()) {
        text += "embedded skin damaged: " + why + "\n";
    } else {
        text += "embedded skin none\n";
    }
    return text;
}
