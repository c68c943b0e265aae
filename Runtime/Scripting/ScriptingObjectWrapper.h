#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingHost.h"

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>

// Managed wrappers of engine objects as the bindings see them. With the embedded runtime's host
// installed, the scripting host's opaque pointers are the runtime's own objects.
inline MonoObject* ToMonoObject(ScriptingObjectPtr object)
{
    return reinterpret_cast<MonoObject*>(object);
}
inline ScriptingObjectPtr ToScriptingObject(MonoObject* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}
inline MonoClass* ToMonoClass(ScriptingClassPtr klass)
{
    return reinterpret_cast<MonoClass*>(klass);
}
inline ScriptingClassPtr ToScriptingClass(MonoClass* klass)
{
    return reinterpret_cast<ScriptingClassPtr>(klass);
}
inline MonoString* ToMonoString(ScriptingStringPtr string)
{
    return reinterpret_cast<MonoString*>(string);
}

// Reads the offsets of TovakEngine.Object's m_InstanceID and m_CachedPtr from the engine
// assembly's metadata. The assembly loader calls it once the engine assembly is in; false when
// the class or a field is missing (wrappers then cannot be bound).
bool InitializeScriptingWrapperLayout(MonoImage* engineImage);
bool IsScriptingWrapperLayoutKnown();

// The wrapper fields. The instance ID stays when the native object goes; the cached pointer is
// null when the wrapper was never bound, or its object was destroyed or detached.
int GetScriptingWrapperInstanceID(MonoObject* wrapper);
Object* GetScriptingWrapperCachedPtr(MonoObject* wrapper);
void SetScriptingWrapperFields(MonoObject* wrapper, int instanceID, Object* object);
void SetScriptingWrapperCachedPtr(MonoObject* wrapper, Object* object);

// GetOrCreateScriptingWrapper (ScriptingHost.h) typed for bindings; the class is not used.
MonoObject* GetOrCreateScriptingWrapperOfType(Object* object, MonoClass* expectedClass);
// The wrapper the engine object ends up with: when another thread bound one first, that one.
MonoObject* BindScriptingWrapper(MonoObject* wrapper, Object& object);
// A new, unconstructed object of the wrapper class registered for the class ID; null when
// none is registered (or the class tables are not built).
MonoObject* NewScriptingObjectForClassID(int classID);
// Null for ID 0 or an ID that resolves to nothing; persistent objects are loaded.
MonoObject* GetScriptingWrapperForInstanceID(int instanceID);
// With threadSafe, the map is read under the object-creation lock and a load runs outside it.
MonoObject* GetScriptingWrapperForInstanceIDThreadSafe(int instanceID, bool threadSafe);

// Where a wrapper keeps its cached pointer, for the receiver conversion below, which every
// binding runs and which is read inline for that reason. The offset is 0 while the layout is
// unknown: no field sits at 0, the runtime's object header comes first.
class ScriptingWrapperCachedPtrField
{
public:
    static uint32_t Offset() { return ms_Offset; }

private:
    friend bool InitializeScriptingWrapperLayout(MonoImage* engineImage);
    static uint32_t ms_Offset;
};

// The object of the wrapper's instance ID (loaded when persistent), for a wrapper whose cached
// pointer is null; null when the ID resolves to nothing.
Object* ScriptingWrapperInstanceIDToObject(MonoObject* wrapper);

// The receiver conversion of every binding: the cached pointer, else the object of the
// wrapper's instance ID (loaded when persistent). Null for a null or dead wrapper.
inline Object* ScriptingObjectToObject(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    if (const uint32_t offset = ScriptingWrapperCachedPtrField::Offset(); offset != 0)
    {
        Object* cached;
        std::memcpy(&cached, reinterpret_cast<const char*>(wrapper) + offset, sizeof(cached));
        if (cached != nullptr)
            return cached;
    }
    return ScriptingWrapperInstanceIDToObject(wrapper);
}
// Null also when the object is not of class T.
template <class T>
T* ScriptingObjectToObject(MonoObject* wrapper)
{
    Object* object = ScriptingObjectToObject(wrapper);
    if (object == nullptr || !object->IsDerivedFrom(T::GetClassIDStatic()))
        return nullptr;
    return static_cast<T*>(object);
}
// The receiver of a binding body: the live object of class T, else NullReferenceException.
// Resolve it before creating anything with a destructor (the raise skips native frames).
template <class T>
T& ScriptingReceiver(MonoObject* wrapper)
{
    T* object = ScriptingObjectToObject<T>(wrapper);
    if (object == nullptr)
        RaiseNullReferenceException();
    return *object;
}
// A side counts as null when its wrapper is null or its object is gone; two live sides are
// equal when their instance IDs are.
bool CompareScriptingObjects(MonoObject* left, MonoObject* right);

// Managed records backed by a native record (animation states, the GUI ID list): the managed
// object's first field points at the native record, which keeps a GC handle of it.
// The live target of the handle, else a new unconstructed object bound to the record (a stale
// handle is freed and replaced by a pinned one). Null for a null record.
MonoObject* GetOrCreateNativeBackedObject(void* nativeRecord, ScriptingGCHandle& handle, MonoClass* klass);
// A new constructed object of the class bound to the record; its pinned GC handle (0 when the
// class is null).
ScriptingGCHandle NewScriptingObjectBoundToNative(void* nativeRecord, MonoClass* klass);
// Clears the target's native pointer, frees the handle and sets it to 0.
void ReleaseNativeBackedObject(ScriptingGCHandle& handle);
