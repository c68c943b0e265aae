/*
 * Stands in for the native side of the managed GUI code, so a test can run GUI scripts and then
 * check which native calls they made. A managed call lands in one of the prefixed functions below,
 * which, apart from the style clean-up, turns its arguments into text with the Text overloads,
 * appends them through Record and hands back what an Answer helper finds under the same
 * "Class::member" key. Calls, answers and handle counters sit in the single State behind Get(), so
 * a test resets it, fills in answers, runs script code and then reads CallsOf or Names. The table
 * in Entries ties each function to its internal-call name and feeds both ways of binding.
 */
#pragma once

// A recording double of every internal call of the managed GUI classes, for managed tests on
// MonoTestRuntime (test executables only). Each call records its name and its arguments as text
// and answers what the test set: zero, false, null, the matrix or rectangle given, a counter from
// 1 for CalculateNextFromHintList, and a table of handles for command-name texts. It computes no
// clip geometry, no sizes and no hint-list scan; conversions hand their point or rectangle back
// unchanged. The doubles are registered at static initialisation, before the engine assembly
// loads, so they take the place of any engine body of the same name.

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "tests/TestSupport/MonoTestRuntime.h"
#include "Runtime/ExportGenerated/ScriptingInternalCall.h"

namespace GUINativeDouble
{
// One recorded call. It holds only strings, so it stays readable after the managed objects it
// describes have been collected.
struct Call
{
    // "Class::member".
    std::string name;
    // One text per argument, in the order the double lists them, which for the draw calls is the
    // record's fields first and then the loose parameters.
    std::vector<std::string> arguments;
};

// Everything a test can set or inspect. It has no lock, so it belongs to the thread that runs the
// test. Setters do not feed getters: a recorded set_depth, for example, leaves the ints entry for
// get_depth as it was.
struct State
{
    // Grows until Reset, in the order the calls arrived across all classes.
    std::vector<Call> calls;
    // Answers by "Class::member"; absent ones are zero, false or null.
    std::map<std::string, int> ints;
    // Keys in these maps carry no "TovakEngine." prefix and must match the recorded name exactly,
    // including any "INTERNAL_CALL_" part.
    std::map<std::string, float> floats;
    std::map<std::string, bool> bools;
    // Raw pointers in native memory, which Mono's collector does not scan. The test has to keep
    // each object alive and in place itself, for instance with a pinned handle.
    std::map<std::string, MonoObject*> objects;
    std::map<std::string, ScriptingRect> rects;
    // An absent matrix is answered as all zeros, not as identity, so a test that needs a usable
    // matrix sets one here.
    std::map<std::string, ScriptingMatrix4x4> matrices;
    // What get_systemCopyBuffer returns. set_systemCopyBuffer does not write it; a test reads the
    // copied text from the recorded call.
    std::string copyBuffer;
    // CalcSize's answers by the measured text; other texts measure zero.
    std::map<std::string, ScriptingVector2> textSizes;
    // The next answer of CalculateNextFromHintList. Only Reset or the test itself rewinds it.
    int nextControlID = 1;
    // Command-name texts by handle; handles count from 1.
    std::map<intptr_t, std::string> texts;
    // Starts at 1 because handle 0 means "no text" in the Event conversions.
    intptr_t nextTextHandle = 1;
    // Old handles passed back for replacement or release, in order. A handle given back twice
    // appears twice, since it is added whether or not the table still held it.
    std::vector<intptr_t> releasedTexts;
    // Every matrix handed to the clip stack, in order.
    std::vector<ScriptingMatrix4x4> setMatrices;
    // Handles given to new styles; they count from 1.
    intptr_t nextStyleHandle = 1;
};

// The state is a local static so that it is built on first use, and because the function is inline
// all including files share the one object.
inline State& Get()
{
    static State state;
    return state;
}

// Forgets the calls and every answer.
inline void Reset()
{
    // Replaces the whole state, so references into the old calls or answers become invalid and the
    // counters start from 1 again. Styles and texts made earlier keep their old handle numbers,
    // which can then be given out a second time. The default skin made by GUIUtility_LoadSkin is
    // outside State and survives.
    Get() = State();
}

// The recorded calls of one member, in order.
inline std::vector<Call> CallsOf(const std::string& name)
{
    // Copies the matches, so the result stays valid after further calls or a Reset. The comparison
    // is exact; an unknown name gives an empty list.
    std::vector<Call> found;
    for (const Call& call : Get().calls)
        if (call.name == name)
            found.push_back(call);
    return found;
}

// The recorded names in order, "|"-separated.
inline std::string Names()
{
    // The separator goes in only once something has been written, so two calls give
    // "GUI::get_depth|GUIClip::End" and no calls give an empty string.
    std::string names;
    for (const Call& call : Get().calls)
        names += (names.empty() ? "" : "|") + call.name;
    return names;
}

// --- Argument texts ---------------------------------------------------------------------------

inline std::string Text(int value)
{
    return std::to_string(value);
}

// Chosen for MonoBoolean, a byte-sized integer type. A plain C++ bool would promote to int instead
// and read "1" or "0".
inline std::string Text(MonoBoolean value)
{
    return value ? "true" : "false";
}

// "%g" keeps six significant digits and drops trailing zeros: 2.5 reads "2.5", 100 reads "100" and
// 1234567 reads "1.23457e+06". Values that differ only beyond the sixth digit give the same text.
inline std::string Text(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(value));
    return buffer;
}

