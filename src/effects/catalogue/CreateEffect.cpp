#include "effects/engine/CreateEffect.h"

#include <new>

#include "effects/catalogue/BlindsEffect.h"
#include "effects/catalogue/BlurEffect.h"
#include "effects/catalogue/ClockWipeEffect.h"
#include "effects/catalogue/ColorFadeEffect.h"
#include "effects/catalogue/CubeEffect.h"
#include "effects/catalogue/CubeInsideEffect.h"
#include "effects/catalogue/CurtainEffect.h"
#include "effects/catalogue/DissolveEffect.h"
#include "effects/catalogue/DoorEffect.h"
#include "effects/catalogue/FadeEffect.h"
#include "effects/catalogue/FlipEffect.h"
#include "effects/catalogue/FoldEffect.h"
#include "effects/catalogue/FunnelEffect.h"
#include "effects/catalogue/GradualEraseEffect.h"
#include "effects/catalogue/MosaicEffect.h"
#include "effects/catalogue/NoiseEffect.h"
#include "effects/catalogue/PagePeelEffect.h"
#include "effects/catalogue/PatchFlipEffect.h"
#include "effects/catalogue/PinWheelEffect.h"
#include "effects/catalogue/PushEffect.h"
#include "effects/catalogue/ScanEffect.h"
#include "effects/catalogue/ScatterEffect.h"
#include "effects/catalogue/SepcialBlindsEffect.h"
#include "effects/catalogue/ShrinkEffect.h"
#include "effects/catalogue/SpatialRotateEffect.h"
#include "effects/catalogue/SpatialmotionEffect.h"
#include "effects/catalogue/StackEffect.h"
#include "effects/catalogue/SwingEffect.h"
#include "effects/catalogue/TriangularprismEffect.h"
#include "effects/catalogue/WaveEffect.h"
#include "effects/catalogue/WhirlPoolEffect.h"
#include "effects/catalogue/ZoomBlurEffect.h"
#include "effects/catalogue/ZoomEffect.h"
#include "effects/slide/CreateSlideEffect.h"

namespace {

// Value-initialised (`new T()`): every field starts zeroed before the constructor runs.
template <typename T>
IEffect* Make() {
    return new (std::nothrow) T();
}

}  // namespace

IEffect* CreateEffect(unsigned effectId) {
    if (IEffect* slide = CreateSlideEffect(effectId)) {
        return slide;
    }
    switch (effectId) {
        case 2:
        case 3:
        case 4:
        case 5:
            return Make<CFlipEffect>();
        case 6:
            return Make<CMosaicEffect>();
        case 13:
        case 14:
            return Make<CBlindsEffect>();
        case 15:
        case 16:
            return Make<CSepcialBlindsEffect>();
        case 17:
        case 18:
        case 19:
        case 20:
            return Make<CScanEffect>();
        case 25:
            return Make<CFadeEffect>();
        case 26:
            return Make<CZoomEffect>();
        case 27:
            return Make<CShrinkEffect>();
        case 28:
            return Make<CSwingEffect>();
        case 29:
            return Make<CFunnelEffect>();
        case 30:
            return Make<CNoiseEffect>();
        case 31:
        case 32:
        case 33:
        case 34:
            return Make<CCubeEffect>();
        case 35:
        case 36:
        case 37:
        case 38:
            return Make<CGradualEraseEffect>();
        case 39:
        case 40:
        case 41:
        case 42:
            return Make<CPushEffect>();
        case 43:
            return Make<CDissolveEffect>();
        case 44:
            return Make<CCurtainEffect>();
        case 45:
        case 46:
        case 47:
        case 48:
            return Make<CTriangularprismEffect>();
        case 49:
        case 50:
        case 51:
        case 52:
            return Make<CCubeInsideEffect>();
        case 53:
        case 54:
        case 55:
        case 56:
            return Make<CSpatialmotionEffect>();
        case 57:
            return Make<CPatchFlipEffect>();
        case 58:
        case 59:
        case 60:
        case 61:
            return Make<CSpatialRotateEffect>();
        case 62:
            return Make<CDoorEffect>();
        case 63:
            return Make<CWhirlPoolEffect>();
        case 64:
            return Make<CScatterEffect>();
        case 65:
            return Make<CColorFadeEffect>();
        case 74:
            return Make<CClockWipeEffect>();
        case 75:
            return Make<CPinWheelEffect>();
        case 76:
            return Make<CPagePeelEffect>();
        case 77:
            return Make<CBlurEffect>();
        case 78:
            return Make<CWaveEffect>();
        case 79:
            return Make<CZoomBlurEffect>();
        case 80:
        case 81:
            return Make<CFoldEffect>();
        case 82:
        case 83:
        case 84:
        case 85:
            return Make<CStackEffect>();
        default:
            return nullptr;
    }
}
