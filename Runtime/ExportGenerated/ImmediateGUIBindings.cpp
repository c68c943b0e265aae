/*
 * Connects the managed immediate-mode GUI classes to the native GUI code. Three tables pair
 * managed method names with native functions, and the accessors at the end hand them out as spans.
 * A call arrives with managed references, pointers to value structs or native record pointers; the
 * bound function converts them, calls the clip, style, GUI manager or input code, and converts the
 * result back. Clip calls that carry an event go through WithEvent, while style calls work on the
 * GUIStyle record that GUIStyle_Init attaches and GUIStyle_Cleanup frees. The only state kept here
 * between calls is the skin slot table in GUIUtility_LoadSkin.
 */
#include "Runtime/ExportGenerated/ImmediateGUIBindings.h"

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/GUI/ManagedGUIRecords.h"
#include "Runtime/GUI/TextUtil.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GUIManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <mono/metadata/object.h>

#include <iterator>

namespace
{
// Sizes the slot table in GUIUtility_LoadSkin and bounds the modes it accepts, 0 to 2, so the two
// cannot drift apart.
constexpr int kSkinSlots = 3;
// Serves twice in GUIUtility_LoadSkin: to request the skin resource, and to decide whether the
// object found may be cast to MonoBehaviour.
constexpr int kMonoBehaviourClassID = 114;

// Converts field by field, so the scripting mirror and the native type need not share a memory
// layout. The other small converters below work the same way.
Rectf ToRect(const ScriptingRect& r)
{
    return Rectf(r.x, r.y, r.width, r.height);
}

ScriptingRect FromRect(const Rectf& r)
{
    return ScriptingRect{r.x, r.y, r.width, r.height};
}

Vector2f ToVector(const ScriptingVector2& v)
{
    return Vector2f(v.x, v.y);
}

ScriptingVector2 FromVector(const Vector2f& v)
{
    return ScriptingVector2{v.x, v.y};
}

// Copies the sixteen elements in storage order with no transpose. GUIClip_GetMatrix copies back in
// the same order, so both directions agree on what element i is.
Matrix4x4f ToMatrix(const ScriptingMatrix4x4& m)
{
    Matrix4x4f out;
    for (int i = 0; i < 16; ++i)
        out[i] = m.m[i];
    return out;
}

ColorRGBAf ToColor(const ScriptingColor& c)
{
    return ColorRGBAf(c.r, c.g, c.b, c.a);
}

// The clip operations work on a native event holding the managed one's type, position and delta,
// and write position and delta back; the managed command name is left alone.
template <class Operation>
void WithEvent(MonoObject* managed, Operation operation)
{
    InputEvent event;
    // The operation runs even when the event cannot be read, so a Push or Pop still reaches the
    // clip stack and the pairs stay matched. Only the write-back is skipped then.
    const bool read = ReadManagedEventPlain(managed, event);
    operation(event);
    if (read)
        WriteManagedEventPosition(managed, event);
}

// --- GUI -------------------------------------------------------------------------------------

void GUI_UpdateColors(const ScriptingColor* color, const ScriptingColor* background, const ScriptingColor* content)
{
    // All three colours are replaced together, so a caller that changes one has to pass the
    // current values of the other two.
    SetGUIColors(ToColor(*color), ToColor(*background), ToColor(*content));
}

void GUI_SetEnabled(MonoBoolean enabled)
{
    // Managed booleans arrive as a byte-sized integer; comparing with 0 makes every non-zero value
    // count as true.
    SetGUIEnabled(enabled != 0);
}

// Answers 0 when there is no GUI manager, so a result of 0 does not prove that a manager exists.
int GUI_GetDepth()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr ? manager->GetGUIDepth() : 0;
}

// Without a manager the new depth is dropped silently rather than kept for later.
void GUI_SetDepth(int depth)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetGUIDepth(depth);
}

// A missing native material becomes a null managed reference, and the wrapper function is called
// only with a real object.
MonoObject* GUI_GetBlendMaterial()
{
    Tovak::Material* material = GetGUIBlendMaterial();
    return material != nullptr ? GetOrCreateScriptingWrapperOfType(material, nullptr) : nullptr;
}

MonoObject* GUI_GetBlitMaterial()
{
    Tovak::Material* material = GetGUIBlitMaterial();
    return material != nullptr ? GetOrCreateScriptingWrapperOfType(material, nullptr) : nullptr;
}

