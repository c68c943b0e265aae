/*
 * Carries out the managed Resources calls: loading by path, fetching built-in resources, listing
 * loaded objects and unloading. The load calls turn the managed type into a class and pass it with
 * AcceptForClass to the resource search, which uses that callback to decide which object answers
 * for a path. Results return as managed wrappers, singly or as an array built by
 * CreateScriptingObjectArrayOfWrappers. UnloadAsset frees one object immediately, while
 * UnloadUnusedAssets returns an asynchronous operation.
 */
#include "Runtime/ExportGenerated/ResourcesBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <iterator>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectCasts.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/ExportGenerated/AsyncOperationBindings.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Misc/PreloadManagerOperation.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = TovakSourceFile(__FILE__);

// Takes a reference, so callers test for a null object first. They also test the result where a
// missing wrapper would matter.
MonoObject* WrapperOf(Object& object)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(&object));
}

// An object answers for T when its wrapper's class is T or derives from or implements it; a game
// object that does not may answer with its first component of T.
Object* AcceptForClass(Object& candidate, void* userData)
{
    // The search passes its user data through untyped; both load calls put the requested class
    // there, and a different pointer would break this cast.
    MonoClass* klass = static_cast<MonoClass*>(userData);
    MonoObject* wrapper = WrapperOf(candidate);
    if (wrapper == nullptr)
        return nullptr;
    // The last argument, 1, makes Mono count interfaces as well as base classes.
    if (mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, 1))
        return &candidate;
    Tovak::GameObject* gameObject = CastToGameObject(&candidate);
    if (gameObject == nullptr)
        return nullptr;
    std::vector<Tovak::Component*> found;
    // Reached only by a game object whose own class did not match. Asking for a component class
    // therefore turns a found game object into that component.
    FindComponentsOfScriptingClass(*gameObject, klass, false, true, true, found);
    return found.empty() ? nullptr : found.front();
}

// Unloading frees the object at once, with no detaching: whatever belongs to a scene or owns
// loaded files is refused, since other objects would keep pointing at freed memory.
bool IsRefusedByUnloadAsset(Object& object)
{
    // Derived classes are covered too, so a script component is refused just like a built-in one.
    return object.IsDerivedFrom(Tovak::GameObject::GetClassIDStatic()) ||
           object.IsDerivedFrom(Tovak::Component::GetClassIDStatic()) ||
           object.IsDerivedFrom(AssetBundle::GetClassIDStatic());
}

MonoObject* Resources_CUSTOM_Load(MonoString* path, MonoReflectionType* systemTypeInstance)
{
    MonoClass* klass = ScriptingTypeToClass(ScriptingTypeOrThrow(systemTypeInstance));
    // No class to match means nothing can be accepted, so the search is not started.
    if (klass == nullptr)
        return nullptr;
    Object* found = FindResourceOfPath(ScriptingStringToUTF8(path), &AcceptForClass, klass);
    return found != nullptr ? WrapperOf(*found) : nullptr;
}

MonoArray* Resources_CUSTOM_LoadAll(MonoString* path, MonoReflectionType* systemTypeInstance)
{
    MonoClass* klass = ScriptingTypeToClass(ScriptingTypeOrThrow(systemTypeInstance));
    std::vector<Object*> found;
    // Unlike Load, a type without a class still reaches the array builder, which then works on an
    // empty list.
    if (klass != nullptr)
        FindAllResourcesOfPath(ScriptingStringToUTF8(path), &AcceptForClass, klass, found);
    return CreateScriptingObjectArrayOfWrappers(found);
}

MonoObject* Resources_CUSTOM_LoadAssetAtPath(MonoString*, MonoReflectionType*)
{
    return nullptr;
}

// Interfaces do not count here: the built-in resource must be of the class or derive from it.
MonoObject* Resources_CUSTOM_GetBuiltinResource(MonoReflectionType* type, MonoString* path)
{
    MonoClass* klass = ScriptingTypeToClass(ScriptingTypeOrThrow(type));
    // One value, -1, covers both a missing class and a class without a native ID, so a single test
    // handles the two.
    const int classID = klass != nullptr ? ScriptingClassToClassID(klass) : -1;
    if (classID == -1)
        return nullptr;
    Object* resource = GetDefaultResourceManager().GetResource(classID, ScriptingStringToUTF8(path));
    MonoObject* wrapper = resource != nullptr ? WrapperOf(*resource) : nullptr;
    // The native ID selects the resource, but the managed class must fit as well. The last
    // argument, 0, leaves interfaces out of the comparison.
    if (wrapper == nullptr || !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, 0))
        return nullptr;
    return wrapper;
}

