#pragma once

#include <optional>
#include <string>

#include "download/LayoutIni.h"
#include "download/TransferOptions.h"

// Where an installation may take its packages from besides their download addresses: a
// layout (a folder that `vcx-install --layout` filled, on a local disk or a file share, or
// the same folder served over https). The first of these is used:
// - the folder given to `vcx-install --from` (UsePackageSource);
// - VCX_PACKAGE_SOURCE: a folder, or an https address of a layout folder;
// - the executable's own folder, when a layout.ini lies beside it (a layout copied
//   together with the installer).
struct PackageSourceSetting {
    // A folder or an https address, ending in "/"; empty when there is no layout.
    std::string location;
    // How it was chosen, for the log ("--from", "VCX_PACKAGE_SOURCE", ...).
    std::string origin;
    bool IsHttps() const { return location.starts_with("https://"); }
    bool Empty() const { return location.empty(); }
};

// Chooses the layout folder for this process, over the environment and the executable's
// folder. Before any installation starts.
void UsePackageSource(const std::string& folder, const std::string& origin);
// The setting as chosen above (the environment and the executable's folder are looked at on
// every call, so a layout.ini put there later counts).
PackageSourceSetting ConfiguredPackageSource();

// A layout and where it was read.
struct LoadedLayout {
    PackageSourceSetting source;
    LayoutIndex index;
    // The name or address of one of its packages.
    std::string PackageLocation(const LayoutPackage& package) const {
        return source.location + package.fileName;
    }
};

// Reads layout.ini of `source`: from a folder without following a link and with the size
// limit, from an https address with the configuration fetch's rules (verified certificate,
// https redirects only, the body limit). nullopt with the cause in `failure` when it is
// missing, unreadable or refused (see ParseLayoutIni); an address other than https is
// refused.
std::optional<LoadedLayout> LoadLayout(const PackageSourceSetting& source,
                                       const TransferOptions& options,
                                       std::string* failure = nullptr);
