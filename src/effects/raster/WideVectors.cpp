#include "effects/raster/WideVectors.h"

namespace Raster {

bool HasWideVectors() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
#else
    return false;
#endif
}

}  // namespace Raster