// A fixed answer: no state is consulted, and the table has no setter for it.
MonoBoolean GUI_GetUsePageScrollbars()
{
    return 1;
}

// Shared body for the managed methods that have no work to do here, such as UpdateUndoName and
// Internal_ExitGUI. They still need a table entry, because Mono raises an exception when an
// internal call has no registered function. It declares no parameters, so whatever the managed
// side passes goes unread.
void GUI_Nothing() {}

// --- GUIClip ---------------------------------------------------------------------------------

void GUIClip_Begin(MonoObject* managed, int type)
{
    WithEvent(managed, [type](InputEvent& event) { GUIClip::Begin(event, type); });
}

// Unlike GUIClip_Pop, this receives no event, so no managed position or delta is rewritten when
// the clip ends.
void GUIClip_End(int type)
{
    GUIClip::End(type);
}

void GUIClip_EndThroughException()
{
    GUIClip::EndThroughException();
}

void GUIClip_Push(MonoObject* managed, int type, const ScriptingRect* rect, const ScriptingVector2* scroll,
                  const ScriptingVector2* renderOffset, MonoBoolean reset)
{
    // The structs are converted into locals first. The lambda captures those locals by reference,
    // which holds because WithEvent runs the operation before it returns.
    const Rectf screenRect = ToRect(*rect);
    const Vector2f scrollOffset = ToVector(*scroll);
    const Vector2f offset = ToVector(*renderOffset);
    WithEvent(managed, [&](InputEvent& event) {
        GUIClip::Push(event, type, screenRect, scrollOffset, offset, reset != 0);
    });
}

// Runs inside WithEvent so that the position and delta left in the native event by GUIClip::Pop
// are carried back to the managed one.
void GUIClip_Pop(MonoObject* managed, int type)
{
    WithEvent(managed, [type](InputEvent& event) { GUIClip::Pop(event, type); });
}

void GUIClip_Reapply(MonoObject* managed, int type)
{
    WithEvent(managed, [type](InputEvent& event) { GUIClip::Reapply(event, type); });
}

// The event travels with the matrix for the same reason as in Push and Pop: changes the clip code
// makes to its position or delta have to reach the managed event.
void GUIClip_SetMatrix(MonoObject* managed, int type, const ScriptingMatrix4x4* matrix)
{
    const Matrix4x4f m = ToMatrix(*matrix);
    WithEvent(managed, [&](InputEvent& event) { GUIClip::SetMatrix(event, type, m); });
}

// Returns the struct by value, unlike the rectangle and vector getters below, which write through
// a pointer argument.
ScriptingMatrix4x4 GUIClip_GetMatrix()
{
    const Matrix4x4f m = GUIClip::GetMatrix();
    ScriptingMatrix4x4 out;
    for (int i = 0; i < 16; ++i)
        out.m[i] = m[i];
    return out;
}

// The pointer is both input and output: the point is read, converted and written over itself, so a
// caller that still needs the original must keep its own copy.
void GUIClip_ClipVector2(ScriptingVector2* point)
{
    *point = FromVector(GUIClip::Clip(ToVector(*point)));
}

void GUIClip_UnclipVector2(ScriptingVector2* point)
{
    *point = FromVector(GUIClip::Unclip(ToVector(*point)));
}

// In place as well, with the whole rectangle replaced by the clipped one.
void GUIClip_ClipRect(ScriptingRect* rect)
{
    *rect = FromRect(GUIClip::ClipRect(ToRect(*rect)));
}

void GUIClip_UnclipRect(ScriptingRect* rect)
{
    *rect = FromRect(GUIClip::UnclipRect(ToRect(*rect)));
}

// Output only: the previous contents of the rectangle are overwritten without being read.
void GUIClip_GetTopmostRect(ScriptingRect* value)
{
    *value = FromRect(GUIClip::GetTopmostRect());
}

void GUIClip_GetVisibleRect(ScriptingRect* value)
{
    *value = FromRect(GUIClip::GetVisibleRect());
}

MonoBoolean GUIClip_GetEnabled()
{
    return GUIClip::GetEnabled() ? 1 : 0;
}

void GUIClip_SetEnabled(MonoBoolean enabled)
{
    GUIClip::SetEnabled(enabled != 0);
}

