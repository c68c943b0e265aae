/*
 * Exposes native banner and interstitial ad records to managed code as Mono internal calls. The
 * managed object holds a raw pointer to its record: InitWrapper allocates the record and stores
 * the pointer, later calls fetch it back through Banner or Interstitial, and Destroy clears it
 * before handing the record over for destruction. A null managed object raises, while one whose
 * pointer is null gets a neutral answer such as false, zero or null, or the call does nothing. The
 * two tables near the end pair managed method names with these functions, and the exported getters
 * hand the tables out as spans.
 */
#include "Runtime/ExportGenerated/ADBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/utils/mono-publib.h>

#include <cstdint>
#include <vector>

#include "PlatformDependent/iPhonePlayer/iPhoneADBannerView.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
// These names pick the managed class whose field holds the record pointer, for reading in RecordOf
// and for writing in SetHandle, so both sides must use the same one.
constexpr char kBannerClass[] = "ADBannerView";
constexpr char kInterstitialClass[] = "ADInterstitialAd";

// The record in the object's m_NativeHandle; null after Destroy. A null object raises.
template <class Record>
Record* RecordOf(MonoObject* self, const char* className)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    // The cast is unchecked: Record has to be the type that InitWrapper stored under this class
    // name. Banner and Interstitial fix the two valid pairs, so go through them rather than
    // calling this directly.
    return static_cast<Record*>(GetNativePointerOfClass(self, className));
}

// Finds the field by its place, not its name: the first instance field of the named class is
// overwritten. The managed class must therefore keep its handle ahead of its other instance
// fields.
void SetHandle(MonoObject* self, const char* className, void* record)
{
    // Mono copies a value-type field from the address it is given, hence the address of the local
    // pointer and not the pointer itself.
    if (MonoClassField* field = FindFirstInstanceFieldOfClass(self, className))
        mono_field_set_value(self, field, &record);
}

iPhoneADBannerView* Banner(MonoObject* self)
{
    return RecordOf<iPhoneADBannerView>(self, kBannerClass);
}

iPhoneADInterstitialAd* Interstitial(MonoObject* self)
{
    return RecordOf<iPhoneADInterstitialAd>(self, kInterstitialClass);
}

// Asks the manager first and searches the loaded assemblies when there is no manager or it does
// not know the name. The result can still be null, so callers check it.
MonoClass* EngineClass(const char* name)
{
    if (MonoManager* manager = GetMonoManagerPtr())
        if (MonoClass* klass = manager->FindEngineClassByName(name))
            return klass;
    return FindClassInAnyAssembly("TovakEngine", name);
}

// A new ADError, made without running a constructor, with the record's three fields.
MonoObject* NewADError(const iPhoneADError* error)
{
    // No recorded error becomes a null managed reference, which is how a script sees that nothing
    // went wrong.
    if (error == nullptr)
        return nullptr;
    MonoClass* klass = EngineClass("ADError");
    if (klass == nullptr)
        return nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    // Without a manager the object is allocated directly in the current domain. mono_object_new
    // only allocates zeroed memory, so a field not found below keeps its zero or null value.
    MonoObject* object = manager != nullptr ? manager->NewObjectOfClass(klass) : mono_object_new(mono_domain_get(), klass);
    if (object == nullptr)
        return nullptr;
    // The value is copied from memory with the width of the managed field, so it goes through a
    // local of exactly 32 bits to match a C# int.
    int32_t code = error->code;
    if (MonoClassField* field = mono_class_get_field_from_name(klass, "m_Code"))
        mono_field_set_value(object, field, &code);
    // For a reference field Mono takes the object pointer itself, unlike the integer above, which
    // is passed by address.
    if (MonoClassField* field = mono_class_get_field_from_name(klass, "m_Description"))
        mono_field_set_value(object, field, CreateScriptingStringFromStd(error->description));
    if (MonoClassField* field = mono_class_get_field_from_name(klass, "m_Reason"))
        mono_field_set_value(object, field, CreateScriptingStringFromStd(error->reason));
    return object;
}

// --- ADBannerView

