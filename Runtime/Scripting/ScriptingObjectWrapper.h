#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingHost.h"

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/object.h>

#include <atomic>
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

// The field offsets the bindings read inline: where a wrapper keeps its cached pointer (for the
// receiver conversion below, which every binding runs) and where a TovakEngine.NativeReference
// (an animation state) keeps its record's pointer. An offset is 0 while the layout is unknown: no
// field sits at 0, the runtime's object header comes first.
class ScriptingFieldOffsets
{
public:
    static uint32_t CachedPtr() { return ms_CachedPtr; }
    static uint32_t NativeReference() { return ms_NativeReference; }

private:
    friend bool InitializeScriptingWrapperLayout(MonoImage* engineImage);
    static uint32_t ms_CachedPtr;
    static uint32_t ms_NativeReference;
};

// The record pointer of a managed object whose class derives from TovakEngine.NativeReference
// (which a binding's managed signature guarantees); null for a null object or a released record.
void* GetNativeReferencePointerSlow(MonoObject* reference);
inline void* GetNativeReferencePointer(MonoObject* reference)
{
    const uint32_t offset = ScriptingFieldOffsets::NativeReference();
    if (reference == nullptr || offset == 0)
        return GetNativeReferencePointerSlow(reference);
    void* pointer;
    std::memcpy(&pointer, reinterpret_cast<const char*>(reference) + offset, sizeof(pointer));
    return pointer;
}

// The object of the wrapper's instance ID (loaded when persistent), for a wrapper whose cached
// pointer is null; null when the ID resolves to nothing.
Object* ScriptingWrapperInstanceIDToObject(MonoObject* wrapper);

// The receiver conversion of every binding: the cached pointer, else the object of the
// wrapper's instance ID (loaded when persistent). Null for a null or dead wrapper.
inline Object* ScriptingObjectToObject(MonoObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    if (const uint32_t offset = ScriptingFieldOffsets::CachedPtr(); offset != 0)
    {
        Object* cached;
        std::memcpy(&cached, reinterpret_cast<const char*>(wrapper) + offset, sizeof(cached));
        if (cached != nullptr)
            return cached;
    }
    return ScriptingWrapperInstanceIDToObject(wrapper);
}
// The runtime vtable of the managed class that carries an engine class's own name in the engine
// assembly. Wrappers of exactly that class are made only for objects of the engine class or of a
// class derived from it (the wrapper class of an object is that of its nearest class with a managed
// class of its name; constructors bind their own objects), so a receiver whose wrapper has this
// vtable needs no look at its object's class. Learned on the first full check after the engine
// assembly loads; the root domain is never unloaded, so a vtable once learned stays its class's.
struct ScriptingExactWrapperSlot
{
    std::atomic<MonoVTable*> vtable{nullptr};
    std::atomic<uint32_t> generation{0};
};
template <class T>
struct ScriptingExactWrapper
{
    static inline ScriptingExactWrapperSlot slot;
};
// Resolves the slot of the class ID for the engine assembly loaded now (none: null).
void LearnScriptingExactWrapper(ScriptingExactWrapperSlot& slot, int classID);
uint32_t ScriptingWrapperLayoutGeneration();

// The full check: the object's class, through its class ID; null also when it is not of class T.
template <class T>
[[gnu::noinline]] T* ScriptingObjectToObjectChecked(MonoObject* wrapper)
{
    Object* object = ScriptingObjectToObject(wrapper);
    if (object == nullptr || !object->IsDerivedFrom(T::GetClassIDStatic()))
        return nullptr;
    ScriptingExactWrapperSlot& slot = ScriptingExactWrapper<T>::slot;
    if (slot.generation.load(std::memory_order_relaxed) != ScriptingWrapperLayoutGeneration())
        LearnScriptingExactWrapper(slot, T::GetClassIDStatic());
    return static_cast<T*>(object);
}
// Null also when the object is not of class T. A live cached pointer in a wrapper of T's own
// managed class is the answer after one compare of the wrapper's vtable, inline in each binding.
template <class T>
[[gnu::always_inline]] inline T* ScriptingObjectToObject(MonoObject* wrapper)
{
    if (wrapper != nullptr)
    {
        if (const uint32_t offset = ScriptingFieldOffsets::CachedPtr(); offset != 0)
        {
            Object* cached;
            std::memcpy(&cached, reinterpret_cast<const char*>(wrapper) + offset, sizeof(cached));
            if (cached != nullptr &&
                wrapper->vtable == ScriptingExactWrapper<T>::slot.vtable.load(std::memory_order_relaxed))
                return static_cast<T*>(cached);
        }
    }
    return ScriptingObjectToObjectChecked<T>(wrapper);
}
// The receiver of a binding body: the live object of class T, else NullReferenceException.
// Resolve it before creating anything with a destructor (the raise skips native frames).
// Inline, so that a binding's fast path is the compare above and no call.
template <class T>
[[gnu::always_inline]] inline T& ScriptingReceiver(MonoObject* wrapper)
{
    T* object = ScriptingObjectToObject<T>(wrapper);
    if (object == nullptr) [[unlikely]]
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
