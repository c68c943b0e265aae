/*
 * Gives managed code the bundle produced by an asynchronous creation request. The getter goes from
 * the managed request to its native operation, from there to an instance ID, and from the ID to
 * the bundle's managed wrapper.
 */
#include "Runtime/ExportGenerated/AssetBundleCreateRequestBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <iterator>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ExportGenerated/AsyncOperationBindings.h"
#include "Runtime/Misc/AssetBundleCreateRequest.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

namespace
{
// A request made with `new` holds no operation: it raises instead of reading through null.
MonoObject* AssetBundleCreateRequest_Get_Custom_PropAssetBundle(MonoObject* self)
{
    // The downcast is not checked at run time; it relies on this getter being bound only to the
    // managed class whose operation is an AssetBundleCreateRequest.
    auto* request = static_cast<AssetBundleCreateRequest*>(GetManagedAsyncOperationPointer(self));
    if (request == nullptr)
        RaiseNullReferenceException();
    const int bundleID = request->GetAssetBundleInstanceID();
    // An ID of 0 means there is no bundle to return, so the caller sees null, not an exception.
    if (bundleID == 0)
        return nullptr;
    return ToMonoObject(GetOrCreateScriptingWrapper(PPtrToAnyObject(bundleID)));
}

const ScriptingInternalCall kAssetBundleCreateRequestInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.AssetBundleCreateRequest::get_assetBundle",
                              &AssetBundleCreateRequest_Get_Custom_PropAssetBundle),
};
static_assert(std::size(kAssetBundleCreateRequestInternalCalls) == 1);
} // namespace

std::span<const ScriptingInternalCall> GetAssetBundleCreateRequestInternalCalls()
{
    return kAssetBundleCreateRequestInternalCalls;
}

void RegisterAssetBundleCreateRequestInternalCalls()
{
    AddScriptingInternalCalls(kAssetBundleCreateRequestInternalCalls);
}
