#pragma once

#include <string>

#include "download/RemoteProbe.h"

// Everything one run knows of one package, made once when the packages are chosen (from the
// configuration's address and pin, the probe's answer and Config.ini's driver line) and
// handed down as a value: the plan, the workers, the join, the checks and the installer
// queue read it here rather than look the package up again by its file name.
struct PackageSpec {
    std::string address;   // as the configuration names it (may carry credentials)
    std::wstring fileName; // the name it is saved under in the Downloads folder
    // Downloads folder + fileName; for a package found verified elsewhere (a layout, beside
    // the program), that file.
    std::wstring path;
    // Size, modification time, ETag and Last-Modified as probed, and the SHA-256 pin.
    RemoteFileInfo remote;
    // The driver description of Config.ini for fileName; empty: the package is not installed.
    std::wstring driver;

    std::uint32_t Size() const { return remote.size; }
    std::int64_t RemoteTime() const { return remote.time; }
    const std::optional<std::string>& Sha256() const { return remote.sha256; }
};
