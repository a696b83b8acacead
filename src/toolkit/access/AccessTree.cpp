#include "toolkit/access/AccessTree.h"

#include <algorithm>
#include <map>

#include "toolkit/access/AccessObject.h"
#include "toolkit/access/AccessRoot.h"
#include "toolkit/base/Utf.h"
#include "toolkit/controls/ComboUI.h"
#include "toolkit/controls/ProgressUI.h"
#include "toolkit/core/AccessHooks.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/system/MessageQueue.h"
#include "toolkit/system/WindowWnd.h"

namespace DuiLib::access {

namespace {

constexpr UINT kValueTimer = 2;

// Owns one reference to each object; the bridge takes its own while it exports one.
struct Registry {
    std::map<CControlUI*, AtkObject*> controls;
    std::map<CControlUI*, AtkObject*> comboLists;
    std::map<CPaintManagerUI*, AtkObject*> windowOf;
    std::vector<AtkObject*> windows;
};

Registry& Objects() {
    static Registry registry;
    return registry;
}

bool KnownWindow(CPaintManagerUI* manager) {
    return manager && Objects().windowOf.contains(manager);
}

void Remember(VcxAccessible* self) {
    self->reported->states = CurrentStates(self);
    self->reported->statesKnown = true;
    self->reported->name = CurrentName(self);
    self->reported->text = CurrentText(self);
    if (auto* bar = dynamic_cast<CProgressUI*>(self->control)) {
        self->reported->value = bar->GetValue();
    }
}

void AnnounceStates(VcxAccessible* self) {
    guint64 now = CurrentStates(self);
    guint64 before = self->reported->states;
    self->reported->states = now;
    if (now == before) {
        return;
    }
    auto* object = ATK_OBJECT(self);
    // Focus last, so a reader hears the new state of the control before moving to it.
    for (int state = 0; state < ATK_STATE_LAST_DEFINED; ++state) {
        guint64 bit = guint64{1} << state;
        if (state != ATK_STATE_FOCUSED && ((now ^ before) & bit)) {
            atk_object_notify_state_change(object, static_cast<AtkStateType>(state),
                                           (now & bit) != 0);
        }
    }
    guint64 focused = guint64{1} << ATK_STATE_FOCUSED;
    if ((now ^ before) & focused) {
        atk_object_notify_state_change(object, ATK_STATE_FOCUSED, (now & focused) != 0);
        if (now & focused) {
            G_GNUC_BEGIN_IGNORE_DEPRECATIONS
            atk_focus_tracker_notify(object);
            G_GNUC_END_IGNORE_DEPRECATIONS
        }
    }
}

void AnnounceName(VcxAccessible* self) {
    std::wstring name = CurrentName(self);
    if (name != self->reported->name) {
        self->reported->name = name;
        g_object_notify(G_OBJECT(self), "accessible-name");
    }
}

void AnnounceText(VcxAccessible* self) {
    std::wstring text = CurrentText(self);
    std::wstring& before = self->reported->text;
    if (text == before) {
        return;
    }
    auto* object = G_OBJECT(self);
    if (!before.empty()) {
        g_signal_emit_by_name(object, "text-remove", 0, static_cast<gint>(before.size()),
                              Narrow(before).c_str());
    }
    before = text;
    if (!text.empty()) {
        g_signal_emit_by_name(object, "text-insert", 0, static_cast<gint>(text.size()),
                              Narrow(text).c_str());
    }
}

void AnnounceValue(VcxAccessible* self) {
    auto* bar = dynamic_cast<CProgressUI*>(self->control);
    if (!bar || bar->GetValue() == self->reported->value) {
        return;
    }
    self->reported->value = bar->GetValue();
    g_signal_emit_by_name(G_OBJECT(self), "value-changed", static_cast<gdouble>(bar->GetValue()),
                          nullptr);
    // Readers that follow the older property event hear it too.
    g_object_notify(G_OBJECT(self), "accessible-value");
}

void ValueChanged(VcxAccessible* self) {
    auto decision = self->reported->throttle.Changed(ValueThrottle::Clock::now());
    if (decision.announceNow) {
        AnnounceValue(self);
        return;
    }
    if (!decision.arm || !self->manager) {
        return;
    }
    HWND hwnd = self->manager->GetPaintWindow();
    auto owner = reinterpret_cast<std::uintptr_t>(self);
    auto ms = std::chrono::ceil<std::chrono::milliseconds>(decision.wait).count();
    // The timer dies with the object (finalize and Sever kill it).
    detail::SetTimer(hwnd, owner, kValueTimer, static_cast<UINT>(std::max<long long>(ms, 1)),
                     [self, hwnd, owner] {
                         detail::KillTimer(hwnd, owner, kValueTimer);
                         self->reported->throttle.Fired(ValueThrottle::Clock::now());
                         AnnounceValue(self);
                     });
}

// Every object of the window, looked at again after a change that may show in several.
void RefreshWindow(CPaintManagerUI* manager, bool names) {
    std::vector<VcxAccessible*> objects;
    for (auto& [control, object] : Objects().controls) {
        VcxAccessible* self = AsAccessible(object);
        if (self->manager == manager) {
            objects.push_back(self);
        }
    }
    for (auto& [combo, object] : Objects().comboLists) {
        VcxAccessible* self = AsAccessible(object);
        if (self->manager == manager) {
            objects.push_back(self);
        }
    }
    if (auto found = Objects().windowOf.find(manager); found != Objects().windowOf.end()) {
        objects.push_back(AsAccessible(found->second));
    }
    for (VcxAccessible* self : objects) {
        AnnounceStates(self);
        if (names) {
            AnnounceName(self);
        }
    }
}

void Drop(std::map<CControlUI*, AtkObject*>& map, CControlUI* control) {
    auto found = map.find(control);
    if (found == map.end()) {
        return;
    }
    AtkObject* object = found->second;
    map.erase(found);
    Sever(AsAccessible(object));
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    g_object_unref(object);
}

// Clears from what an object remembers the part a hint changed, so it is announced.
void ForgetNews(VcxAccessible* self, AccessHint hint) {
    Reported& reported = *self->reported;
    switch (hint) {
        case AccessHint::States:
            reported.states &= ~(guint64{1} << ATK_STATE_FOCUSED | guint64{1} << ATK_STATE_CHECKED);
            break;
        case AccessHint::Shown:
            reported.states &= ~(guint64{1} << ATK_STATE_SHOWING | guint64{1} << ATK_STATE_VISIBLE);
            break;
        case AccessHint::Text:
            reported.text.clear();
            break;
        case AccessHint::Value:
            reported.value = -1;
            break;
        default:
            break;
    }
}

class Listener final : public IAccessListener {
public:
    void ControlHint(CControlUI& control, AccessHint hint) override {
        if (hint == AccessHint::Gone) {
            Drop(Objects().comboLists, &control);
            Drop(Objects().controls, &control);
            return;
        }
        CPaintManagerUI* manager = control.GetManager();
        if (!KnownWindow(manager)) {
            return;
        }
        // A reader learns of what changes where it can see it, whether or not it asked before.
        bool existed = Lookup(Objects().controls, &control) != nullptr;
        AtkObject* object = control.IsVisible() ? AccessibleOf(&control)
                                                : Lookup(Objects().controls, &control);
        VcxAccessible* self = AsAccessible(object);
        if (self && !existed) {
            // Made now, after the change: what the change brought is still news.
            ForgetNews(self, hint);
        }
        switch (hint) {
            case AccessHint::States:
                RefreshWindow(manager, false);
                break;
            case AccessHint::Shown:
                // What shows now may be placed now, and named by its row.
                RefreshWindow(manager, true);
                break;
            case AccessHint::Text:
                if (self) {
                    AnnounceText(self);
                }
                RefreshWindow(manager, true);
                break;
            case AccessHint::Caret:
                if (self && ATK_IS_TEXT(self)) {
                    g_signal_emit_by_name(G_OBJECT(self), "text-caret-moved",
                                          atk_text_get_caret_offset(ATK_TEXT(self)));
                }
                break;
            case AccessHint::Value:
                if (self) {
                    ValueChanged(self);
                }
                break;
            case AccessHint::Gone:
                break;
        }
    }

