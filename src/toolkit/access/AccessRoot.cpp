#include "toolkit/access/AccessRoot.h"

#include <errno.h>

#include <map>
#include <string>

#include "toolkit/access/AccessObject.h"
#include "toolkit/access/AccessTree.h"

namespace {

typedef AtkObject VcxApplication;
typedef AtkObjectClass VcxApplicationClass;

G_DEFINE_TYPE(VcxApplication, vcx_application, ATK_TYPE_OBJECT)

const gchar* ApplicationName(AtkObject* object) {
    if (object->name) {
        return object->name;
    }
    const gchar* program = g_get_prgname();
    return program ? program : program_invocation_short_name;
}

gint WindowCount(AtkObject*) {
    return static_cast<gint>(DuiLib::access::Windows().size());
}

AtkObject* RefWindow(AtkObject*, gint index) {
    const auto& windows = DuiLib::access::Windows();
    if (index < 0 || index >= static_cast<gint>(windows.size())) {
        return nullptr;
    }
    return ATK_OBJECT(g_object_ref(windows[static_cast<size_t>(index)]));
}

AtkObject* NoParent(AtkObject*) {
    return nullptr;
}

void vcx_application_init(VcxApplication* object) {
    object->role = ATK_ROLE_APPLICATION;
}

void vcx_application_class_init(VcxApplicationClass* klass) {
    klass->get_name = ApplicationName;
    klass->get_n_children = WindowCount;
    klass->ref_child = RefWindow;
    klass->get_parent = NoParent;
}

AtkObject* GetRoot() {
    return DuiLib::access::AccessRoot();
}

const gchar* ToolkitName() {
    return "vcx-toolkit";
}

const gchar* ToolkitVersion() {
    return "1.0";
}

// A listener on "Toolkit:Type:signal" (or "window:signal") becomes an emission hook on that
// signal, so every object of the type reports through it.
struct Hook {
    guint signal;
    gulong hook;
};

std::map<guint, Hook>& Hooks() {
    static std::map<guint, Hook> hooks;
    return hooks;
}

guint AddGlobalListener(GSignalEmissionHook listener, const gchar* eventType) {
    gchar** parts = g_strsplit(eventType, ":", 3);
    GType type = 0;
    const gchar* signal = nullptr;
    guint count = g_strv_length(parts);
    if (count >= 2 && g_str_equal(parts[0], "window")) {
        type = ATK_TYPE_WINDOW;
        signal = parts[1];
    } else if (count == 3) {
        type = g_type_from_name(parts[1]);
        signal = parts[2];
    }
    guint id = 0;
    if (type) {
        // A signal is known once its type's class (or interface) was set up.
        gpointer ref = G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_ref(type)
                                                 : g_type_class_ref(type);
        guint signalId = g_signal_lookup(signal, type);
        if (signalId) {
            static guint next = 1;
            id = next++;
            Hooks()[id] = {signalId, g_signal_add_emission_hook(signalId, 0, listener, nullptr,
                                                                nullptr)};
        }
        G_TYPE_IS_INTERFACE(type) ? g_type_default_interface_unref(ref) : g_type_class_unref(ref);
    }
    g_strfreev(parts);
    return id;
}

void RemoveGlobalListener(guint id) {
    auto found = Hooks().find(id);
    if (found != Hooks().end()) {
        g_signal_remove_emission_hook(found->second.signal, found->second.hook);
        Hooks().erase(found);
    }
}

// Keys reach readers through the display server, not through the toolkit.
guint AddKeyListener(AtkKeySnoopFunc, gpointer) {
    return 0;
}

void RemoveKeyListener(guint) {}

}  // namespace

namespace DuiLib::access {

AtkObject* AccessRoot() {
    static AtkObject* root = [] {
        auto* object = ATK_OBJECT(g_object_new(vcx_application_get_type(), nullptr));
        atk_object_initialize(object, nullptr);
        return object;
    }();
    return root;
}

void InstallToolkitHooks() {
    RegisterAccessibleTypes();
    auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->get_root = GetRoot;
    util->get_toolkit_name = ToolkitName;
    util->get_toolkit_version = ToolkitVersion;
    util->add_global_event_listener = AddGlobalListener;
    util->remove_global_event_listener = RemoveGlobalListener;
    util->add_key_event_listener = AddKeyListener;
    util->remove_key_event_listener = RemoveKeyListener;
}

}  // namespace DuiLib::access
