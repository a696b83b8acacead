#include "toolkit/system/Keys.h"

namespace DuiLib::detail {

namespace {

struct KeyPair {
    SDL_Keycode sdl;
    WPARAM vk;
};

constexpr KeyPair kKeys[] = {
    {SDLK_BACKSPACE, VK_BACK},  {SDLK_TAB, VK_TAB},       {SDLK_RETURN, VK_RETURN},
    {SDLK_KP_ENTER, VK_RETURN}, {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_SPACE, VK_SPACE},
    {SDLK_PAGEUP, VK_PRIOR},    {SDLK_PAGEDOWN, VK_NEXT}, {SDLK_END, VK_END},
    {SDLK_HOME, VK_HOME},       {SDLK_LEFT, VK_LEFT},     {SDLK_UP, VK_UP},
    {SDLK_RIGHT, VK_RIGHT},     {SDLK_DOWN, VK_DOWN},     {SDLK_INSERT, VK_INSERT},
    {SDLK_DELETE, VK_DELETE},   {SDLK_LSHIFT, VK_SHIFT},  {SDLK_RSHIFT, VK_SHIFT},
    {SDLK_LCTRL, VK_CONTROL},   {SDLK_RCTRL, VK_CONTROL}, {SDLK_LALT, VK_MENU},
    {SDLK_RALT, VK_MENU},
};

}  // namespace

WPARAM VirtualKeyFromSdl(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) {
        return static_cast<WPARAM>('A' + (key - SDLK_a));
    }
    if (key >= SDLK_0 && key <= SDLK_9) {
        return static_cast<WPARAM>(key);
    }
    if (key >= SDLK_F1 && key <= SDLK_F12) {
        return 0x70 + static_cast<WPARAM>(key - SDLK_F1);
    }
    for (const KeyPair& pair : kKeys) {
        if (pair.sdl == key) {
            return pair.vk;
        }
    }
    return 0;
}

SDL_Keycode SdlKeyFromVirtualKey(WPARAM vk) {
    if (vk >= 'A' && vk <= 'Z') {
        return SDLK_a + static_cast<SDL_Keycode>(vk - 'A');
    }
    if (vk >= '0' && vk <= '9') {
        return static_cast<SDL_Keycode>(vk);
    }
    if (vk >= 0x70 && vk <= 0x7B) {
        return SDLK_F1 + static_cast<SDL_Keycode>(vk - 0x70);
    }
    for (const KeyPair& pair : kKeys) {
        if (pair.vk == vk) {
            return pair.sdl;
        }
    }
    return SDLK_UNKNOWN;
}

LPARAM KeyStateFromSdl(Uint16 mod) {
    LPARAM keys = 0;
    if (mod & KMOD_ALT) {
        keys |= KF_ALTDOWN;
    }
    if (mod & KMOD_SHIFT) {
        keys |= KF_SHIFTDOWN;
    }
    if (mod & KMOD_CTRL) {
        keys |= KF_CTRLDOWN;
    }
    return keys;
}

Uint16 SdlModFromKeyState(LPARAM keys) {
    Uint16 mod = 0;
    if (keys & KF_ALTDOWN) {
        mod |= KMOD_LALT;
    }
    if (keys & KF_SHIFTDOWN) {
        mod |= KMOD_LSHIFT;
    }
    if (keys & KF_CTRLDOWN) {
        mod |= KMOD_LCTRL;
    }
    return mod;
}

}  // namespace DuiLib::detail
