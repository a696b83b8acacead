#pragma once

class IUIEffect;

// Creates and releases transition engines; one process-wide instance.
class IUiEffectManagerImpl {
public:
    virtual ~IUiEffectManagerImpl() = default;

    // A new engine owned by the caller until ReleaseEffectEngine; null if memory runs out.
    IUIEffect* CreateEffectEngine();
    // Deletes the engine and sets the caller's pointer to null. Clear its transitions first.
    void ReleaseEffectEngine(IUIEffect*& engine);
};

// The process-wide manager, constructed on first use.
IUiEffectManagerImpl* GetEffectManager();
