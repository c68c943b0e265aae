/*
 * Implements the internal calls of TovakEngine.WWW, which let scripts start a download, poll it
 * and read its result. The constructor or InitWWW creates a native WWW, retains it and stores its
 * pointer in a field of the managed object; later calls fetch it back through Receiver, and
 * DestroyWWW clears the field and gives up the reference. Data getters may first refuse cached
 * downloads, apply the cross-domain policy or wait for completion. Texture and audio work goes
 * through replaceable hooks, the one piece of state shared between calls.
 */
#include "Runtime/ExportGenerated/WWWBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <string>

#include "Runtime/Export/WWW.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleLoading.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
// The one policy value that lets data through; CheckSecurityPolicy and GetURL treat any other as a
// refusal.
constexpr int kSecurityPolicyAllowed = 1;
constexpr const char* kCachedDataError = "WWWCached data can only be accessed using the assetBundle property!";
constexpr const char* kNoCrossDomainPolicy = "No valid crossdomain policy available to allow access";

// Shared by all downloads. The media calls test a hook for null before using it, so an unset hook
// yields null or no action.
WWWMediaHooks s_MediaHooks;

// The class name given here has to match the one in GetManagedWWWPointer, or writes and reads of
// the pointer would use different fields.
MonoClassField* PointerField(MonoObject* managed)
{
    return FindFirstInstanceFieldOfClass(managed, "WWW");
}

// Mono takes the address of the value to store, hence &download; passing download itself would
// copy the first bytes of the native object into the field. Without such a field nothing is
// stored.
void SetPointer(MonoObject* self, WWW* download)
{
    if (MonoClassField* field = PointerField(self))
        mono_field_set_value(self, field, &download);
}

// Tells two failures apart: a null object raises a plain null reference, a cleared field raises
// the disposed message. Neither raise returns, so callers get a live reference.
WWW& Receiver(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    WWW* download = GetManagedWWWPointer(self);
    if (download == nullptr)
        RaiseNullReferenceExceptionFormat("WWW class has already been disposed.");
    return *download;
}

// Not a plain test: a cached download also logs the error, so callers just return early without a
// message of their own.
bool IsCachedDownload(WWW& download)
{
    if (download.GetKind() != kWWWCachedDownload)
        return false;
    ErrorString(kCachedDataError);
    return true;
}

void CheckSecurityPolicy(WWW& download)
{
    if (download.GetSecurityPolicy() != kSecurityPolicyAllowed)
        RaiseSecurityException("%s", kNoCrossDomainPolicy);
}

// Keeps a null text as a managed null instead of an empty string, so a script can test error
// against null.
MonoString* NewStringOrNull(const char* text)
{
    return text != nullptr ? CreateScriptingString(text) : nullptr;
}

void WWW_CUSTOM_Constructor(MonoObject* self, MonoString* url, int version)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // Built after the null check, since a raise would skip its destructor.
    const std::string address = ScriptingStringToStdString(url);
    WWW* download = new WWWCached(address.c_str(), version);
    // This reference belongs to the managed object and is given up in DestroyWWW.
    download->Retain();
    SetPointer(self, download);
}

// Header strings come as name, value pairs; a later name replaces an earlier value and a trailing
// odd element is dropped.
void WWW_CUSTOM_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headers)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    WWW::HeaderMap headerMap;
    const size_t headerCount = GetScriptingArrayLengthOrZero(headers);
    // Testing i + 1 avoids the wrap that headerCount - 1 would suffer at zero. With five elements,
    // 0 and 1 pair up, then 2 and 3; at i = 4 the test 5 < 5 fails and the last is dropped.
    for (size_t i = 0; i + 1 < headerCount; i += 2)
    {
        auto* name = mono_array_get(headers, MonoString*, i);
        auto* value = mono_array_get(headers, MonoString*, i + 1);
        headerMap[ScriptingStringToStdString(name)] = ScriptingStringToStdString(value);
    }
    // A null array keeps both defaults, meaning no body; an empty array gives a non-null pointer
    // with length 0.
    const uint8_t* body = nullptr;
    size_t bodyLength = 0;
    if (postData != nullptr)
    {
        bodyLength = mono_array_length(postData);
        // Element size 1 and index 0 give the address of the first byte.
        body = reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(postData, 1, 0));
    }
    const std::string address = ScriptingStringToStdString(url);
    WWW* download = WWW::Create(address.c_str(), body, bodyLength, headerMap, false, 0);
    if (download != nullptr)
        download->Retain();
    // A null from Create is stored too, so later calls that go through Receiver raise as if the
    // object had been disposed.
    SetPointer(self, download);
}

// No body and no headers. The result may be null and is not yet retained; the caller does both the
// check and the Retain.
WWW* CreatePlainDownload(MonoString* url)
{
    const std::string address = ScriptingStringToStdString(url);
    return WWW::Create(address.c_str(), nullptr, 0, WWW::HeaderMap(), false, 0);
}