void GUIClip_GetAbsoluteMousePosition(ScriptingVector2* point)
{
    *point = FromVector(GUIClip::GetAbsoluteMousePosition());
}

void GUIClip_SetAbsoluteMousePosition(const ScriptingVector2* point)
{
    GUIClip::SetAbsoluteMousePosition(ToVector(*point));
}

void GUIClip_SetAbsoluteGUIScroll(const ScriptingVector2* offset)
{
    GUIClip::SetAbsoluteGUIScroll(ToVector(*offset));
}

// Calls the free function SetGUIClipRect and not a member of GUIClip, although the managed method
// is listed under that class.
void GUIClip_SetGUIClipRect(const ScriptingRect* rect)
{
    SetGUIClipRect(ToRect(*rect));
}

// --- GUIUtility ------------------------------------------------------------------------------

MonoObject* GUIUtility_GetInGameWindowsIDList()
{
    // Handle 0 stands for no window list and gives null. Otherwise the target is looked up afresh
    // on each call, so no raw pointer to a managed object is kept here.
    const uint32_t handle = GetGUIState().windowListHandle;
    return handle != 0 ? ToMonoObject(GetScriptingHost().GetHandleTarget(handle)) : nullptr;
}

// The ID stored here is the one GUIUtility_CurrentScriptHasKeyboardFocus compares with the current
// behaviour.
void GUIUtility_SetKeyboardScriptInstanceID(int instanceID)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetKeyboardScriptInstanceID(instanceID);
}

MonoBoolean GUIUtility_CurrentScriptHasKeyboardFocus()
{
    GUIManager* manager = GetGUIManagerPtr();
    Behaviour* current = manager != nullptr ? manager->GetCurrentBehaviour() : nullptr;
    // A non-null current behaviour implies a non-null manager, so the second use of manager needs
    // no check of its own. With no manager or no current behaviour the answer is false.
    return current != nullptr && current->GetInstanceID() == manager->GetKeyboardScriptInstanceID() ? 1 : 0;
}

// Without a manager the direction reads as 0, and the setter below drops its value.
int GUIUtility_GetKeyboardDirection()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr ? manager->GetKeyboardDirection() : 0;
}

void GUIUtility_SetKeyboardDirection(int direction)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetKeyboardDirection(direction);
}

// The flag is set whatever the argument says.
void GUIUtility_SetHasKeyboardControl(MonoBoolean)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetHasKeyboardControl(true);
}

MonoBoolean GUIUtility_GetMouseUsed()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr && manager->GetMouseUsed() ? 1 : 0;
}

void GUIUtility_SetMouseUsed(MonoBoolean used)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetMouseUsed(used != 0);
}

void GUIUtility_SetDidGUIWindowsEatLastEvent(MonoBoolean eat)
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->SetDidGUIWindowsEatLastEvent(eat != 0);
}

// Text field input is held by the input manager, not by the GUI manager that its neighbours use. A
// missing input manager reads as false.
MonoBoolean GUIUtility_GetTextFieldInput()
{
    InputManager* input = GetInputManagerPtr();
    return input != nullptr && input->GetTextFieldInput() ? 1 : 0;
}

void GUIUtility_SetTextFieldInput(MonoBoolean value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(value != 0);
}

MonoString* GUIUtility_GetSystemCopyBuffer()
{
    // The pointer from c_str() is used only within this expression, so it need not outlive it.
    // Since a C string is passed, text after an embedded zero character would not come through.
    return NewScriptingStringOrEmpty(GetSystemCopyBuffer().c_str());
}

void GUIUtility_SetSystemCopyBuffer(MonoString* text)
{
    // Null text is stored as an empty string, so assigning null replaces whatever the buffer held
    // before.
    SetSystemCopyBuffer(text != nullptr ? ScriptingStringToUTF8(text) : std::string());
}

