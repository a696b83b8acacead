#pragma once

#include <optional>
#include <string>

// A package ready to be started: a private copy of a downloaded package, made from one
// open of the file (never through a symbolic link), verified, and executable only by us.
// What is started is exactly what was verified, whatever happens meanwhile to the file in
// the Downloads folder (a folder others may be able to write).
namespace platform {

// What preparing a package found, for the installer log.
struct PackageCheck {
    std::string signerSubject;  // when it was verified
    std::string failure;        // a few words when it was not ("not signed")
};

class VerifiedPackage {
public:
    // Copies `path` into a fresh folder of the private runtime folder (mode 0700) and
    // verifies the copy against `trustFolder` (by default the shipped trust). Nothing when
    // the package cannot be read, the runtime folder is missing or the signature does not
    // verify; then no copy is left behind. `check`, when given, receives what was found.
    static std::optional<VerifiedPackage> Prepare(const std::string& path,
                                                  PackageCheck* check = nullptr);
    static std::optional<VerifiedPackage> Prepare(const std::string& path,
                                                  const std::string& trustFolder,
                                                  PackageCheck* check = nullptr);

    VerifiedPackage(VerifiedPackage&& other) noexcept;
    VerifiedPackage& operator=(VerifiedPackage&& other) noexcept;
    VerifiedPackage(const VerifiedPackage&) = delete;
    VerifiedPackage& operator=(const VerifiedPackage&) = delete;
    // Deletes the copy and its folder.
    ~VerifiedPackage();

    // The copy to start; it keeps the package's file name.
    const std::string& Path() const { return path_; }

private:
    static std::optional<VerifiedPackage> PrepareChecked(const std::string& path,
                                                         const std::string& trustFolder,
                                                         PackageCheck& check);
    VerifiedPackage(std::string folder, std::string path)
        : folder_(std::move(folder)), path_(std::move(path)) {}
    void Remove();

    std::string folder_;
    std::string path_;
};

}  // namespace platform