void ADBannerView_CUSTOM_InitWrapper(MonoObject* self)
{
    // Checked before the allocation: a raise after it would leave a new record that no object
    // points to.
    if (self == nullptr)
        RaiseNullReferenceException();
    // From here the managed object's handle is the only reference kept to the record. The old
    // handle value is not looked at, so call this once per object, or again only after Destroy.
    SetHandle(self, kBannerClass, new iPhoneADBannerView());
}

// The handle is cleared at once; off the main thread (the finalizer) the record goes later.
void ADBannerView_CUSTOM_Destroy(MonoObject* self)
{
    iPhoneADBannerView* record = Banner(self);
    // A second Destroy, such as the finalizer running after an explicit call, finds the cleared
    // handle and stops here, so the record is handed over once.
    if (record == nullptr)
        return;
    // Cleared before the record is given away, so a later call on this object sees null and not a
    // pointer to a destroyed record.
    SetHandle(self, kBannerClass, nullptr);
    DestroyADBannerView(record);
}

void ADBannerView_CUSTOM_Show(MonoObject* self)
{
    if (iPhoneADBannerView* record = Banner(self))
        record->Show();
}

void ADBannerView_CUSTOM_Hide(MonoObject* self)
{
    if (iPhoneADBannerView* record = Banner(self))
        record->Hide();
}

MonoBoolean ADBannerView_Get_Custom_PropVisible(MonoObject* self)
{
    const iPhoneADBannerView* record = Banner(self);
    return record != nullptr && record->IsVisible();
}

MonoBoolean ADBannerView_Get_Custom_PropLoaded(MonoObject* self)
{
    const iPhoneADBannerView* record = Banner(self);
    return record != nullptr && record->IsLoaded();
}

MonoBoolean ADBannerView_Get_Custom_PropActionInProgress(MonoObject* self)
{
    const iPhoneADBannerView* record = Banner(self);
    return record != nullptr && record->IsActionInProgress();
}

void ADBannerView_CUSTOM_CancelAction(MonoObject* self)
{
    if (iPhoneADBannerView* record = Banner(self))
        record->CancelAction();
}

// Builds a new managed object on each read, so two reads of the same error give two distinct
// objects, and an object already handed out does not follow later changes in the record.
MonoObject* ADBannerView_Get_Custom_PropError(MonoObject* self)
{
    const iPhoneADBannerView* record = Banner(self);
    return record != nullptr ? NewADError(record->GetError()) : nullptr;
}

int ADBannerView_Get_Custom_PropCurrentSizeIdentifier(MonoObject* self)
{
    const iPhoneADBannerView* record = Banner(self);
    return record != nullptr ? record->GetCurrentSizeIdentifier() : 0;
}

void ADBannerView_Set_Custom_PropCurrentSizeIdentifier(MonoObject* self, int sizeIdentifier)
{
    if (iPhoneADBannerView* record = Banner(self))
        record->SetCurrentSizeIdentifier(sizeIdentifier);
}

MonoArray* ADBannerView_Get_Custom_PropRequiredSizeIdentifiers(MonoObject* self)
{
    const iPhoneADBannerView* record = Banner(self);
    // A destroyed banner yields an empty list, so the script still receives an array of length
    // zero. Null comes back only when the element class cannot be found.
    const std::vector<int> numbers = record != nullptr ? record->GetRequiredSizeIdentifiers() : std::vector<int>();
    MonoClass* klass = EngineClass("ADSizeIdentifier");
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, numbers.size());
    // Elements are written as 32-bit integers into an array of the managed enum, so that enum must
    // keep a 32-bit underlying type; another width would put values at the wrong offsets.
    for (size_t i = 0; i < numbers.size(); ++i)
        mono_array_set(array, int32_t, i, numbers[i]);
    return array;
}

