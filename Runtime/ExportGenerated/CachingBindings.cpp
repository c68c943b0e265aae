/*
 * Connects the managed caching class to the native caching manager. The calls are static on the
 * managed side, so there is no receiver to resolve: they go to the manager itself or, through
 * CurrentCache, to whichever cache it currently has selected. Strings are converted to native ones
 * on the way in, and results come back as plain numbers, booleans or a managed array. The table
 * near the end ties managed names to these functions, and both public functions hand out that same
 * table.
 */
#include "Runtime/ExportGenerated/CachingBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Misc/Cache.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// Looked up again on every call and not kept, so the calls follow a change of the current cache
// straight away.
Cache& CurrentCache()
{
    return GetCachingManager().GetCurrentCache();
}

MonoBoolean Caching_Get_Custom_PropEnabled()
{
    return GetCachingManager().GetEnabled() ? 1 : 0;
}

// The enabled flag belongs to the manager, not to the current cache, so switching caches leaves it
// alone.
void Caching_Set_Custom_PropEnabled(MonoBoolean value)
{
    GetCachingManager().SetEnabled(value != 0);
}

MonoBoolean Caching_Get_Custom_PropReady()
{
    return CurrentCache().IsReady() ? 1 : 0;
}

int Caching_Get_Custom_PropExpirationDelay()
{
    return CurrentCache().GetExpirationDelay();
}

// The cache caps the delay and logs when it does.
void Caching_Set_Custom_PropExpirationDelay(int value)
{
    CurrentCache().SetExpirationDelay(value);
}

// Serves two managed names, get_spaceOccupied and get_spaceUsed, so a change here shows in both.
int64_t Caching_Get_Custom_PropSpaceOccupied()
{
    return CurrentCache().GetSpaceOccupied();
}

// Likewise shared, by get_spaceFree and get_spaceAvailable.
int64_t Caching_Get_Custom_PropSpaceFree()
{
    return CurrentCache().GetSpaceFree();
}

int64_t Caching_Get_Custom_PropMaximumAvailableDiskSpace()
{
    return CurrentCache().GetMaximumAvailableDiskSpace();
}

void Caching_Set_Custom_PropMaximumAvailableDiskSpace(int64_t value)
{
    CurrentCache().SetMaximumAvailableDiskSpace(value);
}

// One CacheIndex per cache folder; the managed value type lays out name, used bytes, expiry.
MonoArray* Caching_Get_Custom_PropIndex()
{
    const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    // The managed class may not have been resolved; managed code then receives null instead of an
    // array.
    MonoClass* klass = common != nullptr ? common->cacheIndex : nullptr;
    if (klass == nullptr)
        return nullptr;
    // Taken by reference because the manager owns the caches through unique_ptr, which cannot be
    // copied.
    std::vector<std::unique_ptr<Cache>>& caches = GetCachingManager().GetCacheIndex();
    MonoArray* array = mono_array_new(mono_domain_get(), klass, caches.size());
    MonoClassField* nameField = mono_class_get_field_from_name(klass, "name");
    MonoClassField* bytesUsedField = mono_class_get_field_from_name(klass, "bytesUsed");
    MonoClassField* expiresField = mono_class_get_field_from_name(klass, "expires");
    // If a field cannot be found by name, the array still goes back at its full length, with its
    // elements left zeroed as the runtime created them.
    if (array == nullptr || nameField == nullptr || bytesUsedField == nullptr || expiresField == nullptr)
        return array;
    // Each element is filled in a boxed copy and copied in, so the runtime places the fields.
    MonoObject* element = mono_object_new(mono_domain_get(), klass);
    // One box serves every cache. That works because all three fields are overwritten on each
    // pass, so nothing from the previous cache carries over.
    for (size_t i = 0; i < caches.size(); ++i)
    {
        Cache& cache = *caches[i];
        MonoString* name = CreateScriptingStringFromStd(cache.GetName());
        // The managed field is 32 bits wide, so the low half of the 64-bit size is what crosses: 5
        // GiB is 5368709120 bytes and arrives as 1073741824.
        int32_t bytesUsed = static_cast<int32_t>(cache.GetSpaceOccupied() & 0xffffffff);
        int32_t expires = cache.GetExpirationTime();
        // A reference field takes the object pointer itself, while the two integer fields below
        // take the address of their value.
        mono_field_set_value(element, nameField, name);
        mono_field_set_value(element, bytesUsedField, &bytesUsed);
        mono_field_set_value(element, expiresField, &expires);
        // Copies one unboxed element into slot i. The runtime's own copy is used, not memcpy,
        // because the element holds a string reference that the garbage collector has to know
        // about.
        mono_value_copy_array(array, static_cast<int>(i), mono_object_unbox(element), 1);
    }
    return array;
}

