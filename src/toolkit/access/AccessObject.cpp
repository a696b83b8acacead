#include "toolkit/access/AccessObject.h"

#include <algorithm>

#include "toolkit/access/AccessDescription.h"
#include "toolkit/access/AccessInterfaces.h"
#include "toolkit/access/AccessTree.h"
#include "toolkit/base/Utf.h"
#include "toolkit/controls/ComboUI.h"
#include "toolkit/controls/EditUI.h"
#include "toolkit/controls/OptionUI.h"
#include "toolkit/core/FocusOrder.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/system/MessageQueue.h"
#include "toolkit/system/WindowWnd.h"

using DuiLib::access::Kind;

namespace {

typedef AtkObjectClass VcxAccessibleClass;
typedef VcxAccessible VcxActionable;
typedef VcxAccessibleClass VcxActionableClass;
typedef VcxAccessible VcxTextual;
typedef VcxAccessibleClass VcxTextualClass;
typedef VcxAccessible VcxEntry;
typedef VcxAccessibleClass VcxEntryClass;
typedef VcxAccessible VcxRanged;
typedef VcxAccessibleClass VcxRangedClass;
typedef VcxAccessible VcxWindow;
typedef VcxAccessibleClass VcxWindowClass;

void NoInterfaceMethods(AtkWindowIface*) {}

G_DEFINE_TYPE_WITH_CODE(VcxAccessible, vcx_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, DuiLib::access::InitComponent))
G_DEFINE_TYPE_WITH_CODE(VcxActionable, vcx_actionable, vcx_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, DuiLib::access::InitAction))
G_DEFINE_TYPE_WITH_CODE(VcxTextual, vcx_textual, vcx_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, DuiLib::access::InitText))
G_DEFINE_TYPE_WITH_CODE(VcxEntry, vcx_entry, vcx_textual_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT,
                                              DuiLib::access::InitEditableText))
G_DEFINE_TYPE_WITH_CODE(VcxRanged, vcx_ranged, vcx_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, DuiLib::access::InitValue))
G_DEFINE_TYPE_WITH_CODE(VcxWindow, vcx_window, vcx_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, NoInterfaceMethods))

VcxAccessible* Self(AtkObject* object) {
    return reinterpret_cast<VcxAccessible*>(object);
}

DuiLib::CWindowWnd* WindowOf(const DuiLib::CPaintManagerUI* manager) {
    return manager ? DuiLib::FromHandle(manager->GetPaintWindow()) : nullptr;
}

AtkRole AtkRoleOf(DuiLib::AccessRole role) {
    using DuiLib::AccessRole;
    switch (role) {
        case AccessRole::Panel:
            return ATK_ROLE_PANEL;
        case AccessRole::Image:
            return ATK_ROLE_IMAGE;
        case AccessRole::Label:
            return ATK_ROLE_LABEL;
        case AccessRole::PushButton:
            return ATK_ROLE_PUSH_BUTTON;
        case AccessRole::CheckBox:
            return ATK_ROLE_CHECK_BOX;
        case AccessRole::RadioButton:
            return ATK_ROLE_RADIO_BUTTON;
        case AccessRole::Link:
            return ATK_ROLE_LINK;
        case AccessRole::Entry:
            return ATK_ROLE_ENTRY;
        case AccessRole::ComboBox:
            return ATK_ROLE_COMBO_BOX;
        case AccessRole::List:
            return ATK_ROLE_LIST;
        case AccessRole::ListItem:
            return ATK_ROLE_LIST_ITEM;
        case AccessRole::ProgressBar:
            return ATK_ROLE_PROGRESS_BAR;
    }
    return ATK_ROLE_UNKNOWN;
}

std::vector<DuiLib::CControlUI*> ChildControls(VcxAccessible* self) {
    switch (self->kind) {
        case Kind::Window:
            if (self->manager && self->manager->GetRoot()) {
                return {self->manager->GetRoot()};
            }
            return {};
        case Kind::ComboList: {
            std::vector<DuiLib::CControlUI*> items;
            if (auto* combo = dynamic_cast<DuiLib::CComboUI*>(self->control)) {
                for (int i = 0; i < combo->GetCount(); ++i) {
                    items.push_back(combo->GetItemAt(i));
                }
            }
            return items;
        }
        case Kind::Control:
            return self->control ? DuiLib::AccessChildren(*self->control)
                                 : std::vector<DuiLib::CControlUI*>{};
    }
    return {};
}

