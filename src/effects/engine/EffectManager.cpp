#include "effects/engine/EffectManager.h"

#include <new>

#include "effects/engine/CWndEffect.h"

IUIEffect* IUiEffectManagerImpl::CreateEffectEngine() {
    return new (std::nothrow) CWndEffect();
}

void IUiEffectManagerImpl::ReleaseEffectEngine(IUIEffect*& engine) {
    delete engine;
    engine = nullptr;
}

IUiEffectManagerImpl* GetEffectManager() {
    static IUiEffectManagerImpl manager;
    return &manager;
}