// Slot 0 is the built-in skin, loaded on first need; the other slots stay empty, and modes
// outside the table answer null.
MonoObject* GUIUtility_LoadSkin(int skinMode, MonoReflectionType*)
{
    // The slots hold instance IDs rather than pointers. A skin that has been unloaded therefore
    // shows up as a failed lookup, and no dangling pointer is left behind.
    static int slots[kSkinSlots] = {};
    if (skinMode < 0 || skinMode >= kSkinSlots)
        return nullptr;
    // Slot 0 is tested whichever valid mode was asked for, so a call with mode 2 may load the
    // built-in skin and still answer null from its own empty slot. When the resource is not found
    // the slot stays 0, and the next call tries again.
    if (PPtrToAnyObject(slots[0]) == nullptr)
    {
        Object* skin = GetDefaultResourceManager().GetResource(kMonoBehaviourClassID, "GameSkin/GameSkin.guiskin");
        slots[0] = skin != nullptr ? skin->GetInstanceID() : 0;
    }
    Object* skin = PPtrToAnyObject(slots[skinMode]);
    if (skin == nullptr)
        return nullptr;
    // A MonoBehaviour brings its own managed instance, which is what scripts expect as the skin;
    // an object of another class gets a wrapper instead. The class test is also what makes the
    // static_cast valid.
    if (skin->GetClassID() == kMonoBehaviourClassID)
        return static_cast<MonoBehaviour*>(skin)->GetInstance();
    return GetOrCreateScriptingWrapperOfType(skin, nullptr);
}

// --- IDList ----------------------------------------------------------------------------------

void IDList_ResetIdx(GUIIDList* list)
{
    // The raise does not return, so the statement after it runs only with a real list. The two
    // calls below rely on the same thing when they dereference the pointer.
    if (list == nullptr)
        RaiseNullReferenceExceptionFormat("ResetIDx accessing GUI state from destroyed monobehaviour");
    // Rewinds the position only; this call changes nothing else in the list.
    list->index = 0;
}

// Checks the pointer and leaves the search to the shared function of the same purpose, which
// receives the list by reference and can therefore move its position.
int IDList_CalculateNextFromHintList(GUIIDList* list, int hint)
{
    if (list == nullptr)
        RaiseNullReferenceExceptionFormat("CalculateNextFromHintList accessing GUI state from destroyed monobehaviour");
    return CalculateNextFromHintList(*list, hint);
}

void IDList_SkipToControlID(GUIIDList* list, int id)
{
    if (list == nullptr)
        RaiseNullReferenceExceptionFormat("SkipToControlID accessing GUI state from destroyed monobehaviour");
    SkipToControlID(*list, id);
}

// --- GUIStyle ----------------------------------------------------------------------------------

void GUIStyle_Init(MonoObject* self)
{
    // A record layout the natives cannot read gets no twin rather than one written blind.
    if (self == nullptr || ManagedStyleRecord(self) != nullptr)
        return;
    // From here on the record belongs to the managed style, and GUIStyle_Cleanup is the call that
    // deletes it. The test above keeps a second Init from replacing, and so leaking, a record
    // already attached.
    GUIStyle* record = new GUIStyle();
    SetManagedStyleRecord(self, record);
    // Reading the pointer back shows whether the store took effect. If it did not, no managed
    // object refers to the record and no later cleanup could find it, so it is deleted at once.
    if (ManagedStyleRecord(self) != record)
        delete record;
}

// Clears the pointer, so a second cleanup (the finalizer after an explicit one) frees nothing.
void GUIStyle_Cleanup(MonoObject* self)
{
    GUIStyle* record = ManagedStyleRecord(self);
    if (record == nullptr)
        return;
    // Cleared before the delete, so the managed style never holds a pointer to freed memory, not
    // even while the destructor runs.
    SetManagedStyleRecord(self, nullptr);
    delete record;
}

// A style whose record layout the natives cannot read is left alone (the mismatch is logged).
void GUIStyle_ApplyToCache(MonoObject* style)
{
    if (style == nullptr)
        RaiseNullReferenceException();
    // This test has to come before the record lookup. GUIStyle_Init leaves a style with an
    // unreadable layout without a record, and a missing record raises below, so the reverse order
    // would turn a logged mismatch into a script exception.
    if (!ManagedStyleLayoutMatches(style))
        return;
    GUIStyle* record = ManagedStyleRecord(style);
    if (record == nullptr)
        RaiseNullReferenceException();
    // The measuring and drawing calls receive the record and not the managed style, so this copy
    // is how the managed field values reach them.
    CopyManagedStyleToRecord(style, *record);
}

void GUIStyle_SetDefaultFont(MonoObject* font)
{
    GUIStyle::SetDefaultFont(ScriptingObjectToObject<Font>(font));
}

float GUIStyle_GetLineHeight(GUIStyle* record)
{
    if (record == nullptr)
        RaiseNullReferenceException();
    return record->GetLineHeight();
}