MonoBoolean Caching_CUSTOM_IsVersionCached(MonoString* url, int version)
{
    return GetCachingManager().IsVersionCached(ScriptingStringToStdString(url), version) ? 1 : 0;
}

MonoBoolean Caching_CUSTOM_MarkAsUsed(MonoString* url, int version)
{
    return GetCachingManager().MarkAsUsed(ScriptingStringToStdString(url), version) ? 1 : 0;
}

void Caching_CUSTOM_SetNoBackupFlag(MonoString* url, int version)
{
    GetCachingManager().SetNoBackupFlag(ScriptingStringToStdString(url), version);
}

void Caching_CUSTOM_ResetNoBackupFlag(MonoString* url, int version)
{
    GetCachingManager().ResetNoBackupFlag(ScriptingStringToStdString(url), version);
}

// Cleans the current cache, while CleanNamedCache below goes to the manager and deletes a cache
// picked by name.
MonoBoolean Caching_CUSTOM_CleanCache()
{
    return CurrentCache().Clean() ? 1 : 0;
}

MonoBoolean Caching_CUSTOM_CleanNamedCache(MonoString* name)
{
    return GetCachingManager().DeleteCache(ScriptingStringToStdString(name)) ? 1 : 0;
}

// The player keeps no per-address version record.
int Caching_CUSTOM_GetVersionFromCache(MonoString*)
{
    // Managed code gets -1 for any address; the argument is not looked at.
    return -1;
}

// Reports that nothing was deleted, whatever the address, and touches no cache.
MonoBoolean Caching_CUSTOM_DeleteFromCache(MonoString*)
{
    return 0;
}

// Function signatures must agree with the managed declarations, since the runtime calls through
// these pointers. Two functions appear twice, under an older and a newer looking name each.
const ScriptingInternalCall kCachingInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Caching::get_enabled", &Caching_Get_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Caching::set_enabled", &Caching_Set_Custom_PropEnabled),
    MakeScriptingInternalCall("TovakEngine.Caching::get_ready", &Caching_Get_Custom_PropReady),
    MakeScriptingInternalCall("TovakEngine.Caching::get_expirationDelay", &Caching_Get_Custom_PropExpirationDelay),
    MakeScriptingInternalCall("TovakEngine.Caching::set_expirationDelay", &Caching_Set_Custom_PropExpirationDelay),
    MakeScriptingInternalCall("TovakEngine.Caching::get_spaceOccupied", &Caching_Get_Custom_PropSpaceOccupied),
    MakeScriptingInternalCall("TovakEngine.Caching::get_spaceUsed", &Caching_Get_Custom_PropSpaceOccupied),
    MakeScriptingInternalCall("TovakEngine.Caching::get_spaceFree", &Caching_Get_Custom_PropSpaceFree),
    MakeScriptingInternalCall("TovakEngine.Caching::get_spaceAvailable", &Caching_Get_Custom_PropSpaceFree),
    MakeScriptingInternalCall("TovakEngine.Caching::get_maximumAvailableDiskSpace",
                              &Caching_Get_Custom_PropMaximumAvailableDiskSpace),
    MakeScriptingInternalCall("TovakEngine.Caching::set_maximumAvailableDiskSpace",
                              &Caching_Set_Custom_PropMaximumAvailableDiskSpace),
    MakeScriptingInternalCall("TovakEngine.Caching::get_index", &Caching_Get_Custom_PropIndex),
    MakeScriptingInternalCall("TovakEngine.Caching::IsVersionCached", &Caching_CUSTOM_IsVersionCached),
    MakeScriptingInternalCall("TovakEngine.Caching::MarkAsUsed", &Caching_CUSTOM_MarkAsUsed),
    MakeScriptingInternalCall("TovakEngine.Caching::SetNoBackupFlag", &Caching_CUSTOM_SetNoBackupFlag),
    MakeScriptingInternalCall("TovakEngine.Caching::ResetNoBackupFlag", &Caching_CUSTOM_ResetNoBackupFlag),
    MakeScriptingInternalCall("TovakEngine.Caching::CleanCache", &Caching_CUSTOM_CleanCache),
    MakeScriptingInternalCall("TovakEngine.Caching::CleanNamedCache", &Caching_CUSTOM_CleanNamedCache),
    MakeScriptingInternalCall("TovakEngine.Caching::GetVersionFromCache", &Caching_CUSTOM_GetVersionFromCache),
    MakeScriptingInternalCall("TovakEngine.Caching::DeleteFromCache", &Caching_CUSTOM_DeleteFromCache),
};
} // namespace

std::span<const ScriptingInternalCall> GetCachingInternalCalls()
{
    return kCachingInternalCalls;
}

void RegisterCachingInternalCalls()
{
    AddScriptingInternalCalls(kCachingInternalCalls);
}