// Takes object pointers other than strings. The text is the address at the time of the call, in
// the platform's "%p" form, so an expected value is best built with this same overload and never
// written out by hand.
inline std::string Text(const void* object)
{
    if (object == nullptr)
        return "null";
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "object %p", object);
    return buffer;
}

// Marks native handles apart from plain integers: handle 3 reads "handle 3" where the int 3 reads
// "3". This overload needs intptr_t to be a different type from int, as it is on 64-bit targets.
inline std::string Text(intptr_t handle)
{
    return "handle " + std::to_string(handle);
}

// An exact match for MonoString*, so strings show their content and not their address. The quotes
// keep a null reference (null) distinct from an empty string ("") and from the word null in a
// string ("null"). Quotes inside the text are not escaped.
inline std::string Text(MonoString* text)
{
    return text == nullptr ? "null" : "\"" + ScriptingStringToUTF8(text) + "\"";
}

// Built from the float overload, so (1, 2.50) reads "(1, 2.5)" and the rounding to six digits
// applies to each component. The rectangle, colour and matrix texts work the same way.
inline std::string Text(const ScriptingVector2& v)
{
    return "(" + Text(v.x) + ", " + Text(v.y) + ")";
}

inline std::string Text(const ScriptingRect& r)
{
    return "(" + Text(r.x) + ", " + Text(r.y) + ", " + Text(r.width) + ", " + Text(r.height) + ")";
}

inline std::string Text(const ScriptingColor& c)
{
    return "(" + Text(c.r) + ", " + Text(c.g) + ", " + Text(c.b) + ", " + Text(c.a) + ")";
}

// Lists the sixteen elements in storage order, separated by spaces and without commas; identity
// reads "[1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1]".
inline std::string Text(const ScriptingMatrix4x4& m)
{
    std::string text = "[";
    for (int i = 0; i < 16; ++i)
        text += (i ? " " : "") + Text(m.m[i]);
    return text + "]";
}

// The arguments arrive already converted to text, so a later change to the caller's structs does
// not alter the record. The name is the short "Class::member" form, without the namespace that the
// registered names carry.
inline void Record(const char* name, std::vector<std::string> arguments = {})
{
    Get().calls.push_back(Call{name, std::move(arguments)});
}

// Looks up with find and not with operator[], so asking for an answer never adds an entry to the
// map. The other Answer helpers do the same.
inline int AnswerInt(const char* name)
{
    auto found = Get().ints.find(name);
    return found != Get().ints.end() ? found->second : 0;
}

inline float AnswerFloat(const char* name)
{
    auto found = Get().floats.find(name);
    return found != Get().floats.end() ? found->second : 0.0f;
}

// Normalises to 1 or 0; an entry set to false is answered just like an absent one.
inline MonoBoolean AnswerBool(const char* name)
{
    auto found = Get().bools.find(name);
    return found != Get().bools.end() && found->second ? 1 : 0;
}

inline MonoObject* AnswerObject(const char* name)
{
    auto found = Get().objects.find(name);
    return found != Get().objects.end() ? found->second : nullptr;
}

// A missing entry gives a value-initialised rectangle, that is, zero position and size.
inline ScriptingRect AnswerRect(const char* name)
{
    auto found = Get().rects.find(name);
    return found != Get().rects.end() ? found->second : ScriptingRect{};
}

inline ScriptingMatrix4x4 AnswerMatrix(const char* name)
{
    auto found = Get().matrices.find(name);
    return found != Get().matrices.end() ? found->second : ScriptingMatrix4x4{};
}

// --- The doubles ------------------------------------------------------------------------------

// GUI
inline void GUI_UpdateColors(ScriptingColor* color, ScriptingColor* background, ScriptingColor* content)
{
    Record("GUI::INTERNAL_CALL_Internal_UpdateColors", {Text(*color), Text(*background), Text(*content)});
}
inline void GUI_SetEnabled(MonoBoolean enabled)
{
    Record("GUI::Internal_SetEnabled", {Text(enabled)});
}
// Answers from ints only. A depth set by script through set_depth is recorded but does not come
// back here.
inline int GUI_GetDepth()
{
    Record("GUI::get_depth");
    return AnswerInt("GUI::get_depth");
}
inline void GUI_SetDepth(int depth)
{
    Record("GUI::set_depth", {Text(depth)});
}
inline void GUI_InitializeGUIClipTexture()
{
    Record("GUI::InitializeGUIClipTexture");
}
inline MonoObject* GUI_GetBlendMaterial()
{
    Record("GUI::get_blendMaterial");
    return AnswerObject("GUI::get_blendMaterial");
}
inline MonoObject* GUI_GetBlitMaterial()
{
    Record("GUI::get_blitMaterial");
    return AnswerObject("GUI::get_blitMaterial");
}
inline MonoBoolean GUI_GetUsePageScrollbars()
{
    Record("GUI::get_usePageScrollbars");
    return AnswerBool("GUI::get_usePageScrollbars");
}
inline void GUI_InternalRepaintEditorWindow()
{
    Record("GUI::InternalRepaintEditorWindow");
}

