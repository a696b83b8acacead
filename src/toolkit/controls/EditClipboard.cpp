#include "toolkit/controls/EditClipboard.h"

#include <SDL.h>

#include "toolkit/base/Utf.h"

namespace DuiLib {

namespace {

struct Selection {
    int (*set)(const char*);
    char* (*get)();
    SDL_bool (*has)();
    std::wstring local;
};

Selection& Clipboard() {
    static Selection selection{
        SDL_SetClipboardText, SDL_GetClipboardText, SDL_HasClipboardText, {}};
    return selection;
}

Selection& Primary() {
    static Selection selection{
        SDL_SetPrimarySelectionText, SDL_GetPrimarySelectionText, SDL_HasPrimarySelectionText, {}};
    return selection;
}

void Set(Selection& selection, const std::wstring& text) {
    selection.local = text;
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        selection.set(Narrow(text).c_str());
    }
}

std::wstring Get(Selection& selection) {
    if (SDL_WasInit(SDL_INIT_VIDEO) && selection.has()) {
        char* text = selection.get();
        std::wstring wide = Widen(text ? text : "");
        SDL_free(text);
        return wide;
    }
    return selection.local;
}

}  // namespace

void SetClipboardText(const std::wstring& text) {
    Set(Clipboard(), text);
}

std::wstring GetClipboardText() {
    return Get(Clipboard());
}

void SetPrimarySelectionText(const std::wstring& text) {
    Set(Primary(), text);
}

std::wstring GetPrimarySelectionText() {
    return Get(Primary());
}

}  // namespace DuiLib