MonoString* WWW_CUSTOM_GetURL(MonoString* url)
{
    WWW* download = CreatePlainDownload(url);
    if (download == nullptr)
        return CreateScriptingString("");
    download->Retain();
    // Released before the raise, which would skip it.
    if (download->GetSecurityPolicy() != kSecurityPolicyAllowed)
    {
        download->Release();
        RaiseSecurityException("%s", kNoCrossDomainPolicy);
    }
    // The managed string is made before Release, because GetData points into the download. The
    // size is passed along, so zero bytes do not cut the text short.
    MonoString* result = nullptr;
    if (download->IsDownloadFinished())
        result = CreateScriptingStringFromBytes(reinterpret_cast<const char*>(download->GetData()), download->GetSize());
    else
        result = CreateScriptingString("");
    download->Release();
    return result;
}

// A second call finds the field cleared and does nothing. The finalizer calls this on the
// runtime's own thread, where the download must not be touched: it is handed to the main thread.
void WWW_CUSTOM_DestroyWWW(MonoObject* self, MonoBoolean cancel)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // Looked up directly and not through Receiver, which would raise for an object already
    // disposed.
    WWW* download = GetManagedWWWPointer(self);
    if (download == nullptr)
        return;
    // Cleared before the reference is given up, so no later call can pick up a pointer to a
    // released download.
    SetPointer(self, nullptr);
    download->CancelAndReleaseFromAnyThread(cancel != 0);
}

MonoBoolean WWW_Get_Custom_PropIsDone(MonoObject* self)
{
    return Receiver(self).IsDone() ? 1 : 0;
}

float WWW_Get_Custom_PropProgress(MonoObject* self)
{
    return Receiver(self).GetProgress();
}

float WWW_Get_Custom_PropUploadProgress(MonoObject* self)
{
    return Receiver(self).GetUploadProgress();
}

// Returns null, not an empty string, when the download reports no error text.
MonoString* WWW_Get_Custom_PropError(MonoObject* self)
{
    return NewStringOrNull(Receiver(self).GetError());
}

MonoString* WWW_Get_Custom_PropUrl(MonoObject* self)
{
    return CreateScriptingString(Receiver(self).GetUrl());
}

MonoString* WWW_Get_Custom_PropResponseHeadersString(MonoObject* self)
{
    return CreateScriptingString(Receiver(self).GetResponseHeaders());
}

int WWW_Get_Custom_PropSize(MonoObject* self)
{
    // Reads 0 until the download has finished, so 0 alone does not prove an empty body.
    WWW& download = Receiver(self);
    if (!download.IsDownloadFinished())
        return 0;
    return static_cast<int>(download.GetSize());
}

MonoArray* WWW_Get_Custom_PropBytes(MonoObject* self)
{
    WWW& download = Receiver(self);
    // The order decides the outcome: cached logs and returns null, a refused policy raises, an
    // unfinished download gives an empty array, and only then are bytes copied.
    if (IsCachedDownload(download))
        return nullptr;
    CheckSecurityPolicy(download);
    if (!download.IsDownloadFinished())
        return mono_array_new(mono_domain_get(), mono_get_byte_class(), 0);
    const size_t size = download.GetSize();
    MonoArray* bytes = mono_array_new(mono_domain_get(), mono_get_byte_class(), size);
    // Skips the copy when the array could not be made or there is nothing to copy. The script gets
    // its own copy, independent of the download's buffer.
    if (bytes != nullptr && size > 0)
        std::memcpy(mono_array_addr_with_size(bytes, 1, 0), download.GetData(), size);
    return bytes;
}

MonoObject* WWW_CUSTOM_GetTexture(MonoObject* self, MonoBoolean markNonReadable)
{
    WWW& download = Receiver(self);
    // The cached test stands first so its error is logged even when no hook is set.
    if (IsCachedDownload(download) || s_MediaHooks.getTexture == nullptr)
        return nullptr;
    return s_MediaHooks.getTexture(download, markNonReadable != 0);
}

void WWW_CUSTOM_LoadImageIntoTexture(MonoObject* self, MonoObject* texture)
{
    WWW& download = Receiver(self);
    // An unfinished download leaves the texture as it was and raises nothing.
    if (IsCachedDownload(download) || !download.IsDownloadFinished())
        return;
    // Checked before the hook, so a null or dead texture raises whether or not a hook is set.
    if (ScriptingObjectToObject(texture) == nullptr)
        RaiseNullReferenceException();
    if (s_MediaHooks.loadImageIntoTexture != nullptr)
        s_MediaHooks.loadImageIntoTexture(download, texture);
}

MonoObject* WWW_CUSTOM_GetAudioClip(MonoObject* self, MonoBoolean threeD, MonoBoolean stream, int audioType)
{
    WWW& download = Receiver(self);
    // Same guard as GetTexture: null for a cached download or a missing hook.
    if (IsCachedDownload(download) || s_MediaHooks.getAudioClip == nullptr)
        return nullptr;
    return s_MediaHooks.getAudioClip(download, threeD != 0, stream != 0, audioType);
}

// This platform has no Ogg Vorbis decoder; the answer comes before the disposal check.
MonoObject* WWW_Get_Custom_PropOggVorbis(MonoObject*)
{
    ErrorString("Streaming of 'ogg' on this platform is not supported");
    return nullptr;
}