bool HasComboList(VcxAccessible* self) {
    return self->kind == Kind::Control && dynamic_cast<DuiLib::CComboUI*>(self->control);
}

const gchar* GetName(AtkObject* object) {
    VcxAccessible* self = Self(object);
    if (object->name) {
        return object->name;  // set by a client through atk_object_set_name
    }
    self->reported->name = DuiLib::access::CurrentName(self);
    self->reported->nameUtf8 = DuiLib::Narrow(self->reported->name);
    return self->reported->nameUtf8.c_str();
}

const gchar* GetDescription(AtkObject* object) {
    VcxAccessible* self = Self(object);
    std::wstring description;
    if (self->kind == Kind::Control && self->control) {
        description = DuiLib::AccessDescription(*self->control);
    }
    self->reported->descriptionUtf8 = DuiLib::Narrow(description);
    return self->reported->descriptionUtf8.c_str();
}

AtkObject* GetParent(AtkObject* object) {
    VcxAccessible* self = Self(object);
    switch (self->kind) {
        case Kind::Window:
            return DuiLib::access::Root();
        case Kind::ComboList:
            return self->control ? DuiLib::access::AccessibleOf(self->control) : nullptr;
        case Kind::Control:
            break;
    }
    if (!self->control) {
        return nullptr;
    }
    DuiLib::CControlUI* parent = self->control->GetParent();
    if (!parent) {
        return DuiLib::access::AccessibleOfWindow(self->control->GetManager());
    }
    if (dynamic_cast<DuiLib::CComboUI*>(parent)) {
        return DuiLib::access::ComboListOf(parent);
    }
    return DuiLib::access::AccessibleOf(parent);
}

gint GetChildCount(AtkObject* object) {
    VcxAccessible* self = Self(object);
    return HasComboList(self) ? 1 : static_cast<gint>(ChildControls(self).size());
}

AtkObject* RefChild(AtkObject* object, gint index) {
    VcxAccessible* self = Self(object);
    AtkObject* child = nullptr;
    if (HasComboList(self)) {
        child = index == 0 ? DuiLib::access::ComboListOf(self->control) : nullptr;
    } else {
        std::vector<DuiLib::CControlUI*> children = ChildControls(self);
        if (index >= 0 && index < static_cast<gint>(children.size())) {
            child = DuiLib::access::AccessibleOf(children[static_cast<size_t>(index)]);
        }
    }
    return child ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

gint GetIndexInParent(AtkObject* object) {
    VcxAccessible* self = Self(object);
    if (self->kind == Kind::Window) {
        const auto& windows = DuiLib::access::Windows();
        auto found = std::find(windows.begin(), windows.end(), object);
        return found == windows.end() ? -1 : static_cast<gint>(found - windows.begin());
    }
    if (self->kind == Kind::ComboList) {
        return 0;
    }
    AtkObject* parent = GetParent(object);
    if (!self->control || !parent) {
        return -1;
    }
    std::vector<DuiLib::CControlUI*> siblings = ChildControls(Self(parent));
    auto found = std::find(siblings.begin(), siblings.end(), self->control);
    return found == siblings.end() ? -1 : static_cast<gint>(found - siblings.begin());
}

AtkRole GetRole(AtkObject* object) {
    VcxAccessible* self = Self(object);
    switch (self->kind) {
        case Kind::Window: {
            DuiLib::CWindowWnd* window = WindowOf(self->manager);
            return window && (window->IsModal() || window->GetOwner()) ? ATK_ROLE_DIALOG
                                                                       : ATK_ROLE_FRAME;
        }
        case Kind::ComboList:
            return ATK_ROLE_LIST;
        case Kind::Control:
            break;
    }
    return self->control ? AtkRoleOf(DuiLib::RoleOf(*self->control)) : ATK_ROLE_UNKNOWN;
}

AtkStateSet* RefStateSet(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    guint64 bits = DuiLib::access::CurrentStates(Self(object));
    for (int state = 0; state < ATK_STATE_LAST_DEFINED; ++state) {
        if (bits & (guint64{1} << state)) {
            atk_state_set_add_state(set, static_cast<AtkStateType>(state));
        }
    }
    return set;
}

AtkAttributeSet* GetAttributes(AtkObject* object) {
    VcxAccessible* self = Self(object);
    if (self->kind != Kind::Control || !self->control || self->control->GetName().empty()) {
        return nullptr;
    }
    // The control's layout name, for scripts that drive the installer through the bus.
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup("id");
    attribute->value = g_strdup(DuiLib::Narrow(self->control->GetName()).c_str());
    return g_slist_append(nullptr, attribute);
}

void Finalize(GObject* object) {
    VcxAccessible* self = Self(ATK_OBJECT(object));
    if (self->manager) {
        DuiLib::detail::KillOwnerTimers(self->manager->GetPaintWindow(),
                                        reinterpret_cast<std::uintptr_t>(self));
    }
    delete self->reported;
    self->reported = nullptr;
    G_OBJECT_CLASS(vcx_accessible_parent_class)->finalize(object);
}

void vcx_accessible_init(VcxAccessible* self) {
    self->control = nullptr;
    self->manager = nullptr;
    self->kind = Kind::Control;
    self->reported = new DuiLib::access::Reported();
}

void vcx_accessible_class_init(VcxAccessibleClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    klass->get_name = GetName;
    klass->get_description = GetDescription;
    klass->get_parent = GetParent;
    klass->get_n_children = GetChildCount;
    klass->ref_child = RefChild;
    klass->get_index_in_parent = GetIndexInParent;
    klass->get_role = GetRole;
    klass->ref_state_set = RefStateSet;
    klass->get_attributes = GetAttributes;
}

void vcx_actionable_init(VcxActionable*) {}
void vcx_actionable_class_init(VcxActionableClass*) {}
void vcx_textual_init(VcxTextual*) {}
void vcx_textual_class_init(VcxTextualClass*) {}
void vcx_entry_init(VcxEntry*) {}
void vcx_entry_class_init(VcxEntryClass*) {}
void vcx_ranged_init(VcxRanged*) {}
void vcx_ranged_class_init(VcxRangedClass*) {}
void vcx_window_init(VcxWindow*) {}
void vcx_window_class_init(VcxWindowClass*) {}

AtkObject* Make(GType type, Kind kind, DuiLib::CControlUI* control,
                DuiLib::CPaintManagerUI* manager) {
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    VcxAccessible* self = Self(object);
    self->kind = kind;
    self->control = control;
    self->manager = manager;
    atk_object_initialize(object, nullptr);
    return object;
}

void AddState(guint64& bits, AtkStateType state) {
    bits |= guint64{1} << state;
}

}  // namespace

