#include "effects/engine/EffectManager.h"

#include "effects/engine/CWndEffect.h"

#include <new>

IUIEffect* IUiEffectManagerImpl::CreateEffectEngine() { return new (std::nothrow) CWndEffect(); }

void IUiEffectManagerImpl::ReleaseEffectEngine(IUIEffect*& engine) {
    delete engine;
    engine = nullptr;
}

IUiEffectManagerImpl* GetEffectManager() {
    static IUiEffectManagerImpl manager;
    return &manager;
}