// GUIClip
inline void GUIClip_Begin(MonoObject* event, int type)
{
    Record("GUIClip::Begin", {Text(event), Text(type)});
}
inline void GUIClip_End(int type)
{
    Record("GUIClip::End", {Text(type)});
}
inline void GUIClip_EndThroughException()
{
    Record("GUIClip::EndThroughException");
}
// Only records: no clip is stacked, so visibleRect, topmostRect and enabled keep giving the test's
// answers however pushes and pops are nested. A test that cares about balance compares the
// recorded Push and Pop calls.
inline void GUIClip_Push(MonoObject* event, int type, ScriptingRect* screenRect, ScriptingVector2* scrollOffset,
                         ScriptingVector2* renderOffset, MonoBoolean resetOffset)
{
    Record("GUIClip::INTERNAL_CALL_Push",
           {Text(event), Text(type), Text(*screenRect), Text(*scrollOffset), Text(*renderOffset), Text(resetOffset)});
}
inline void GUIClip_Pop(MonoObject* event, int type)
{
    Record("GUIClip::Pop", {Text(event), Text(type)});
}
inline void GUIClip_Reapply(MonoObject* event, int type)
{
    Record("GUIClip::Reapply", {Text(event), Text(type)});
}
inline void GUIClip_SetMatrix(MonoObject* event, int type, ScriptingMatrix4x4* matrix)
{
    Record("GUIClip::INTERNAL_CALL_SetMatrix", {Text(event), Text(type), Text(*matrix)});
    // Kept as numbers as well, because the recorded text is rounded to six significant digits and
    // would be too coarse for an exact comparison.
    Get().setMatrices.push_back(*matrix);
}
// Returns the matrix by value, and it is the test's answer, not the one last given to
// INTERNAL_CALL_SetMatrix.
inline ScriptingMatrix4x4 GUIClip_GetMatrix()
{
    Record("GUIClip::GetMatrix");
    return AnswerMatrix("GUIClip::GetMatrix");
}
// Leaves the point as it came, so (10, 20) is still (10, 20) for the caller. Clipping and
// unclipping are both identity here, and coordinates in a test need no offset.
inline void GUIClip_ClipVector2(ScriptingVector2* point)
{
    Record("GUIClip::INTERNAL_CALL_Clip_Vector2_icall", {Text(*point)});
}
inline void GUIClip_UnclipVector2(ScriptingVector2* point)
{
    Record("GUIClip::INTERNAL_CALL_Unclip_Vector2_icall", {Text(*point)});
}
inline void GUIClip_ClipRect(ScriptingRect* rect)
{
    Record("GUIClip::INTERNAL_CALL_Clip_Rect_icall", {Text(*rect)});
}
inline void GUIClip_UnclipRect(ScriptingRect* rect)
{
    Record("GUIClip::INTERNAL_CALL_Unclip_Rect_icall", {Text(*rect)});
}
// Struct-valued property getters deliver through an out pointer, unlike GetMatrix, so the answer
// is written there and not returned.
inline void GUIClip_GetTopmostRect(ScriptingRect* value)
{
    Record("GUIClip::get_topmostRect");
    *value = AnswerRect("GUIClip::get_topmostRect");
}
inline void GUIClip_GetVisibleRect(ScriptingRect* value)
{
    Record("GUIClip::get_visibleRect");
    *value = AnswerRect("GUIClip::get_visibleRect");
}
inline MonoBoolean GUIClip_GetEnabled()
{
    Record("GUIClip::get_enabled");
    return AnswerBool("GUIClip::get_enabled");
}
inline void GUIClip_SetEnabled(MonoBoolean enabled)
{
    Record("GUIClip::set_enabled", {Text(enabled)});
}
// Writes nothing through the pointer: the caller keeps the value it passed in, and that incoming
// value is what the record shows.
inline void GUIClip_GetAbsoluteMousePosition(ScriptingVector2* point)
{
    Record("GUIClip::INTERNAL_GetAbsoluteMousePosition", {Text(*point)});
}
inline void GUIClip_SetAbsoluteMousePosition(ScriptingVector2* point)
{
    Record("GUIClip::INTERNAL_CALL_SetAbsoluteMousePosition", {Text(*point)});
}
inline void GUIClip_SetAbsoluteGUIScroll(ScriptingVector2* offset)
{
    Record("GUIClip::INTERNAL_CALL_SetAbsoluteGUIScroll", {Text(*offset)});
}
inline void GUIClip_SetGUIClipRect(ScriptingRect* rect)
{
    Record("GUIClip::INTERNAL_CALL_SetGUIClipRect", {Text(*rect)});
}

