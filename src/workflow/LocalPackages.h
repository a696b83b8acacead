#pragma once

#include <optional>
#include <string>

#include "download/PackageSpec.h"
#include "workflow/PackageSource.h"
#include "workflow/RemoteConfig.h"

// The packages an installation may take without downloading them: from a layout, from beside
// the program (a user who downloaded a package by hand and put it next to the installer),
// or already complete in the Downloads folder. Each is used only when verified, so a wrong
// file only costs a download. The installer checks the bytes it starts once more, whatever
// was found here.
class LocalPackages {
public:
    // Reads the configured layout, if any (its outcome goes to the log). `fetched` is the
    // configuration that arrived: empty when it could not be had. An https layout is read
    // and probed with `options`.
    LocalPackages(const ConfigResult& fetched, const TransferOptions& options);

    // The configuration to choose from: the fetched one, else the packages the layout names
    // (a layout is installable without the configuration server).
    const ConfigResult& Config() const { return config_; }
    // Why Config() is empty, in one line, or "".
    const std::string& NoConfigReason() const { return noConfigReason_; }

    // For an https layout: its address in place of `address` when it holds the version the
    // configuration names (same size and, when it pins one, same SHA-256) and answers with the
    // layout's size; `remote` is then the layout's, pinned to the layout's SHA-256, so the
    // joined download is checked against it.
    void PreferLayoutAddress(const std::wstring& fileName, std::string& address,
                             RemoteFileInfo& remote) const;

    // Whether a verified file can be installed for `package` instead of downloading it,
    // first found of: the layout folder (size and SHA-256 of layout.ini, the configuration's
    // SHA-256 and size when it arrived, a valid signature), the program's folder and the
    // Downloads path the package has (the configuration's SHA-256 when it pins one, else the
    // size and a valid signature; in Downloads also the size and time of an earlier
    // download). When found, `package.path` names the file and its pin is the hash it was
    // taken for, which the installer checks on the bytes it starts. `refusal` gets why the
    // layout's copy was not taken.
    bool Find(PackageSpec& package, std::string& refusal) const;

    // The layout is a folder and the configuration could not be had: a package the layout
    // cannot give cannot be downloaded either.
    bool OnlyFromLayout() const { return onlyFromLayout_; }
    // "the layout in /srv/layout/" for a line.
    std::string LayoutName() const;

private:
    bool FromLayout(PackageSpec& package, std::string& refusal) const;

    bool fetched_ = false;
    TransferOptions options_;
    ConfigResult config_;
    std::string noConfigReason_;
    std::optional<LoadedLayout> layout_;
    bool onlyFromLayout_ = false;
};
