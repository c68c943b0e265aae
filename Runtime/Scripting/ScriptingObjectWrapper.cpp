#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectCasts.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/PersistentObjectStore.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>

#include <atomic>
#include <cstring>
#include <string>

namespace
{
// Byte offsets inside a wrapper, read from the runtime (the object header differs per platform).
struct WrapperLayout
{
    uint32_t instanceIDOffset = 0;
    uint32_t cachedPtrOffset = 0;
    bool known = false;
    MonoImage* engineImage = nullptr;
    MonoClass* objectClass = nullptr;
};

WrapperLayout s_Layout;
// Moves with every layout read, so the exact-wrapper slots learn the classes of the new assembly.
std::atomic<uint32_t> s_LayoutGeneration{1};

char* FieldAddress(MonoObject* object, uint32_t offset)
{
    return reinterpret_cast<char*>(object) + offset;
}

// The first instance field of a native-backed record's class, its bases' fields coming first
// (a tracked reference keeps the pointer in its base); its offset from the runtime.
MonoClassField* NativePointerField(MonoClass* klass)
{
    if (klass == nullptr)
        return nullptr;
    if (MonoClassField* inherited = NativePointerField(mono_class_get_parent(klass)))
        return inherited;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        if ((mono_field_get_flags(field) & 0x10) == 0) // not static
            return field;
    }
    return nullptr;
}

void SetNativePointer(MonoObject* object, void* nativeRecord)
{
    if (object == nullptr)
        return;
    if (MonoClassField* field = NativePointerField(mono_object_get_class(object)))
        std::memcpy(FieldAddress(object, mono_field_get_offset(field)), &nativeRecord, sizeof(nativeRecord));
}
} // namespace

uint32_t ScriptingFieldOffsets::ms_CachedPtr = 0;
uint32_t ScriptingFieldOffsets::ms_NativeReference = 0;

bool InitializeScriptingWrapperLayout(MonoImage* engineImage)
{
    ScriptingStringLayout::Initialize();
    s_Layout = WrapperLayout();
    ScriptingFieldOffsets::ms_CachedPtr = 0;
    ScriptingFieldOffsets::ms_NativeReference = 0;
    s_LayoutGeneration.fetch_add(1, std::memory_order_relaxed);
    if (engineImage == nullptr)
        return false;
    MonoClass* objectClass = mono_class_from_name(engineImage, "TovakEngine", "Object");
    if (objectClass == nullptr)
        return false;
    MonoClassField* instanceID = mono_class_get_field_from_name(objectClass, "m_InstanceID");
    MonoClassField* cachedPtr = mono_class_get_field_from_name(objectClass, "m_CachedPtr");
    if (instanceID == nullptr || cachedPtr == nullptr)
        return false;
    s_Layout.instanceIDOffset = mono_field_get_offset(instanceID);
    s_Layout.cachedPtrOffset = mono_field_get_offset(cachedPtr);
    s_Layout.known = true;
    s_Layout.engineImage = engineImage;
    s_Layout.objectClass = objectClass;
    ScriptingFieldOffsets::ms_CachedPtr = s_Layout.cachedPtrOffset;
    if (MonoClass* reference = mono_class_from_name(engineImage, "TovakEngine", "NativeReference"))
        if (MonoClassField* pointer = NativePointerField(reference))
            ScriptingFieldOffsets::ms_NativeReference = mono_field_get_offset(pointer);
    return true;
}

void* GetNativeReferencePointerSlow(MonoObject* reference)
{
    return GetNativePointerOfClass(reference, "NativeReference");
}

uint32_t ScriptingWrapperLayoutGeneration()
{
    return s_LayoutGeneration.load(std::memory_order_relaxed);
}

void LearnScriptingExactWrapper(ScriptingExactWrapperSlot& slot, int classID)
{
    const uint32_t generation = ScriptingWrapperLayoutGeneration();
    MonoVTable* vtable = nullptr;
    if (s_Layout.known)
    {
        const std::string& name = Object::ClassIDToString(classID);
        MonoClass* klass =
            name.empty() ? nullptr : mono_class_from_name(s_Layout.engineImage, "TovakEngine", name.c_str());
        if (klass != nullptr && mono_class_is_subclass_of(klass, s_Layout.objectClass, 0))
            vtable = mono_class_vtable(mono_domain_get(), klass);
    }
    // A vtable of the assembly before stays right for its own wrappers; only a found one replaces it.
    if (vtable != nullptr)
        slot.vtable.store(vtable, std::memory_order_relaxed);
    slot.generation.store(generation, std::memory_order_relaxed);
}

bool IsScriptingWrapperLayoutKnown()
{
    return s_Layout.known;
}

int GetScriptingWrapperInstanceID(MonoObject* wrapper)
{
    if (wrapper == nullptr || !s_Layout.known)
        return 0;
    int32_t instanceID;
    std::memcpy(&instanceID, FieldAddress(wrapper, s_Layout.instanceIDOffset), sizeof(instanceID));
    return instanceID;
}