GUIStyle& StyleRecordOrRaise(GUIStyle* record);

// Common gate for the measuring and drawing calls: a null record becomes a managed null reference
// exception. The raise does not return, so the reference handed back is bound to a real record.
GUIStyle& StyleRecordOrRaise(GUIStyle* record)
{
    if (record == nullptr)
        RaiseNullReferenceException();
    return *record;
}

// The cast changes only the static type to the one the conversion takes. Callers here use the view
// as a temporary argument and never store it.
UTF16View Characters(MonoString* text)
{
    return ScriptingStringToUTF16View(reinterpret_cast<ScriptingStringPtr>(text));
}

// Unwraps the image half of a style's content, as Characters does for the text half.
Texture* TextureOf(MonoObject* image)
{
    return ScriptingObjectToObject<Texture>(image);
}

void GUIStyle_CalcSize(GUIStyle* record, MonoString* text, MonoObject* image, ScriptingVector2* size)
{
    // The record is checked before text and image are unwrapped, so a null style raises without
    // either being touched.
    const GUIStyle& style = StyleRecordOrRaise(record);
    *size = FromVector(style.CalcSize(Characters(text), TextureOf(image)));
}

float GUIStyle_CalcHeight(GUIStyle* record, MonoString* text, MonoObject* image, float width)
{
    const GUIStyle& style = StyleRecordOrRaise(record);
    return style.CalcHeight(Characters(text), TextureOf(image), width);
}

void GUIStyle_CalcMinMaxWidth(GUIStyle* record, MonoString* text, MonoObject* image, float* minWidth, float* maxWidth)
{
    const GUIStyle& style = StyleRecordOrRaise(record);
    // The caller's two floats are passed on as references, so both results are written straight
    // into the managed variables.
    style.CalcMinMaxWidth(Characters(text), TextureOf(image), *minWidth, *maxWidth);
}

void GUIStyle_GetCursorPixelPosition(GUIStyle* record, const ScriptingRect* position, MonoString* text,
                                     MonoObject* image, int index, ScriptingVector2* point)
{
    const GUIStyle& style = StyleRecordOrRaise(record);
    *point = FromVector(
        style.GetCursorPixelPosition(ToRect(*position), Characters(text), TextureOf(image), index));
}

// Reverse direction of GUIStyle_GetCursorPixelPosition: a point goes in and a string index comes
// out, for the same position, text and image.
int GUIStyle_GetCursorStringIndex(GUIStyle* record, const ScriptingRect* position, MonoString* text, MonoObject* image,
                                  const ScriptingVector2* point)
{
    const GUIStyle& style = StyleRecordOrRaise(record);
    return style.GetCursorStringIndex(ToRect(*position), Characters(text), TextureOf(image),
                                      ToVector(*point));
}

// The managed draw-argument records, sequential with 8-byte references and pointers.
struct DrawArguments
{
    MonoObject* image;
    // Second here but first in DrawWithTextSelectionArguments. Each struct has to follow the field
    // order of its own managed record, and swapping the two pointers would not change the size
    // checked below.
    GUIStyle* style;
    ScriptingRect position;
};
// Two 8-byte pointers and a 16-byte rectangle make 32. A change in size stops the build before
// fields can be read at wrong offsets.
static_assert(sizeof(DrawArguments) == 32);

struct DrawWithTextSelectionArguments
{
    GUIStyle* style;
    MonoObject* image;
    ScriptingRect position;
    int first;
    int last;
    ScriptingColor cursorColor;
    ScriptingColor selectionColor;
};
// Pointers 16, rectangle 16, two ints 8 and two colours of 16 each: 16 + 16 + 8 + 32 = 72, with no
// padding.
static_assert(sizeof(DrawWithTextSelectionArguments) == 72);

void GUIStyle_Draw(const DrawArguments* arguments, MonoString* text, MonoBoolean isHover, MonoBoolean isActive,
                   MonoBoolean on, MonoBoolean hasKeyboardFocus)
{
    // A null argument record is folded into the null style case, so one raise covers both, and the
    // fields below are read only when the record exists.
    const GUIStyle& style = StyleRecordOrRaise(arguments != nullptr ? arguments->style : nullptr);
    style.Draw(ToRect(arguments->position), Characters(text), TextureOf(arguments->image), isHover != 0,
               isActive != 0, on != 0, hasKeyboardFocus != 0);
}

