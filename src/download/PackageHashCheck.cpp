#include "download/PackageHashCheck.h"

#include "app/FileHelpers.h"
#include "app/InstallerLog.h"
#include "app/PathHelpers.h"
#include "app/TextConversion.h"
#include "download/ResumeJournal.h"
#include "platform/FileSha256.h"
#include "platform/RegularFileSize.h"

namespace {

// Far beyond any plan (one segment a processor); the walk stops at the first gap anyway.
constexpr int kMaxSegmentFiles = 1024;

}  // namespace

PackageHashResult CheckPackageHash(const std::wstring& packagePath,
                                   const std::optional<std::string>& expected) {
    if (!expected) {
        return PackageHashResult::NotNamed;
    }
    const std::string path = ToUtf8(packagePath);
    std::string error;
    const auto actual = platform::FileSha256(path, &error);
    if (!actual) {
        installer_log::Write("hash", path + ": " + error);
        return PackageHashResult::Differs;
    }
    if (*actual != *expected) {
        installer_log::Write("hash", path + ": SHA-256 " + *actual +
                                         " differs from the configuration's " + *expected);
        return PackageHashResult::Differs;
    }
    installer_log::Write("hash", path + ": SHA-256 " + *actual + " matches");
    return PackageHashResult::Matches;
}

bool CheckJoinedSize(const std::wstring& packagePath, std::uint64_t probedSize) {
    const std::string path = ToUtf8(packagePath);
    const auto size = platform::RegularFileSize(path);
    if (!size) {
        installer_log::Write("merge", path + ": refused: not a regular file after joining");
        return false;
    }
    if (*size != probedSize) {
        installer_log::Write("merge", path + ": refused: joined " + std::to_string(*size) +
                                          " bytes, the server announced " +
                                          std::to_string(probedSize));
        return false;
    }
    return true;
}

void DiscardRefusedPackage(const std::wstring& packagePath) {
    RemoveFile(packagePath);
    DiscardResume(packagePath);
    for (int index = 0; index < kMaxSegmentFiles; ++index) {
        if (!RemoveFile(packagePath + L"_" + std::to_wstring(index))) {
            break;
        }
    }
    installer_log::Write("hash", ToUtf8(packagePath) + ": removed with its segment files");
}