// GUIUtility
inline MonoObject* GUIUtility_GetInGameWindowsIDList()
{
    Record("GUIUtility::GetInGameWindowsIDList");
    return AnswerObject("GUIUtility::GetInGameWindowsIDList");
}
inline void GUIUtility_SetKeyboardScriptInstanceID(int instanceID)
{
    Record("GUIUtility::SetKeyboardScriptInstanceID", {Text(instanceID)});
}
inline MonoBoolean GUIUtility_CurrentScriptHasKeyboardFocus()
{
    Record("GUIUtility::CurrentScriptHasKeyboardFocus");
    return AnswerBool("GUIUtility::CurrentScriptHasKeyboardFocus");
}
inline int GUIUtility_GetKeyboardDirection()
{
    Record("GUIUtility::GetKeyboardDirection");
    return AnswerInt("GUIUtility::GetKeyboardDirection");
}
inline void GUIUtility_SetKeyboardDirection(int direction)
{
    Record("GUIUtility::SetKeyboardDirection", {Text(direction)});
}
inline void GUIUtility_SetHasKeyboardControl(MonoBoolean has)
{
    Record("GUIUtility::SetHasKeyboardControl", {Text(has)});
}
// Independent of SetMouseUsed, so a script that marks the mouse as used still reads the test's
// bools entry.
inline MonoBoolean GUIUtility_GetMouseUsed()
{
    Record("GUIUtility::GetMouseUsed");
    return AnswerBool("GUIUtility::GetMouseUsed");
}
inline void GUIUtility_SetMouseUsed(MonoBoolean used)
{
    Record("GUIUtility::SetMouseUsed", {Text(used)});
}
inline void GUIUtility_SetDidGUIWindowsEatLastEvent(MonoBoolean eat)
{
    Record("GUIUtility::SetDidGUIWindowsEatLastEvent", {Text(eat)});
}
inline MonoBoolean GUIUtility_GetTextFieldInput()
{
    Record("GUIUtility::get_textFieldInput");
    return AnswerBool("GUIUtility::get_textFieldInput");
}
inline void GUIUtility_SetTextFieldInput(MonoBoolean input)
{
    Record("GUIUtility::set_textFieldInput", {Text(input)});
}
// Makes a new managed string on each call. The text is passed as a C string, so it ends at the
// first zero byte.
inline MonoString* GUIUtility_GetSystemCopyBuffer()
{
    Record("GUIUtility::get_systemCopyBuffer");
    return CreateScriptingString(Get().copyBuffer.c_str());
}
inline void GUIUtility_SetSystemCopyBuffer(MonoString* text)
{
    Record("GUIUtility::set_systemCopyBuffer", {Text(text)});
}
// Without an answer set, a skin of the asked type whose constructor never ran (no native side),
// enabled as a loaded one is (so its slots hold plain styles), made once per process and pinned:
// every pass begins by selecting the default skin.
inline MonoObject* GUIUtility_LoadSkin(int skinMode, MonoReflectionType* type)
{
    Record("GUIUtility::Internal_LoadSkin", {Text(skinMode), Text(static_cast<const void*>(type))});
    // A skin set by the test wins on each call, and no default skin is built as long as one is
    // set.
    if (MonoObject* answer = AnswerObject("GUIUtility::Internal_LoadSkin"))
        return answer;
    // A GC handle, with 0 meaning that no skin exists yet. Being a local static and not part of
    // State, it outlives Reset, and the type is looked at only when the skin is first made: later
    // calls get that same skin whatever type they ask for.
    static uint32_t pinned = 0;
    if (pinned == 0 && type != nullptr)
    {
        // Allocation alone does not run a constructor in Mono, which is how the skin comes to
        // exist without a native side.
        MonoClass* klass = mono_class_from_mono_type(mono_reflection_type_get_type(type));
        MonoObject* skin = mono_object_new(mono_domain_get(), klass);
        // Pinned before OnEnable runs, because that managed code can allocate and trigger a
        // collection while skin is only a raw pointer here. Setting the handle first also means
        // that a nested load during OnEnable gets this skin and does not build another. Internal
        // calls made by OnEnable are recorded only on this first load in the process, so an exact
        // check of the whole call list should not depend on which test came first.
        pinned = mono_gchandle_new(skin, true);
        if (MonoMethod* enable = mono_class_get_method_from_name(klass, "OnEnable", 0))
            mono_runtime_invoke(enable, skin, nullptr, nullptr);
    }
    // Null only when no skin has been made yet and the type was null.
    return pinned != 0 ? mono_gchandle_get_target(pinned) : nullptr;
}
inline void GUIUtility_UpdateUndoName()
{
    Record("GUIUtility::UpdateUndoName");
}
// Records and returns normally, so whatever the managed caller has after this call still runs.
inline void GUIUtility_ExitGUI()
{
    Record("GUIUtility::Internal_ExitGUI");
}