Object* GetScriptingWrapperCachedPtr(MonoObject* wrapper)
{
    if (wrapper == nullptr || !s_Layout.known)
        return nullptr;
    Object* object;
    std::memcpy(&object, FieldAddress(wrapper, s_Layout.cachedPtrOffset), sizeof(object));
    return object;
}

void SetScriptingWrapperFields(MonoObject* wrapper, int instanceID, Object* object)
{
    if (wrapper == nullptr || !s_Layout.known)
        return;
    const int32_t id = instanceID;
    std::memcpy(FieldAddress(wrapper, s_Layout.instanceIDOffset), &id, sizeof(id));
    std::memcpy(FieldAddress(wrapper, s_Layout.cachedPtrOffset), &object, sizeof(object));
}

void SetScriptingWrapperCachedPtr(MonoObject* wrapper, Object* object)
{
    if (wrapper == nullptr || !s_Layout.known)
        return;
    std::memcpy(FieldAddress(wrapper, s_Layout.cachedPtrOffset), &object, sizeof(object));
}

MonoObject* GetOrCreateScriptingWrapperOfType(Object* object, MonoClass*)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(object));
}

MonoObject* BindScriptingWrapper(MonoObject* wrapper, Object& object)
{
    ObjectCreationLock lock;
    if (ScriptingObjectPtr existing = object.GetScriptingWrapper())
        return ToMonoObject(existing);
    SetScriptingWrapperFields(wrapper, object.GetInstanceID(), &object);
    object.SetScriptingWrapper(ToScriptingObject(wrapper));
    return wrapper;
}

MonoObject* NewScriptingObjectForClassID(int classID)
{
    MonoVTable* vtable = GetScriptingVTableForClassID(classID);
    // Internal calls run in the runtime's GC-safe state, and mono_object_new_specific allocates
    // without leaving it: a collection that allocation starts aborts the runtime. mono_object_new
    // enters the GC-unsafe state around its allocation.
    return vtable != nullptr ? mono_object_new(mono_vtable_domain(vtable), mono_vtable_class(vtable)) : nullptr;
}

MonoObject* GetScriptingWrapperForInstanceID(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    return ToMonoObject(GetOrCreateScriptingWrapper(PPtrToAnyObject(instanceID)));
}

MonoObject* GetScriptingWrapperForInstanceIDThreadSafe(int instanceID, bool threadSafe)
{
    if (!threadSafe)
        return GetScriptingWrapperForInstanceID(instanceID);
    if (instanceID == 0)
        return nullptr;
    Object* object = nullptr;
    {
        ObjectCreationLock lock;
        object = FindObjectByInstanceIdLocked(instanceID);
    }
    // Off the main thread the object may be one the loader has read but not integrated yet, or
    // one later in the file being loaded: the threaded load finds or reads it into its queue, so
    // the file's own pass does not make a second object under the same ID.
    if (object == nullptr)
    {
        if (PersistentObjectStore* store = GetPersistentObjectStore())
            object = store->LoadObjectThreaded(instanceID);
    }
    return ToMonoObject(GetOrCreateScriptingWrapper(object));
}

Object* ScriptingWrapperInstanceIDToObject(MonoObject* wrapper)
{
    // Every registered class derives from Object, so whatever the ID resolves to is the answer.
    return PPtrToAnyObject(GetScriptingWrapperInstanceID(wrapper));
}

bool CompareScriptingObjects(MonoObject* left, MonoObject* right)
{
    const bool leftNull = ScriptingObjectToObject(left) == nullptr;
    const bool rightNull = ScriptingObjectToObject(right) == nullptr;
    if (leftNull || rightNull)
        return leftNull && rightNull;
    return GetScriptingWrapperInstanceID(left) == GetScriptingWrapperInstanceID(right);
}

MonoObject* GetOrCreateNativeBackedObject(void* nativeRecord, ScriptingGCHandle& handle, MonoClass* klass)
{
    if (nativeRecord == nullptr)
        return nullptr;
    if (handle != 0)
    {
        if (MonoObject* target = mono_gchandle_get_target(handle))
            return target;
        mono_gchandle_free(handle);
        handle = 0;
    }
    if (klass == nullptr)
        return nullptr;
    MonoObject* object = mono_object_new(mono_domain_get(), klass);
    if (object == nullptr)
        return nullptr;
    SetNativePointer(object, nativeRecord);
    handle = mono_gchandle_new(object, 1);
    return object;
}

ScriptingGCHandle NewScriptingObjectBoundToNative(void* nativeRecord, MonoClass* klass)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoObject* object = manager != nullptr ? manager->NewObjectOfClass(klass) : nullptr;
    if (object == nullptr)
        return 0;
    mono_runtime_object_init(object);
    SetNativePointer(object, nativeRecord);
    return mono_gchandle_new(object, 1);
}

void ReleaseNativeBackedObject(ScriptingGCHandle& handle)
{
    if (handle == 0)
        return;
    SetNativePointer(mono_gchandle_get_target(handle), nullptr);
    mono_gchandle_free(handle);
    handle = 0;
}
