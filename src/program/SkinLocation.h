#pragma once

#include <string>

// Where the program finds its skin. A skin_anima folder beside the executable always wins,
// so a publisher can re-skin a copy without rebuilding it; otherwise the skin carried inside
// the executable is unpacked once into the private runtime folder, into a folder named
// after its digest, and later runs (and other copies) reuse that folder.
struct SkinLocation {
    // Ends in "/". When nothing could be found it is still the folder beside the program,
    // so what is missing is named by whoever reads it.
    std::string folder;
    // For the log: "beside the program", "embedded, unpacked to ...", ...
    std::string how;
    // Why the embedded skin could not be used; empty when the skin was found.
    std::string error;
};

// `executable` is the program file, `runtimeFolder` the private runtime folder ("" when
// none is usable).
SkinLocation LocateSkin(const std::string& executable, const std::string& runtimeFolder);