// A null array counts as empty.
void ADBannerView_Set_Custom_PropRequiredSizeIdentifiers(MonoObject* self, MonoArray* sizeIdentifiers)
{
    iPhoneADBannerView* record = Banner(self);
    if (record == nullptr)
        return;
    // The vector takes its length from the array, and for a null array that is zero, so the loop
    // never touches the null pointer. The record is then still given an empty list, which replaces
    // the earlier one instead of leaving it alone.
    std::vector<int> numbers(GetScriptingArrayLengthOrZero(sizeIdentifiers));
    for (size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = mono_array_get(sizeIdentifiers, int32_t, i);
    record->SetRequiredSizeIdentifiers(numbers);
}

MonoBoolean ADBannerView_Get_Custom_PropAutoSize(MonoObject* self)
{
    const iPhoneADBannerView* record = Banner(self);
    return record != nullptr && record->GetAutoSize();
}

void ADBannerView_Set_Custom_PropAutoSize(MonoObject* self, MonoBoolean enabled)
{
    // MonoBoolean is a byte, and the comparison turns any non-zero value into true.
    if (iPhoneADBannerView* record = Banner(self))
        record->SetAutoSize(enabled != 0);
}

int ADBannerView_Get_Custom_PropAutoPosition(MonoObject* self)
{
    const iPhoneADBannerView* record = Banner(self);
    return record != nullptr ? record->GetAutoPosition() : 0;
}

void ADBannerView_Set_Custom_PropAutoPosition(MonoObject* self, int position)
{
    if (iPhoneADBannerView* record = Banner(self))
        record->SetAutoPosition(position);
}

// The struct travels through a pointer to the caller's storage, which is written in both cases, so
// the script never reads an unset vector after Destroy.
void ADBannerView_CUSTOM_INTERNAL_get_position(MonoObject* self, Vector2f* value)
{
    const iPhoneADBannerView* record = Banner(self);
    *value = record != nullptr ? record->GetPosition() : Vector2f(0.0f, 0.0f);
}

void ADBannerView_CUSTOM_INTERNAL_set_position(MonoObject* self, const Vector2f* value)
{
    if (iPhoneADBannerView* record = Banner(self))
        record->SetPosition(*value);
}

// Takes no managed object, so it works without a banner having been created and cannot raise for a
// null one.
Vector2f ADBannerView_CUSTOM_GetSizeFromSizeIdentifier(int sizeIdentifier)
{
    return iPhoneADBannerView::GetSizeFromSizeIdentifier(sizeIdentifier);
}

// --- ADInterstitialAd

void ADInterstitialAd_CUSTOM_InitWrapper(MonoObject* self)
{
    if (self == nullptr)
        RaiseNullReferenceException();
    SetHandle(self, kInterstitialClass, new iPhoneADInterstitialAd());
}

// Follows the banner's order: fetch, stop if already destroyed, clear the handle, then give the
// record away.
void ADInterstitialAd_CUSTOM_Destroy(MonoObject* self)
{
    iPhoneADInterstitialAd* record = Interstitial(self);
    if (record == nullptr)
        return;
    SetHandle(self, kInterstitialClass, nullptr);
    DestroyADInterstitialAd(record);
}

MonoBoolean ADInterstitialAd_Get_Custom_PropLoaded(MonoObject* self)
{
    const iPhoneADInterstitialAd* record = Interstitial(self);
    return record != nullptr && record->IsLoaded();
}

MonoBoolean ADInterstitialAd_Get_Custom_PropVisible(MonoObject* self)
{
    const iPhoneADInterstitialAd* record = Interstitial(self);
    return record != nullptr && record->IsVisible();
}

// False covers both a destroyed ad and a record that declined to present, so the script cannot
// tell the two apart from the result.
MonoBoolean ADInterstitialAd_CUSTOM_Present(MonoObject* self)
{
    iPhoneADInterstitialAd* record = Interstitial(self);
    return record != nullptr && record->Present();
}

MonoBoolean ADInterstitialAd_Get_Custom_PropActionInProgress(MonoObject* self)
{
    const iPhoneADInterstitialAd* record = Interstitial(self);
    return record != nullptr && record->IsActionInProgress();
}

void ADInterstitialAd_CUSTOM_CancelAction(MonoObject* self)
{
    if (iPhoneADInterstitialAd* record = Interstitial(self))
        record->CancelAction();
}

MonoObject* ADInterstitialAd_Get_Custom_PropError(MonoObject* self)
{
    const iPhoneADInterstitialAd* record = Interstitial(self);
    return record != nullptr ? NewADError(record->GetError()) : nullptr;
}

// Each name is namespace, class and method as the managed side declares it, with get_ and set_ for
// property accessors. A rename there must be repeated here, and the parameters must agree with the
// managed declaration, because Mono calls through the raw function pointer.
const ScriptingInternalCall kADBannerViewCalls[] = {
    MakeScriptingInternalCall("TovakEngine.ADBannerView::InitWrapper", &ADBannerView_CUSTOM_InitWrapper),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::Destroy", &ADBannerView_CUSTOM_Destroy),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::Show", &ADBannerView_CUSTOM_Show),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::Hide", &ADBannerView_CUSTOM_Hide),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::get_visible", &ADBannerView_Get_Custom_PropVisible),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::get_loaded", &ADBannerView_Get_Custom_PropLoaded),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::get_actionInProgress",
                              &ADBannerView_Get_Custom_PropActionInProgress),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::CancelAction", &ADBannerView_CUSTOM_CancelAction),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::get_error", &ADBannerView_Get_Custom_PropError),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::get_currentSizeIdentifier",
                              &ADBannerView_Get_Custom_PropCurrentSizeIdentifier),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::set_currentSizeIdentifier",
                              &ADBannerView_Set_Custom_PropCurrentSizeIdentifier),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::get_requiredSizeIdentifiers",
                              &ADBannerView_Get_Custom_PropRequiredSizeIdentifiers),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::set_requiredSizeIdentifiers",
                              &ADBannerView_Set_Custom_PropRequiredSizeIdentifiers),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::get_autoSize", &ADBannerView_Get_Custom_PropAutoSize),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::set_autoSize", &ADBannerView_Set_Custom_PropAutoSize),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::get_autoPosition", &ADBannerView_Get_Custom_PropAutoPosition),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::set_autoPosition", &ADBannerView_Set_Custom_PropAutoPosition),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::INTERNAL_get_position",
                              &ADBannerView_CUSTOM_INTERNAL_get_position),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::INTERNAL_set_position",
                              &ADBannerView_CUSTOM_INTERNAL_set_position),
    MakeScriptingInternalCall("TovakEngine.ADBannerView::GetSizeFromSizeIdentifier",
                              &ADBannerView_CUSTOM_GetSizeFromSizeIdentifier),
};