void GUIStyle_DrawWithTextSelection(const DrawWithTextSelectionArguments* arguments, MonoString* text,
                                    MonoBoolean isHover, MonoBoolean isActive, MonoBoolean on,
                                    MonoBoolean hasKeyboardFocus, MonoBoolean drawSelectionAsComposition)
{
    // Same folding as in GUIStyle_Draw. It matters more here, since the selection range and both
    // colours are read from the record too.
    const GUIStyle& style = StyleRecordOrRaise(arguments != nullptr ? arguments->style : nullptr);
    style.DrawWithTextSelection(ToRect(arguments->position), Characters(text), TextureOf(arguments->image),
                                isHover != 0, isActive != 0, on != 0, hasKeyboardFocus != 0,
                                drawSelectionAsComposition != 0, arguments->first, arguments->last,
                                ToColor(arguments->cursorColor), ToColor(arguments->selectionColor));
}

void GUIStyle_DrawCursor(GUIStyle* record, const ScriptingRect* position, MonoString* text, MonoObject* image,
                         int index, const ScriptingColor* color)
{
    const GUIStyle& style = StyleRecordOrRaise(record);
    style.DrawCursor(ToRect(*position), Characters(text), TextureOf(image), index, ToColor(*color));
}

// Hands out the manager's time of last input as the flash offset, which ties the blinking to that
// moment. Without a manager it is 0.
float GUIStyle_GetCursorFlashOffset()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr ? manager->GetTimeOfLastInput() : 0.0f;
}

// Answers from the mouse button state of the GUI manager; no touch list is read here.
MonoBoolean GUIStyle_AnyTouchesOnScreen()
{
    GUIManager* manager = GetGUIManagerPtr();
    return manager != nullptr && manager->GetAnyMouseButtonDown() ? 1 : 0;
}

float GUISettings_GetCursorFlashSpeed()
{
    return 2.0f;
}

// --- Event -----------------------------------------------------------------------------------

void Event_CopyInternal(MonoObject* source, MonoObject* target)
{
    // The tests run left to right, so CopyManagedEvent never sees a null event. A copy that fails
    // raises the same exception as a null argument.
    if (source == nullptr || target == nullptr || !CopyManagedEvent(source, target))
        RaiseNullReferenceException();
}

// Null for no text and for text that is not UTF-8; the runtime must never be handed null text.
MonoString* Event_ConvertCStringToString(const char* text)
{
    // The managed string gets its own copy of the characters, so the native text stays with
    // whoever holds it and is not released here.
    return text != nullptr ? mono_string_new_wrapper(text) : nullptr;
}

char* Event_ConvertStringToCString(char* old, MonoString* text)
{
    // The old text is released first, whatever the new text is, even when that is null. The caller
    // has to store the returned pointer in place of the old one and must not use the old one
    // again.
    ReleaseGUIText(old);
    if (text == nullptr)
        return nullptr;
    // This local string is gone on return, so the pointer handed back has to come from the
    // duplicate, which a later call releases through its old argument.
    const std::string utf8 = ScriptingStringToUTF8(text);
    return DuplicateGUIText(utf8.c_str());
}

// Adjacent string literals are joined at compile time: "GUIClip" and "Begin" give
// "TovakEngine.GUIClip::Begin". Both name arguments must therefore be literals and not variables.
#define TOVAK_GUI_CALL(klass, member, function) MakeScriptingInternalCall("TovakEngine." klass "::" member, &function)

