#pragma once

namespace Raster {

// Whether this processor runs the filters' 256-bit steps (AVX2, with the system saving its
// registers). Asked once; the filters keep a portable step for every other processor.
bool HasWideVectors();

}  // namespace Raster