namespace DuiLib::access {

VcxAccessible* AsAccessible(AtkObject* object) {
    return object && G_TYPE_CHECK_INSTANCE_TYPE(object, vcx_accessible_get_type()) ? Self(object)
                                                                                   : nullptr;
}

void RegisterAccessibleTypes() {
    for (GType type : {vcx_actionable_get_type(), vcx_entry_get_type(), vcx_ranged_get_type(),
                       vcx_window_get_type()}) {
        g_type_class_unref(g_type_class_ref(type));
    }
}

AtkObject* NewControlAccessible(CControlUI& control) {
    GType type = vcx_accessible_get_type();
    switch (RoleOf(control)) {
        case AccessRole::PushButton:
        case AccessRole::CheckBox:
        case AccessRole::RadioButton:
        case AccessRole::Link:
        case AccessRole::ComboBox:
        case AccessRole::ListItem:
            type = vcx_actionable_get_type();
            break;
        case AccessRole::Label:
            type = vcx_textual_get_type();
            break;
        case AccessRole::Entry:
            type = vcx_entry_get_type();
            break;
        case AccessRole::ProgressBar:
            type = vcx_ranged_get_type();
            break;
        default:
            break;
    }
    return Make(type, Kind::Control, &control, control.GetManager());
}

AtkObject* NewWindowAccessible(CPaintManagerUI& manager) {
    return Make(vcx_window_get_type(), Kind::Window, nullptr, &manager);
}

AtkObject* NewComboListAccessible(CControlUI& combo) {
    return Make(vcx_accessible_get_type(), Kind::ComboList, &combo, combo.GetManager());
}

std::wstring CurrentName(VcxAccessible* self) {
    switch (self->kind) {
        case Kind::Window: {
            CWindowWnd* window = WindowOf(self->manager);
            std::wstring title = window ? window->GetWindowText() : std::wstring();
            return self->manager ? WindowAccessName(*self->manager, title) : std::wstring();
        }
        case Kind::ComboList:
            return {};
        case Kind::Control:
            return self->control ? AccessName(*self->control) : std::wstring();
    }
    return {};
}

std::wstring CurrentText(VcxAccessible* self) {
    if (self->kind != Kind::Control || !self->control) {
        return {};
    }
    AccessRole role = RoleOf(*self->control);
    return role == AccessRole::Label || role == AccessRole::Entry ? self->control->GetText()
                                                                   : std::wstring();
}

guint64 CurrentStates(VcxAccessible* self) {
    guint64 bits = 0;
    if (self->kind == Kind::Window) {
        CWindowWnd* window = WindowOf(self->manager);
        if (!window) {
            AddState(bits, ATK_STATE_DEFUNCT);
            return bits;
        }
        bool shown = window->IsWindowVisible();
        if (shown) {
            AddState(bits, ATK_STATE_VISIBLE);
            AddState(bits, ATK_STATE_SHOWING);
        }
        if (window->IsWindowEnabled()) {
            AddState(bits, ATK_STATE_ENABLED);
            AddState(bits, ATK_STATE_SENSITIVE);
        }
        if (shown && self->manager->IsWindowActive()) {
            AddState(bits, ATK_STATE_ACTIVE);
        }
        if (window->IsModal()) {
            AddState(bits, ATK_STATE_MODAL);
        }
        return bits;
    }
    CControlUI* control = self->control;
    if (!control) {
        AddState(bits, ATK_STATE_DEFUNCT);
        return bits;
    }
    CWindowWnd* window = WindowOf(control->GetManager());
    bool windowShown = window && window->IsWindowVisible();
    if (self->kind == Kind::ComboList) {
        auto* combo = dynamic_cast<CComboUI*>(control);
        if (combo && combo->IsDropped() && windowShown && IsShownInTree(*combo)) {
            AddState(bits, ATK_STATE_VISIBLE);
            AddState(bits, ATK_STATE_SHOWING);
        }
        AddState(bits, ATK_STATE_ENABLED);
        AddState(bits, ATK_STATE_SENSITIVE);
        return bits;
    }
    auto* owningCombo = dynamic_cast<CComboUI*>(control->GetParent());
    if (control->IsVisible()) {
        AddState(bits, ATK_STATE_VISIBLE);
        // A combo's items show only in its open list.
        bool shown = owningCombo ? owningCombo->IsDropped() && IsShownInTree(*owningCombo)
                                 : IsShownInTree(*control);
        if (windowShown && shown) {
            AddState(bits, ATK_STATE_SHOWING);
        }
    }
    if (IsEnabledInTree(control)) {
        AddState(bits, ATK_STATE_ENABLED);
        AddState(bits, ATK_STATE_SENSITIVE);
    }
    if (IsFocusable(*control)) {
        AddState(bits, ATK_STATE_FOCUSABLE);
    }
    if (control->GetState() & UISTATE_FOCUSED) {
        AddState(bits, ATK_STATE_FOCUSED);
    }
    if (control->IsDefault()) {
        AddState(bits, ATK_STATE_DEFAULT);
    }
    switch (RoleOf(*control)) {
        case AccessRole::CheckBox:
        case AccessRole::RadioButton:
            AddState(bits, ATK_STATE_CHECKABLE);
            if (static_cast<COptionUI*>(control)->IsSelected()) {
                AddState(bits, ATK_STATE_CHECKED);
            }
            break;
        case AccessRole::Entry:
            AddState(bits, ATK_STATE_SINGLE_LINE);
            AddState(bits, ATK_STATE_SELECTABLE_TEXT);
            if (!static_cast<CEditUI*>(control)->IsReadOnly()) {
                AddState(bits, ATK_STATE_EDITABLE);
            }
            break;
        case AccessRole::ComboBox:
            AddState(bits, ATK_STATE_EXPANDABLE);
            if (static_cast<CComboUI*>(control)->IsDropped()) {
                AddState(bits, ATK_STATE_EXPANDED);
            }
            break;
        case AccessRole::ListItem:
            AddState(bits, ATK_STATE_SELECTABLE);
            if (owningCombo && owningCombo->GetItemAt(owningCombo->GetCurSel()) == control) {
                AddState(bits, ATK_STATE_SELECTED);
            }
            break;
        case AccessRole::Label:
            AddState(bits, ATK_STATE_MULTI_LINE);
            break;
        default:
            break;
    }
    return bits;
}

void Sever(VcxAccessible* self) {
    if (self->manager) {
        detail::KillOwnerTimers(self->manager->GetPaintWindow(),
                                reinterpret_cast<std::uintptr_t>(self));
    }
    self->control = nullptr;
    self->manager = nullptr;
}

}  // namespace DuiLib::access