// Each name has to match the managed declaration, and each function its parameters. The compiler
// cannot check either against the managed side, so a signature has to be changed in both places
// together.
const ScriptingInternalCall kGUIInternals[] = {
    TOVAK_GUI_CALL("GUIClip", "Begin", GUIClip_Begin),
    TOVAK_GUI_CALL("GUIClip", "End", GUIClip_End),
    TOVAK_GUI_CALL("GUIClip", "EndThroughException", GUIClip_EndThroughException),
    TOVAK_GUI_CALL("GUIClip", "INTERNAL_CALL_Push", GUIClip_Push),
    TOVAK_GUI_CALL("GUIClip", "Pop", GUIClip_Pop),
    TOVAK_GUI_CALL("GUIClip", "Reapply", GUIClip_Reapply),
    TOVAK_GUI_CALL("GUIClip", "INTERNAL_CALL_SetMatrix", GUIClip_SetMatrix),
    TOVAK_GUI_CALL("GUIClip", "GetMatrix", GUIClip_GetMatrix),
    TOVAK_GUI_CALL("GUIClip", "INTERNAL_CALL_Clip_Vector2_icall", GUIClip_ClipVector2),
    TOVAK_GUI_CALL("GUIClip", "INTERNAL_CALL_Unclip_Vector2_icall", GUIClip_UnclipVector2),
    TOVAK_GUI_CALL("GUIClip", "INTERNAL_CALL_Clip_Rect_icall", GUIClip_ClipRect),
    TOVAK_GUI_CALL("GUIClip", "INTERNAL_CALL_Unclip_Rect_icall", GUIClip_UnclipRect),
    TOVAK_GUI_CALL("GUIClip", "get_topmostRect", GUIClip_GetTopmostRect),
    TOVAK_GUI_CALL("GUIClip", "get_visibleRect", GUIClip_GetVisibleRect),
    TOVAK_GUI_CALL("GUIClip", "get_enabled", GUIClip_GetEnabled),
    TOVAK_GUI_CALL("GUIClip", "set_enabled", GUIClip_SetEnabled),
    TOVAK_GUI_CALL("GUIClip", "INTERNAL_GetAbsoluteMousePosition", GUIClip_GetAbsoluteMousePosition),
    TOVAK_GUI_CALL("GUIClip", "INTERNAL_CALL_SetAbsoluteMousePosition", GUIClip_SetAbsoluteMousePosition),
    TOVAK_GUI_CALL("GUIClip", "INTERNAL_CALL_SetAbsoluteGUIScroll", GUIClip_SetAbsoluteGUIScroll),
    TOVAK_GUI_CALL("GUIClip", "INTERNAL_CALL_SetGUIClipRect", GUIClip_SetGUIClipRect),
    TOVAK_GUI_CALL("GUIUtility", "GetInGameWindowsIDList", GUIUtility_GetInGameWindowsIDList),
    TOVAK_GUI_CALL("GUIUtility", "SetKeyboardScriptInstanceID", GUIUtility_SetKeyboardScriptInstanceID),
    TOVAK_GUI_CALL("GUIUtility", "CurrentScriptHasKeyboardFocus", GUIUtility_CurrentScriptHasKeyboardFocus),
    TOVAK_GUI_CALL("GUIUtility", "GetKeyboardDirection", GUIUtility_GetKeyboardDirection),
    TOVAK_GUI_CALL("GUIUtility", "SetKeyboardDirection", GUIUtility_SetKeyboardDirection),
    TOVAK_GUI_CALL("GUIUtility", "SetHasKeyboardControl", GUIUtility_SetHasKeyboardControl),
    TOVAK_GUI_CALL("GUIUtility", "GetMouseUsed", GUIUtility_GetMouseUsed),
    TOVAK_GUI_CALL("GUIUtility", "SetMouseUsed", GUIUtility_SetMouseUsed),
    TOVAK_GUI_CALL("GUIUtility", "SetDidGUIWindowsEatLastEvent", GUIUtility_SetDidGUIWindowsEatLastEvent),
    TOVAK_GUI_CALL("GUIUtility", "get_textFieldInput", GUIUtility_GetTextFieldInput),
    TOVAK_GUI_CALL("GUIUtility", "set_textFieldInput", GUIUtility_SetTextFieldInput),
    TOVAK_GUI_CALL("GUIUtility", "get_systemCopyBuffer", GUIUtility_GetSystemCopyBuffer),
    TOVAK_GUI_CALL("GUIUtility", "set_systemCopyBuffer", GUIUtility_SetSystemCopyBuffer),
    TOVAK_GUI_CALL("GUIUtility", "Internal_LoadSkin", GUIUtility_LoadSkin),
    TOVAK_GUI_CALL("GUIUtility", "UpdateUndoName", GUI_Nothing),
    TOVAK_GUI_CALL("GUIUtility", "Internal_ExitGUI", GUI_Nothing),
    TOVAK_GUI_CALL("IDList", "ResetIdx", IDList_ResetIdx),
    TOVAK_GUI_CALL("IDList", "CalculateNextFromHintList", IDList_CalculateNextFromHintList),
    TOVAK_GUI_CALL("IDList", "Internal_SkipToControlID", IDList_SkipToControlID),
    TOVAK_GUI_CALL("GUIStyle", "Init", GUIStyle_Init),
    TOVAK_GUI_CALL("GUIStyle", "Cleanup", GUIStyle_Cleanup),
    TOVAK_GUI_CALL("GUIStyle", "Internal_ApplyToCache", GUIStyle_ApplyToCache),
    TOVAK_GUI_CALL("GUIStyle", "SetDefaultFont", GUIStyle_SetDefaultFont),
    TOVAK_GUI_CALL("GUIStyle", "Internal_GetLineHeight", GUIStyle_GetLineHeight),
    TOVAK_GUI_CALL("GUIStyle", "Internal_CalcSize", GUIStyle_CalcSize),
    TOVAK_GUI_CALL("GUIStyle", "Internal_CalcHeight", GUIStyle_CalcHeight),
    TOVAK_GUI_CALL("GUIStyle", "Internal_CalcMinMaxWidth", GUIStyle_CalcMinMaxWidth),
    TOVAK_GUI_CALL("GUIStyle", "INTERNAL_CALL_Internal_GetCursorPixelPosition", GUIStyle_GetCursorPixelPosition),
    TOVAK_GUI_CALL("GUIStyle", "INTERNAL_CALL_Internal_GetCursorStringIndex", GUIStyle_GetCursorStringIndex),
    TOVAK_GUI_CALL("GUIStyle", "Internal_Draw", GUIStyle_Draw),
    TOVAK_GUI_CALL("GUIStyle", "Internal_DrawWithTextSelection", GUIStyle_DrawWithTextSelection),
    TOVAK_GUI_CALL("GUIStyle", "INTERNAL_CALL_Internal_DrawCursor", GUIStyle_DrawCursor),
    TOVAK_GUI_CALL("GUIStyle", "Internal_GetCursorFlashOffset", GUIStyle_GetCursorFlashOffset),
    TOVAK_GUI_CALL("GUIStyle", "Internal_AnyTouchesOnScreen", GUIStyle_AnyTouchesOnScreen),
    TOVAK_GUI_CALL("GUISettings", "Internal_GetCursorFlashSpeed", GUISettings_GetCursorFlashSpeed),
};

