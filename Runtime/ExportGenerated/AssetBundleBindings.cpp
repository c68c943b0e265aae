/*
 * Lets managed code open asset bundles, query them, load assets from them and unload them. Calls
 * on an existing bundle first turn the managed object into a native AssetBundle reference, then
 * pass it to the loading functions, and the resulting objects go back as managed wrappers. The two
 * asynchronous calls return managed request objects built around a native operation instead of a
 * finished result. A table at the end binds the functions to their managed names.
 */
#include "Runtime/ExportGenerated/AssetBundleBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/ExportGenerated/AssetBundleCreateRequestBindings.h"
#include "Runtime/ExportGenerated/AsyncOperationBindings.h"
#include "Runtime/ExportGenerated/ResourcesBindings.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleCreateRequest.h"
#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Misc/PreloadLevelOperation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
[[gnu::always_inline]] inline AssetBundle& Receiver(MonoObject* self) { return ScriptingReceiver<AssetBundle>(self); }

MonoObject* WrapperOf(Object* object)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(object));
}

// Only the static type changes: the reflection object's pointer is passed through as it is.
ScriptingTypePtr ToScriptingType(MonoReflectionType* type)
{
    return reinterpret_cast<ScriptingTypePtr>(type);
}

// Sets a field of the managed request by name; the class declares the field.
void SetRequestField(MonoObject* request, MonoClass* klass, const char* name, void* value)
{
    // A name the class does not declare is skipped silently, so a renamed managed field would
    // simply stay unset. For reference fields Mono expects the object pointer itself as the value;
    // a value-type field would need the address of its data instead.
    if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
        mono_field_set_value(request, field, value);
}

MonoObject* AssetBundle_CUSTOM_CreateFromFile(MonoString* path)
{
    return WrapperOf(LoadAssetBundleFromFile(ScriptingStringToUTF8(path)));
}

// The request copies the bytes into its web stream before it returns, so the managed array may be
// collected while the loading thread decompresses.
MonoObject* AssetBundle_CUSTOM_CreateFromMemory(MonoArray* binary)
{
    // A null array gives a null request, while an empty one still produces a request, with null
    // bytes and length 0.
    if (binary == nullptr)
        return nullptr;
    const size_t length = GetScriptingArrayLength(binary);
    // Element size 1 and index 0 give the address of the first byte. An empty array has no first
    // element, so its address is not taken.
    const uint8_t* bytes = length != 0 ? reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(binary, 1, 0))
                                       : nullptr;
    auto* request = new AssetBundleCreateRequest(bytes, length);
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // The native request is handed over to its managed wrapper and is not deleted here.
    return NewManagedAsyncOperation(request, common != nullptr ? common->assetBundleCreateRequest : nullptr);
}

MonoObject* AssetBundle_Get_Custom_PropMainAsset(MonoObject* self)
{
    return WrapperOf(GetMainAsset(Receiver(self)));
}

MonoBoolean AssetBundle_CUSTOM_Contains(MonoObject* self, MonoString* name)
{
    AssetBundle& bundle = Receiver(self);
    const AssetBundle::Range range = bundle.GetPathRange(ScriptingStringToUTF8(name));
    // The range is a pair of iterators, and equal ends mean no match. Several entries under one
    // name still give a plain 1.
    return range.first != range.second ? 1 : 0;
}

MonoObject* AssetBundle_CUSTOM_Load(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    // Called for its check alone, so an unusable type raises before the bundle is searched.
    ScriptingTypeOrThrow(type);
    AssetBundle& bundle = Receiver(self);
    return WrapperOf(LoadNamedAsset(bundle, ScriptingStringToUTF8(name), ToScriptingType(type)));
}

MonoArray* AssetBundle_CUSTOM_LoadAll(MonoObject* self, MonoReflectionType* type)
{
    // Checked first for the same reason as in Load, before the result vector exists.
    ScriptingTypeOrThrow(type);
    AssetBundle& bundle = Receiver(self);
    std::vector<Object*> found;
    LoadAllAssets(bundle, ToScriptingType(type), found);
    return CreateScriptingObjectArrayOfWrappers(found);
}

// The request keeps the bundle, the name and the type, so its asset is looked up when asked for.
MonoObject* AssetBundle_CUSTOM_LoadAsync(MonoObject* self, MonoString* name, MonoReflectionType* type)
{
    AssetBundle& bundle = Receiver(self);
    PreloadManagerOperation* operation = LoadAssetAsync(bundle, ScriptingStringToUTF8(name));
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* klass = common != nullptr ? common->assetBundleRequest : nullptr;
    MonoObject* request = NewManagedAsyncOperation(operation, klass);
    // Without a managed request there is no object whose fields could be set.
    if (request == nullptr)
        return nullptr;
    // Storing the managed bundle in the request also keeps it reachable for the garbage collector
    // as long as the request is. The field names must match the managed class.
    SetRequestField(request, klass, "m_AssetBundle", self);
    SetRequestField(request, klass, "m_Path", name);
    SetRequestField(request, klass, "m_Type", type);
    return request;
}

void AssetBundle_CUSTOM_Unload(MonoObject* self, MonoBoolean unloadAllLoadedObjects)
{
    // The flag decides the fate of objects already loaded from the bundle; any non-zero byte is
    // true.
    AssetBundle::UnloadFiles(Receiver(self), unloadAllLoadedObjects != 0);
}

const ScriptingInternalCall kAssetBundleInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.AssetBundle::CreateFromFile", &AssetBundle_CUSTOM_CreateFromFile),
    MakeScriptingInternalCall("TovakEngine.AssetBundle::CreateFromMemory", &AssetBundle_CUSTOM_CreateFromMemory),
    MakeScriptingInternalCall("TovakEngine.AssetBundle::get_mainAsset", &AssetBundle_Get_Custom_PropMainAsset),
    MakeScriptingInternalCall("TovakEngine.AssetBundle::Contains", &AssetBundle_CUSTOM_Contains),
    MakeScriptingInternalCall("TovakEngine.AssetBundle::Load", &AssetBundle_CUSTOM_Load),
    MakeScriptingInternalCall("TovakEngine.AssetBundle::LoadAll", &AssetBundle_CUSTOM_LoadAll),
    MakeScriptingInternalCall("TovakEngine.AssetBundle::LoadAsync", &AssetBundle_CUSTOM_LoadAsync),
    MakeScriptingInternalCall("TovakEngine.AssetBundle::Unload", &AssetBundle_CUSTOM_Unload),
};
// Stops the build when the table changes size, so adding or removing an entry means updating this
// count too.
static_assert(std::size(kAssetBundleInternalCalls) == 8);
} // namespace

std::span<const ScriptingInternalCall> GetAssetBundleInternalCalls()
{
    return kAssetBundleInternalCalls;
}

void RegisterAssetBundleInternalCalls()
{
    AddScriptingInternalCalls(kAssetBundleInternalCalls);
}
