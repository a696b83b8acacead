#include "effects/slide/CreateSlideEffect.h"

#include <new>

#include "effects/slide/BandSlideEffect.h"
#include "effects/slide/DampSlideEffect.h"
#include "effects/slide/InertiaSlideEffect.h"
#include "effects/slide/SlideEffect.h"

IEffect* CreateSlideEffect(unsigned effectId) {
    if (effectId >= 7 && effectId <= 10) {
        return new (std::nothrow) CSlideEffect();
    }
    if (effectId == 11 || effectId == 12) {
        return new (std::nothrow) CBandSlideEffect();
    }
    if (effectId >= 21 && effectId <= 24) {
        return new (std::nothrow) CInertiaSlideEffect();
    }
    if (effectId >= 66 && effectId <= 73) {
        return new (std::nothrow) CDampSlideEffect();
    }
    return nullptr;
}
