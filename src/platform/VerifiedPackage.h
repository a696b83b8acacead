#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/UniqueFd.h"

// A package ready to be started, made from one open of the downloaded file (never through a
// symbolic link). Its SHA-256, when one is expected, and its signature are checked on the
// very bytes that are started, whatever happens meanwhile to the name in the Downloads folder
// (a folder others may be able to write):
// - a private copy in a fresh folder of the private runtime folder, when that folder has
//   room for it;
// - otherwise the downloaded file itself, through the descriptor that was checked, when it
//   is a regular file of ours that nobody else may write (a package of gigabytes never
//   fits a runtime folder kept in memory).
namespace platform {

// What preparing a package found, for the installer log.
struct PackageCheck {
    std::string signerSubject;  // when it was verified
    std::string sha256;         // of the bytes checked, when a hash was expected
    std::string where;          // where it starts from ("a private copy in ...", "in place")
    std::string failure;        // a sentence when it was refused ("its signature ...")
};

class VerifiedPackage {
public:
    // Room the runtime folder keeps beside a copy, for the named objects and the progress
    // file that live there too.
    static constexpr std::uint64_t kRuntimeReserve = 1u << 20;

    // Prepares `path`, verified against `trustFolder` (by default the shipped trust) and,
    // when `expectedSha256` (64 lower-case hex digits) is given, required to hash to it.
    // Nothing when any check fails; then no copy is left behind and `check` (when given)
    // says why in words.
    static std::optional<VerifiedPackage> Prepare(const std::string& path,
                                                  const std::optional<std::string>& expectedSha256,
                                                  PackageCheck* check = nullptr);
    static std::optional<VerifiedPackage> Prepare(const std::string& path,
                                                  const std::optional<std::string>& expectedSha256,
                                                  const std::string& trustFolder,
                                                  PackageCheck* check = nullptr);

    VerifiedPackage(VerifiedPackage&& other) noexcept;
    VerifiedPackage& operator=(VerifiedPackage&& other) noexcept;
    VerifiedPackage(const VerifiedPackage&) = delete;
    VerifiedPackage& operator=(const VerifiedPackage&) = delete;
    // Deletes the copy and its folder, or closes the checked descriptor.
    ~VerifiedPackage();

    // The name the package is started under (its first argument): the copy, which keeps
    // the package's file name, or the downloaded file.
    const std::string& Path() const { return path_; }
    // The file to execute: the copy, or the checked descriptor ("/proc/self/fd/N"), valid
    // while this object lives.
    const std::string& Executable() const { return executable_; }
    bool InPlace() const { return descriptor_.Valid(); }

private:
    VerifiedPackage() = default;
    static std::optional<VerifiedPackage> PrepareChecked(
        const std::string& path, const std::optional<std::string>& expectedSha256,
        const std::string& trustFolder, PackageCheck& check);
    void Remove();

    std::string folder_;  // the copy's private folder; empty when started in place
    std::string path_;
    std::string executable_;
    UniqueFd descriptor_;  // the checked downloaded file, when started in place
};

}  // namespace platform