MonoObject* WWW_Get_Custom_PropAssetBundle(MonoObject* self)
{
    // No cached test here, since this is the property the cached-data error sends scripts to.
    AssetBundle* bundle = GetAssetBundleFromWWW(Receiver(self));
    if (bundle == nullptr)
        return nullptr;
    return ToMonoObject(GetOrCreateScriptingWrapper(bundle));
}

// Web-player content is never loaded here.
void WWW_CUSTOM_LoadTovakWeb(MonoObject* self)
{
    WWW& download = Receiver(self);
    // Returns ahead of the policy check, so an unfinished download neither raises nor logs.
    if (!download.IsDownloadFinished())
        return;
    CheckSecurityPolicy(download);
    // The formatted string is a temporary that lives until the call ends, which keeps the c_str
    // pointer valid.
    LogString(FormatString("Requested loading tovak web file %s. This will only be loaded in the web player.",
                           download.GetUrl())
                  .c_str());
}

int WWW_Get_Custom_PropThreadPriority(MonoObject* self)
{
    return Receiver(self).GetPriority();
}

void WWW_Set_Custom_PropThreadPriority(MonoObject* self, int value)
{
    Receiver(self).SetThreadPriority(value);
}

// Managed names have to match the script declarations exactly. The constructor is bound under
// .ctor, while InitWWW fills the same pointer field by another route.
const ScriptingInternalCall kWWWInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.WWW::.ctor", &WWW_CUSTOM_Constructor),
    MakeScriptingInternalCall("TovakEngine.WWW::InitWWW", &WWW_CUSTOM_InitWWW),
    MakeScriptingInternalCall("TovakEngine.WWW::GetURL", &WWW_CUSTOM_GetURL),
    MakeScriptingInternalCall("TovakEngine.WWW::DestroyWWW", &WWW_CUSTOM_DestroyWWW),
    MakeScriptingInternalCall("TovakEngine.WWW::get_isDone", &WWW_Get_Custom_PropIsDone),
    MakeScriptingInternalCall("TovakEngine.WWW::get_progress", &WWW_Get_Custom_PropProgress),
    MakeScriptingInternalCall("TovakEngine.WWW::get_uploadProgress", &WWW_Get_Custom_PropUploadProgress),
    MakeScriptingInternalCall("TovakEngine.WWW::get_error", &WWW_Get_Custom_PropError),
    MakeScriptingInternalCall("TovakEngine.WWW::get_url", &WWW_Get_Custom_PropUrl),
    MakeScriptingInternalCall("TovakEngine.WWW::get_responseHeadersString",
                              &WWW_Get_Custom_PropResponseHeadersString),
    MakeScriptingInternalCall("TovakEngine.WWW::get_size", &WWW_Get_Custom_PropSize),
    MakeScriptingInternalCall("TovakEngine.WWW::get_bytes", &WWW_Get_Custom_PropBytes),
    MakeScriptingInternalCall("TovakEngine.WWW::GetTexture", &WWW_CUSTOM_GetTexture),
    MakeScriptingInternalCall("TovakEngine.WWW::LoadImageIntoTexture", &WWW_CUSTOM_LoadImageIntoTexture),
    MakeScriptingInternalCall("TovakEngine.WWW::GetAudioClip", &WWW_CUSTOM_GetAudioClip),
    MakeScriptingInternalCall("TovakEngine.WWW::get_oggVorbis", &WWW_Get_Custom_PropOggVorbis),
    MakeScriptingInternalCall("TovakEngine.WWW::get_assetBundle", &WWW_Get_Custom_PropAssetBundle),
    MakeScriptingInternalCall("TovakEngine.WWW::LoadTovakWeb", &WWW_CUSTOM_LoadTovakWeb),
    MakeScriptingInternalCall("TovakEngine.WWW::get_threadPriority", &WWW_Get_Custom_PropThreadPriority),
    MakeScriptingInternalCall("TovakEngine.WWW::set_threadPriority", &WWW_Set_Custom_PropThreadPriority),
};
} // namespace

// Null means no download is attached, as after DestroyWWW; unlike Receiver it leaves that case to
// the caller.
WWW* GetManagedWWWPointer(MonoObject* managed)
{
    return static_cast<WWW*>(GetNativePointerOfClass(managed, "WWW"));
}

// Replaces the whole set, so a hook left null in the argument switches that feature off.
void SetWWWMediaHooks(const WWWMediaHooks& hooks)
{
    s_MediaHooks = hooks;
}

// Refers to the live set: a later SetWWWMediaHooks shows through a reference kept by the caller.
const WWWMediaHooks& GetWWWMediaHooks()
{
    return s_MediaHooks;
}

std::span<const ScriptingInternalCall> GetWWWInternalCalls()
{
    return kWWWInternalCalls;
}

// Has to run before scripts use the class, since its methods have no body until bound.
void RegisterWWWInternalCalls()
{
    AddScriptingInternalCalls(kWWWInternalCalls);
}