// InitializeGUIClipTexture is bound directly, with no wrapper in between, so its own signature is
// what the managed side calls.
const ScriptingInternalCall kGUIState[] = {
    TOVAK_GUI_CALL("GUI", "INTERNAL_CALL_Internal_UpdateColors", GUI_UpdateColors),
    TOVAK_GUI_CALL("GUI", "Internal_SetEnabled", GUI_SetEnabled),
    TOVAK_GUI_CALL("GUI", "get_depth", GUI_GetDepth),
    TOVAK_GUI_CALL("GUI", "set_depth", GUI_SetDepth),
    TOVAK_GUI_CALL("GUI", "InitializeGUIClipTexture", InitializeGUIClipTexture),
    TOVAK_GUI_CALL("GUI", "get_blendMaterial", GUI_GetBlendMaterial),
    TOVAK_GUI_CALL("GUI", "get_blitMaterial", GUI_GetBlitMaterial),
    TOVAK_GUI_CALL("GUI", "get_usePageScrollbars", GUI_GetUsePageScrollbars),
    TOVAK_GUI_CALL("GUI", "InternalRepaintEditorWindow", GUI_Nothing),
};

const ScriptingInternalCall kEvent[] = {
    TOVAK_GUI_CALL("Event", "CopyInternal", Event_CopyInternal),
    TOVAK_GUI_CALL("Event", "ConvertCStringToString", Event_ConvertCStringToString),
    TOVAK_GUI_CALL("Event", "ConvertStringToCString", Event_ConvertStringToCString),
};

#undef TOVAK_GUI_CALL
} // namespace

// The span refers to a constant array that lives as long as the program, and takes its length from
// the array type, so a new table entry needs no count updated here.
std::span<const ScriptingInternalCall> GetGUIInternalsInternalCalls()
{
    return kGUIInternals;
}

std::span<const ScriptingInternalCall> GetGUIStateInternalCalls()
{
    return kGUIState;
}

std::span<const ScriptingInternalCall> GetEventInternalCalls()
{
    return kEvent;
}