    void WindowHint(CPaintManagerUI& manager, DuiLib::WindowHint hint) override {
        Registry& objects = Objects();
        switch (hint) {
            case WindowHint::Created: {
                if (KnownWindow(&manager)) {
                    return;
                }
                AtkObject* window = NewWindowAccessible(manager);
                objects.windowOf[&manager] = window;
                objects.windows.push_back(window);
                Remember(AsAccessible(window));
                g_signal_emit_by_name(Root(), "children-changed::add",
                                      static_cast<gint>(objects.windows.size() - 1), window);
                return;
            }
            case WindowHint::Shown:
                if (AtkObject* window = Lookup(objects.windowOf, &manager)) {
                    RefreshWindow(&manager, true);
                    g_signal_emit_by_name(window, "create");
                }
                return;
            case WindowHint::Activated:
            case WindowHint::Deactivated:
                if (AtkObject* window = Lookup(objects.windowOf, &manager)) {
                    RefreshWindow(&manager, false);
                    g_signal_emit_by_name(window, hint == WindowHint::Activated ? "activate"
                                                                                : "deactivate");
                }
                return;
            case WindowHint::Gone:
                Forget(manager);
                return;
        }
    }

private:
    template <typename Key>
    static AtkObject* Lookup(const std::map<Key*, AtkObject*>& map, Key* key) {
        auto found = map.find(key);
        return found == map.end() ? nullptr : found->second;
    }