// IDList
inline void IDList_ResetIdx(intptr_t list)
{
    Record("IDList::ResetIdx", {Text(list)});
}
// Ignores both the list and the hint: the first call gives 1, the next gives 2, even for the same
// hint. ResetIdx does not rewind the counter, so a test that needs equal IDs in two passes sets
// nextControlID back itself.
inline int IDList_CalculateNextFromHintList(intptr_t list, int hint)
{
    Record("IDList::CalculateNextFromHintList", {Text(list), Text(hint)});
    return Get().nextControlID++;
}
inline void IDList_SkipToControlID(intptr_t list, int id)
{
    Record("IDList::Internal_SkipToControlID", {Text(list), Text(id)});
}

// GUIStyle
// Gives the style the next handle, so the draw and measure calls show which twin they reach.
inline void GUIStyle_Init(MonoObject* style)
{
    Record("GUIStyle::Init", {Text(style)});
    intptr_t handle = Get().nextStyleHandle++;
    // The field is looked up by name in the object's own class and written directly. The second
    // style made after a Reset holds 2, and its draw calls then record "handle 2".
    mono_field_set_value(style, mono_class_get_field_from_name(mono_object_get_class(style), "nativeHandle"), &handle);
}
// Reached from the style's finalizer, on the runtime's finalizer thread: recording it would race
// the test thread's own records over one unguarded list, so it records nothing.
inline void GUIStyle_Cleanup(MonoObject*) {}
inline void GUIStyle_ApplyToCache(MonoObject* style)
{
    Record("GUIStyle::Internal_ApplyToCache", {Text(style)});
}
inline void GUIStyle_SetDefaultFont(MonoObject* font)
{
    Record("GUIStyle::SetDefaultFont", {Text(font)});
}
inline float GUIStyle_GetLineHeight(intptr_t style)
{
    Record("GUIStyle::Internal_GetLineHeight", {Text(style)});
    return AnswerFloat("GUIStyle::Internal_GetLineHeight");
}
inline void GUIStyle_CalcSize(intptr_t style, MonoString* text, MonoObject* image, ScriptingVector2* size)
{
    Record("GUIStyle::Internal_CalcSize", {Text(style), Text(text), Text(image)});
    // Sizes depend on the text alone: with textSizes["OK"] set to (20, 10), each style and image
    // measures "OK" as (20, 10). A null text takes the end iterator, so it measures zero like a
    // text that is not in the table.
    auto found = text != nullptr ? Get().textSizes.find(ScriptingStringToUTF8(text)) : Get().textSizes.end();
    *size = found != Get().textSizes.end() ? found->second : ScriptingVector2{};
}
// One height for all texts and widths. The width appears in the record, where a test can check
// what the layout asked for.
inline float GUIStyle_CalcHeight(intptr_t style, MonoString* text, MonoObject* image, float width)
{
    Record("GUIStyle::Internal_CalcHeight", {Text(style), Text(text), Text(image), Text(width)});
    return AnswerFloat("GUIStyle::Internal_CalcHeight");
}
// Both widths are fixed at zero and cannot be set. The out pointers are not recorded, so the call
// has three arguments in the list.
inline void GUIStyle_CalcMinMaxWidth(intptr_t style, MonoString* text, MonoObject* image, float* minWidth,
                                     float* maxWidth)
{
    Record("GUIStyle::Internal_CalcMinMaxWidth", {Text(style), Text(text), Text(image)});
    *minWidth = 0.0f;
    *maxWidth = 0.0f;
}
// The answer is fixed at (0, 0) for any index; the index asked for is in the record.
inline void GUIStyle_GetCursorPixelPosition(intptr_t style, ScriptingRect* position, MonoString* text,
                                            MonoObject* image, int index, ScriptingVector2* point)
{
    Record("GUIStyle::INTERNAL_CALL_Internal_GetCursorPixelPosition",
           {Text(style), Text(*position), Text(text), Text(image), Text(index)});
    *point = ScriptingVector2{};
}
inline int GUIStyle_GetCursorStringIndex(intptr_t style, ScriptingRect* position, MonoString* text, MonoObject* image,
                                         ScriptingVector2* point)
{
    Record("GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex",
           {Text(style), Text(*position), Text(text), Text(image), Text(*point)});
    return AnswerInt("GUIStyle::INTERNAL_CALL_Internal_GetCursorStringIndex");
}
// The draw call's argument record as the managed struct lays it out (a test compares the
// offsets with the runtime's).
struct DrawArguments
{
    // The field order is part of the contract, since the managed struct is read in place through a
    // pointer. On a 64-bit target the image lies at offset 0, the style handle at 8 and the
    // position at 16.
    MonoObject* image;
    intptr_t styleHandle;
    ScriptingRect position;
};
// The record's three fields come first, so the text is argument 3 and the four flags are arguments
// 4 to 7, ending with keyboard focus.
inline void GUIStyle_Draw(const DrawArguments* arguments, MonoString* text, MonoBoolean isHover, MonoBoolean isActive,
                          MonoBoolean on, MonoBoolean hasKeyboardFocus)
{
    Record("GUIStyle::Internal_Draw",
           {Text(arguments->image), Text(arguments->styleHandle), Text(arguments->position), Text(text), Text(isHover),
            Text(isActive), Text(on), Text(hasKeyboardFocus)});
}
// Also read in place, but here the style handle precedes the image, the reverse of DrawArguments.
// With 64-bit pointers and four floats to a rectangle or colour, the cursor index lies at offset
// 32, the select index at 36 and the colours at 40 and 56.
struct DrawWithTextSelectionArguments
{
    intptr_t styleHandle;
    MonoObject* image;
    ScriptingRect position;
    int cursorIndex;
    int selectIndex;
    ScriptingColor cursorColor;
    ScriptingColor selectionColor;
};
// Argument 0 is the handle and argument 1 the image, so positions differ from Internal_Draw. The
// text is argument 7, the four flags are 8 to 11 and asComposition is 12.
inline void GUIStyle_DrawWithTextSelection(const DrawWithTextSelectionArguments* arguments, MonoString* text,
                                           MonoBoolean isHover, MonoBoolean isActive, MonoBoolean on,
                                           MonoBoolean hasKeyboardFocus, MonoBoolean asComposition)
{
    Record("GUIStyle::Internal_DrawWithTextSelection",
           {Text(arguments->styleHandle), Text(arguments->image), Text(arguments->position),
            Text(arguments->cursorIndex), Text(arguments->selectIndex), Text(arguments->cursorColor),
            Text(arguments->selectionColor), Text(text), Text(isHover), Text(isActive), Text(on),
            Text(hasKeyboardFocus), Text(asComposition)});
}
inline void GUIStyle_DrawCursor(intptr_t style, ScriptingRect* position, MonoString* text, MonoObject* image, int index,
                                ScriptingColor* color)
{
    Record("GUIStyle::INTERNAL_CALL_Internal_DrawCursor",
           {Text(style), Text(*position), Text(text), Text(image), Text(index), Text(*color)});
}
inline float GUIStyle_GetCursorFlashOffset()
{
    Record("GUIStyle::Internal_GetCursorFlashOffset");
    return AnswerFloat("GUIStyle::Internal_GetCursorFlashOffset");
}
inline MonoBoolean GUIStyle_AnyTouchesOnScreen()
{
    Record("GUIStyle::Internal_AnyTouchesOnScreen");
    return AnswerBool("GUIStyle::Internal_AnyTouchesOnScreen");
}