const ScriptingInternalCall kADInterstitialAdCalls[] = {
    MakeScriptingInternalCall("TovakEngine.ADInterstitialAd::InitWrapper", &ADInterstitialAd_CUSTOM_InitWrapper),
    MakeScriptingInternalCall("TovakEngine.ADInterstitialAd::Destroy", &ADInterstitialAd_CUSTOM_Destroy),
    MakeScriptingInternalCall("TovakEngine.ADInterstitialAd::get_loaded", &ADInterstitialAd_Get_Custom_PropLoaded),
    MakeScriptingInternalCall("TovakEngine.ADInterstitialAd::get_visible", &ADInterstitialAd_Get_Custom_PropVisible),
    MakeScriptingInternalCall("TovakEngine.ADInterstitialAd::Present", &ADInterstitialAd_CUSTOM_Present),
    MakeScriptingInternalCall("TovakEngine.ADInterstitialAd::get_actionInProgress",
                              &ADInterstitialAd_Get_Custom_PropActionInProgress),
    MakeScriptingInternalCall("TovakEngine.ADInterstitialAd::CancelAction", &ADInterstitialAd_CUSTOM_CancelAction),
    MakeScriptingInternalCall("TovakEngine.ADInterstitialAd::get_error", &ADInterstitialAd_Get_Custom_PropError),
};
} // namespace

// The span views a static table, so it stays valid for the life of the program and the caller
// frees nothing. Its length comes from the array type, so a new entry needs no count to be
// updated.
std::span<const ScriptingInternalCall> GetADBannerViewInternalCalls()
{
    return kADBannerViewCalls;
}

std::span<const ScriptingInternalCall> GetADInterstitialAdInternalCalls()
{
    return kADInterstitialAdCalls;
}
