#pragma once

#include <cstdint>

class Object;

// A managed object of the scripting runtime; opaque to the engine core.
struct ScriptingObject;
using ScriptingObjectPtr = ScriptingObject*;

// Garbage-collector handle of the scripting runtime; 0 is none.
using ScriptingGCHandle = uint32_t;

// What the engine core asks of the scripting host. The embedded runtime installs its
// implementation at start-up; tests install a double. Without one the calls do nothing and
// hand out no handles.
class ScriptingHost
{
public:
    virtual ~ScriptingHost() = default;

    // A strong handle that also keeps the object from moving.
    virtual ScriptingGCHandle CreatePinnedHandle(ScriptingObjectPtr object) = 0;
    virtual ScriptingGCHandle CreateWeakHandle(ScriptingObjectPtr object) = 0;
    // The handle's object, or null once a weak handle's object was collected.
    virtual ScriptingObjectPtr GetHandleTarget(ScriptingGCHandle handle) = 0;
    virtual void FreeHandle(ScriptingGCHandle handle) = 0;

    // The native-object pointer a managed wrapper caches beside its instance ID.
    virtual void SetCachedPtr(ScriptingObjectPtr wrapper, Object* object) = 0;
};

// Never null: without an installed host an inert one answers.
ScriptingHost& GetScriptingHost();
// Null restores the inert host.
void SetScriptingHost(ScriptingHost* host);