// GUISettings
inline float GUISettings_GetCursorFlashSpeed()
{
    Record("GUISettings::Internal_GetCursorFlashSpeed");
    return AnswerFloat("GUISettings::Internal_GetCursorFlashSpeed");
}

// Event
inline void Event_CopyInternal(MonoObject* source, MonoObject* target)
{
    Record("Event::CopyInternal", {Text(source), Text(target)});
}
// The handle is a key into texts and not an address. Zero, an unknown handle and a released one
// all give null.
inline MonoString* Event_ConvertCStringToString(intptr_t handle)
{
    Record("Event::ConvertCStringToString", {Text(handle)});
    auto found = Get().texts.find(handle);
    return found != Get().texts.end() ? CreateScriptingString(found->second.c_str()) : nullptr;
}
// Replaces one text by another and returns the new handle. Starting fresh, (0, "Copy") gives 1;
// (1, "Paste") drops 1, lists it as released and gives 2; (2, null) releases 2 and gives 0.
// Numbers are not reused before a Reset, so a stale handle reads as null and not as some newer
// text. After a test, what is left in texts is what was never released.
inline intptr_t Event_ConvertStringToCString(intptr_t old, MonoString* text)
{
    Record("Event::ConvertStringToCString", {Text(old), Text(text)});
    State& state = Get();
    if (old != 0)
    {
        state.texts.erase(old);
        state.releasedTexts.push_back(old);
    }
    if (text == nullptr)
        return 0;
    const intptr_t handle = state.nextTextHandle++;
    state.texts[handle] = ScriptingStringToUTF8(text);
    return handle;
}

// --- Registration -----------------------------------------------------------------------------

struct Entry
{
    const char* name;
    const void* function;
};

// Joins adjacent string literals, so klass and member must be literals: "GUI" and "get_depth" give
// "TovakEngine.GUI::get_depth". The cast drops the function's type, so nothing checks that its
// parameters and return type agree with the managed declaration; they must be kept equal by hand.
// Taking the address this way also needs a function name without overloads.
#define TOVAK_GUI_DOUBLE(klass, member, function) \
    Entry{"TovakEngine." klass "::" member, reinterpret_cast<const void*>(&function)}