MonoArray* Resources_CUSTOM_FindObjectsOfTypeAll(MonoReflectionType* type)
{
    // The flag widens the search beyond what a default search would return; the type is checked
    // before it starts.
    return FindAllObjectsOfType(ScriptingTypeOrThrow(type), kFindEverything);
}

void Resources_CUSTOM_UnloadAsset(MonoObject* assetToUnload)
{
    Object* object = ScriptingObjectToObject(assetToUnload);
    // A wrapper that no longer leads to an object has nothing to unload, so the call ends quietly.
    if (object == nullptr)
        return;
    if (IsRefusedByUnloadAsset(*object))
    {
        // The message carries the object's instance ID, which ties the log entry to the refused
        // object.
        LogMessage("UnloadAsset can only unload assets; game objects, components and asset bundles are refused.", 0,
                   kSourceFile, __LINE__, kLogModeError, object->GetInstanceID());
        return;
    }
    // The wrapper re-resolves by instance ID: a persistent asset is read again from its file, a
    // script-made one reads as destroyed. The destructor clears the object's own wrapper; the
    // argument may be another handle of it.
    SetScriptingWrapperCachedPtr(assetToUnload, nullptr);
    // Must come last: the refusal test and the log read the object, and after this its memory is
    // gone.
    DeleteObjectLocked(object);
}

MonoObject* Resources_CUSTOM_UnloadUnusedAssets()
{
    // Returns at once with a managed handle on the operation the preload manager started, so a
    // script can wait for it.
    return NewManagedAsyncOperation(GetPreloadManager().UnloadUnusedAssetsAsync());
}

const ScriptingInternalCall kResourcesInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Resources::Load", &Resources_CUSTOM_Load),
    MakeScriptingInternalCall("TovakEngine.Resources::LoadAll", &Resources_CUSTOM_LoadAll),
    MakeScriptingInternalCall("TovakEngine.Resources::LoadAssetAtPath", &Resources_CUSTOM_LoadAssetAtPath),
    MakeScriptingInternalCall("TovakEngine.Resources::GetBuiltinResource", &Resources_CUSTOM_GetBuiltinResource),
    MakeScriptingInternalCall("TovakEngine.Resources::FindObjectsOfTypeAll", &Resources_CUSTOM_FindObjectsOfTypeAll),
    MakeScriptingInternalCall("TovakEngine.Resources::UnloadAsset", &Resources_CUSTOM_UnloadAsset),
    MakeScriptingInternalCall("TovakEngine.Resources::UnloadUnusedAssets", &Resources_CUSTOM_UnloadUnusedAssets),
};
// The row count is fixed here, so a changed table fails to build until the number follows.
static_assert(std::size(kResourcesInternalCalls) == 7);
} // namespace

MonoArray* CreateScriptingObjectArrayOfWrappers(const std::vector<Object*>& objects)
{
    std::vector<void*> wrappers;
    // Reserves for the case in which no object is skipped; the finished array may be shorter than
    // the input.
    wrappers.reserve(objects.size());
    for (Object* object : objects)
        if (MonoObject* wrapper = object != nullptr ? WrapperOf(*object) : nullptr)
            wrappers.push_back(wrapper);
    // The element type is the class for ID 0, not the requested one, since the list may mix types.
    MonoClass* objectClass = GetScriptingClassForClassID(0);
    if (objectClass == nullptr)
        return nullptr;
    return CreateScriptingArrayFromPointers(wrappers.data(), wrappers.size(), objectClass);
}

std::span<const ScriptingInternalCall> GetResourcesInternalCalls()
{
    return kResourcesInternalCalls;
}

void RegisterResourcesInternalCalls()
{
    // Passes the same table that GetResourcesInternalCalls exposes, so the two routes cannot drift
    // apart.
    AddScriptingInternalCalls(kResourcesInternalCalls);
}