    static void Forget(CPaintManagerUI& manager) {
        Registry& objects = Objects();
        auto found = objects.windowOf.find(&manager);
        if (found == objects.windowOf.end()) {
            return;
        }
        AtkObject* window = found->second;
        objects.windowOf.erase(found);
        // Its controls go with it; they must not reach back into a tree being torn down.
        for (auto* map : {&objects.controls, &objects.comboLists}) {
            for (auto& [control, object] : *map) {
                if (AsAccessible(object)->manager == &manager) {
                    Sever(AsAccessible(object));
                }
            }
        }
        auto at = std::find(objects.windows.begin(), objects.windows.end(), window);
        gint index = static_cast<gint>(at - objects.windows.begin());
        objects.windows.erase(at);
        g_signal_emit_by_name(window, "destroy");
        Sever(AsAccessible(window));
        atk_object_notify_state_change(window, ATK_STATE_DEFUNCT, TRUE);
        g_signal_emit_by_name(Root(), "children-changed::remove", index, window);
        g_object_unref(window);
    }
};

Listener& TheListener() {
    static Listener listener;
    return listener;
}

}  // namespace

void StartTree() {
    SetAccessListener(&TheListener());
}

AtkObject* Root() {
    return AccessRoot();
}

const std::vector<AtkObject*>& Windows() {
    return Objects().windows;
}

AtkObject* AccessibleOf(CControlUI* control) {
    if (!control || !KnownWindow(control->GetManager())) {
        return nullptr;
    }
    auto& controls = Objects().controls;
    if (auto found = controls.find(control); found != controls.end()) {
        return found->second;
    }
    AtkObject* object = NewControlAccessible(*control);
    controls[control] = object;
    Remember(AsAccessible(object));
    return object;
}

AtkObject* AccessibleOfWindow(CPaintManagerUI* manager) {
    auto found = Objects().windowOf.find(manager);
    return found == Objects().windowOf.end() ? nullptr : found->second;
}

AtkObject* ComboListOf(CControlUI* combo) {
    if (!combo || !KnownWindow(combo->GetManager())) {
        return nullptr;
    }
    auto& lists = Objects().comboLists;
    if (auto found = lists.find(combo); found != lists.end()) {
        return found->second;
    }
    AtkObject* object = NewComboListAccessible(*combo);
    lists[combo] = object;
    Remember(AsAccessible(object));
    return object;
}

}  // namespace DuiLib::access