// The one list of bindings: a new double takes effect only once it has a line here. It is built on
// first use, which makes it ready for kRegistration during static initialisation.
inline const std::vector<Entry>& Entries()
{
    static const std::vector<Entry> entries = {
        TOVAK_GUI_DOUBLE("GUI", "INTERNAL_CALL_Internal_UpdateColors", GUI_UpdateColors),
        TOVAK_GUI_DOUBLE("GUI", "Internal_SetEnabled", GUI_SetEnabled),
        TOVAK_GUI_DOUBLE("GUI", "get_depth", GUI_GetDepth),
        TOVAK_GUI_DOUBLE("GUI", "set_depth", GUI_SetDepth),
        TOVAK_GUI_DOUBLE("GUI", "InitializeGUIClipTexture", GUI_InitializeGUIClipTexture),
        TOVAK_GUI_DOUBLE("GUI", "get_blendMaterial", GUI_GetBlendMaterial),
        TOVAK_GUI_DOUBLE("GUI", "get_blitMaterial", GUI_GetBlitMaterial),
        TOVAK_GUI_DOUBLE("GUI", "get_usePageScrollbars", GUI_GetUsePageScrollbars),
        TOVAK_GUI_DOUBLE("GUI", "InternalRepaintEditorWindow", GUI_InternalRepaintEditorWindow),
        TOVAK_GUI_DOUBLE("GUIClip", "Begin", GUIClip_Begin),
        TOVAK_GUI_DOUBLE("GUIClip", "End", GUIClip_End),
        TOVAK_GUI_DOUBLE("GUIClip", "EndThroughException", GUIClip_EndThroughException),
        TOVAK_GUI_DOUBLE("GUIClip", "INTERNAL_CALL_Push", GUIClip_Push),
        TOVAK_GUI_DOUBLE("GUIClip", "Pop", GUIClip_Pop),
        TOVAK_GUI_DOUBLE("GUIClip", "Reapply", GUIClip_Reapply),
        TOVAK_GUI_DOUBLE("GUIClip", "INTERNAL_CALL_SetMatrix", GUIClip_SetMatrix),
        TOVAK_GUI_DOUBLE("GUIClip", "GetMatrix", GUIClip_GetMatrix),
        TOVAK_GUI_DOUBLE("GUIClip", "INTERNAL_CALL_Clip_Vector2_icall", GUIClip_ClipVector2),
        TOVAK_GUI_DOUBLE("GUIClip", "INTERNAL_CALL_Unclip_Vector2_icall", GUIClip_UnclipVector2),
        TOVAK_GUI_DOUBLE("GUIClip", "INTERNAL_CALL_Clip_Rect_icall", GUIClip_ClipRect),
        TOVAK_GUI_DOUBLE("GUIClip", "INTERNAL_CALL_Unclip_Rect_icall", GUIClip_UnclipRect),
        TOVAK_GUI_DOUBLE("GUIClip", "get_topmostRect", GUIClip_GetTopmostRect),
        TOVAK_GUI_DOUBLE("GUIClip", "get_visibleRect", GUIClip_GetVisibleRect),
        TOVAK_GUI_DOUBLE("GUIClip", "get_enabled", GUIClip_GetEnabled),
        TOVAK_GUI_DOUBLE("GUIClip", "set_enabled", GUIClip_SetEnabled),
        TOVAK_GUI_DOUBLE("GUIClip", "INTERNAL_GetAbsoluteMousePosition", GUIClip_GetAbsoluteMousePosition),
        TOVAK_GUI_DOUBLE("GUIClip", "INTERNAL_CALL_SetAbsoluteMousePosition", GUIClip_SetAbsoluteMousePosition),
        TOVAK_GUI_DOUBLE("GUIClip", "INTERNAL_CALL_SetAbsoluteGUIScroll", GUIClip_SetAbsoluteGUIScroll),
        TOVAK_GUI_DOUBLE("GUIClip", "INTERNAL_CALL_SetGUIClipRect", GUIClip_SetGUIClipRect),
        TOVAK_GUI_DOUBLE("GUIUtility", "GetInGameWindowsIDList", GUIUtility_GetInGameWindowsIDList),
        TOVAK_GUI_DOUBLE("GUIUtility", "SetKeyboardScriptInstanceID", GUIUtility_SetKeyboardScriptInstanceID),
        TOVAK_GUI_DOUBLE("GUIUtility", "CurrentScriptHasKeyboardFocus", GUIUtility_CurrentScriptHasKeyboardFocus),
        TOVAK_GUI_DOUBLE("GUIUtility", "GetKeyboardDirection", GUIUtility_GetKeyboardDirection),
        TOVAK_GUI_DOUBLE("GUIUtility", "SetKeyboardDirection", GUIUtility_SetKeyboardDirection),
        TOVAK_GUI_DOUBLE("GUIUtility", "SetHasKeyboardControl", GUIUtility_SetHasKeyboardControl),
        TOVAK_GUI_DOUBLE("GUIUtility", "GetMouseUsed", GUIUtility_GetMouseUsed),
        TOVAK_GUI_DOUBLE("GUIUtility", "SetMouseUsed", GUIUtility_SetMouseUsed),
        TOVAK_GUI_DOUBLE("GUIUtility", "SetDidGUIWindowsEatLastEvent", GUIUtility_SetDidGUIWindowsEatLastEvent),
        TOVAK_GUI_DOUBLE("GUIUtility", "get_textFieldInput", GUIUtility_GetTextFieldInput),
        TOVAK_GUI_DOUBLE("GUIUtility", "set_textFieldInput", GUIUtility_SetTextFieldInput),
        TOVAK_GUI_DOUBLE("GUIUtility", "get_systemCopyBuffer", GUIUtility_GetSystemCopyBuffer),
        TOVAK_GUI_DOUBLE("GUIUtility", "set_systemCopyBuffer", GUIUtility_SetSystemCopyBuffer),
        TOVAK_GUI_DOUBLE("GUIUtility", "Internal_LoadSkin", GUIUtility_LoadSkin),
        TOVAK_GUI_DOUBLE("GUIUtility", "UpdateUndoName", GUIUtility_UpdateUndoName),
        TOVAK_GUI_DOUBLE("GUIUtility", "Internal_ExitGUI", GUIUtility_ExitGUI),
        TOVAK_GUI_DOUBLE("IDList", "ResetIdx", IDList_ResetIdx),
        TOVAK_GUI_DOUBLE("IDList", "CalculateNextFromHintList", IDList_CalculateNextFromHintList),
        TOVAK_GUI_DOUBLE("IDList", "Internal_SkipToControlID", IDList_SkipToControlID),
        TOVAK_GUI_DOUBLE("GUIStyle", "Init", GUIStyle_Init),
        TOVAK_GUI_DOUBLE("GUIStyle", "Cleanup", GUIStyle_Cleanup),
        TOVAK_GUI_DOUBLE("GUIStyle", "Internal_ApplyToCache", GUIStyle_ApplyToCache),
        TOVAK_GUI_DOUBLE("GUIStyle", "SetDefaultFont", GUIStyle_SetDefaultFont),
        TOVAK_GUI_DOUBLE("GUIStyle", "Internal_GetLineHeight", GUIStyle_GetLineHeight),
        TOVAK_GUI_DOUBLE("GUIStyle", "Internal_CalcSize", GUIStyle_CalcSize),
        TOVAK_GUI_DOUBLE("GUIStyle", "Internal_CalcHeight", GUIStyle_CalcHeight),
        TOVAK_GUI_DOUBLE("GUIStyle", "Internal_CalcMinMaxWidth", GUIStyle_CalcMinMaxWidth),
        TOVAK_GUI_DOUBLE("GUIStyle", "INTERNAL_CALL_Internal_GetCursorPixelPosition", GUIStyle_GetCursorPixelPosition),
        TOVAK_GUI_DOUBLE("GUIStyle", "INTERNAL_CALL_Internal_GetCursorStringIndex", GUIStyle_GetCursorStringIndex),
        TOVAK_GUI_DOUBLE("GUIStyle", "Internal_Draw", GUIStyle_Draw),
        TOVAK_GUI_DOUBLE("GUIStyle", "Internal_DrawWithTextSelection", GUIStyle_DrawWithTextSelection),
        TOVAK_GUI_DOUBLE("GUIStyle", "INTERNAL_CALL_Internal_DrawCursor", GUIStyle_DrawCursor),
        TOVAK_GUI_DOUBLE("GUIStyle", "Internal_GetCursorFlashOffset", GUIStyle_GetCursorFlashOffset),
        TOVAK_GUI_DOUBLE("GUIStyle", "Internal_AnyTouchesOnScreen", GUIStyle_AnyTouchesOnScreen),
        TOVAK_GUI_DOUBLE("GUISettings", "Internal_GetCursorFlashSpeed", GUISettings_GetCursorFlashSpeed),
        TOVAK_GUI_DOUBLE("Event", "CopyInternal", Event_CopyInternal),
        TOVAK_GUI_DOUBLE("Event", "ConvertCStringToString", Event_ConvertCStringToString),
        TOVAK_GUI_DOUBLE("Event", "ConvertStringToCString", Event_ConvertStringToCString),
    };
    return entries;
}

#undef TOVAK_GUI_DOUBLE

// The names the double registers.
inline std::set<std::string> RegisteredNames()
{
    std::set<std::string> names;
    for (const Entry& entry : Entries())
        names.insert(entry.name);
    return names;
}

// For a process whose runtime the player's start-up made instead of MonoTestRuntime: binds every
// double at once, which works for the members not compiled yet.
inline void RegisterWithRuntime()
{
    // Walks the same table as Registration, so both routes bind the same names to the same
    // functions.
    for (const Entry& entry : Entries())
        AddScriptingInternalCall(entry.name, entry.function);
}

// Registers every double once per process, at static initialisation of the first including file.
struct Registration
{
    Registration()
    {
        // A static inside an inline constructor, so building a second Registration adds nothing,
        // and the InternalCall objects are kept for the rest of the process.
        static std::vector<MonoTestRuntime::InternalCall> registered = [] {
            std::vector<MonoTestRuntime::InternalCall> calls;
            for (const Entry& entry : Entries())
                calls.emplace_back(entry.name, entry.function);
            return calls;
        }();
        (void)registered;
    }
};
// An inline variable is one object for the whole program, however many files include this header.
// Including it in a single file is enough to install the doubles for all tests in that executable.
inline const Registration kRegistration;
} // namespace GUINativeDouble
