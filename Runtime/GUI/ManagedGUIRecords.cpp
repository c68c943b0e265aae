/*
 * Moves data between Mono objects and their native counterparts by reading and writing raw memory
 * at field offsets. LayoutOf looks the offsets up by name, checks the types and the ascending
 * order, and keeps the result in a static cache per record kind. EventLayout and StyleLayout turn
 * a failed check into null, on which the public functions return without touching the object.
 * Events are copied in both directions; styles go from managed to native, apart from the twin
 * pointer, which is also written. A managed event holds its command name as a pointer to a heap
 * string, so copying into one duplicates the text and releases the old one.
 */
#include "Runtime/GUI/ManagedGUIRecords.h"

#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/class.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* const kSourceFile = TovakSourceFile(__FILE__);

struct Expected
{
    const char* name;
    const char* type; // the field type's class name
};

// One class's offsets by name, checked against the expected order and types.
struct Layout
{
    // The class the offsets belong to, and the cache key: a record of another class makes LayoutOf
    // build the layout again.
    MonoClass* klass = nullptr;
    bool valid = false;
    // Indexed like the expected field table; left empty when the check fails, so it may be indexed
    // only while valid is true.
    std::vector<uint32_t> offsets;
};

// Gives the bare class name without its namespace, so an int field reads as "Int32" and an enum
// field as the enum's own name, which is how the tables below spell them.
std::string TypeName(MonoClassField* field)
{
    MonoClass* klass = mono_class_from_mono_type(mono_field_get_type(field));
    return klass != nullptr ? mono_class_get_name(klass) : "?";
}

// The layout of the class for the expected fields; a mismatch is logged once for this class.
const Layout& LayoutOf(MonoClass* klass, const char* className, const Expected* fields, size_t count, Layout& cache)
{
    // Failed layouts are returned from here too, which keeps a mismatch from being logged on each
    // access.
    if (cache.klass == klass)
        return cache;
    cache = Layout();
    cache.klass = klass;
    uint32_t previous = 0;
    for (size_t i = 0; i < count; ++i)
    {
        MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, fields[i].name) : nullptr;
        const std::string actual = field != nullptr ? TypeName(field) : std::string("missing");
        const uint32_t offset = field != nullptr ? static_cast<uint32_t>(mono_field_get_offset(field)) : 0;
        // Offsets must rise strictly in table order: 16, 24, 20 fails at the third field. The
        // first field has no predecessor, so its offset is not compared with the initial 0.
        if (field == nullptr || actual != fields[i].type || (i != 0 && offset <= previous))
        {
            LogMessageString(FormatString("GUI record layout mismatch: %s field %d is %s, expected %s", className,
                                          static_cast<int>(i), field == nullptr || actual != fields[i].type
                                                                   ? actual.c_str()
                                                                   : "out of order",
                                          fields[i].type),
                             0, kSourceFile, __LINE__, kLogModeError);
            // Drops the offsets gathered before the failing field but keeps klass, so the next
            // call for this class finds the failure in the cache.
            cache.offsets.clear();
            return cache;
        }
        cache.offsets.push_back(offset);
        previous = offset;
    }
    cache.valid = true;
    return cache;
}

constexpr Expected kEventFields[] = {
    {"m_Type", "EventType"},   {"m_MousePosition", "Vector2"}, {"m_Delta", "Vector2"},
    {"m_Button", "Int32"},     {"m_Modifiers", "KeyModifiers"}, {"m_Pressure", "Single"},
    {"m_ClickCount", "Int32"}, {"m_Character", "Char"},         {"m_KeyCode", "KeyCode"},
    {"m_CommandName", "IntPtr"},
};
// Indices into kEventFields and therefore into Layout::offsets. Both lists must be changed
// together and stay in the same order, or a value is read from another field's place.
enum EventField
{
    kType,
    kMousePosition,
    kDelta,
    kButton,
    kModifiers,
    kPressure,
    kClickCount,
    kCharacter,
    kKeyCode,
    kCommandName,
};

// Returns a pointer into the one static cache shared by all events. A later call with an event of
// another class rewrites what it points to.
const Layout* EventLayout(MonoObject* event)
{
    if (event == nullptr)
        return nullptr;
    static Layout cache;
    const Layout& layout = LayoutOf(mono_object_get_class(event), "Event", kEventFields, std::size(kEventFields), cache);
    return layout.valid ? &layout : nullptr;
}

// The offset counts from the start of the object, header included, as Mono reports it for instance
// fields. T decides how many bytes are read, so it has to suit the managed field's type.
template <class T>
T Read(MonoObject* object, uint32_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof(T));
    return value;
}

template <class T>
void Write(MonoObject* object, uint32_t offset, const T& value)
{
    std::memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof(T));
}

void ReadPlain(MonoObject* event, const Layout& layout, InputEvent& out)
{
    const std::vector<uint32_t>& o = layout.offsets;
    out.type = Read<int>(event, o[kType]);
    out.mousePosition = Read<Vector2f>(event, o[kMousePosition]);
    out.delta = Read<Vector2f>(event, o[kDelta]);
    out.button = Read<int>(event, o[kButton]);
    out.modifiers = Read<int>(event, o[kModifiers]);
    out.pressure = Read<float>(event, o[kPressure]);
    out.clickCount = Read<int>(event, o[kClickCount]);
    out.character = Read<uint16_t>(event, o[kCharacter]);
    out.keyCode = Read<uint16_t>(event, o[kKeyCode]);
}

// The number of bytes written follows from the InputEvent member's type, so changing a member's
// type there changes how much of the managed object is overwritten. The command name is left to
// the caller.
void WritePlain(MonoObject* event, const Layout& layout, const InputEvent& in)
{
    const std::vector<uint32_t>& o = layout.offsets;
    Write(event, o[kType], in.type);
    Write(event, o[kMousePosition], in.mousePosition);
    Write(event, o[kDelta], in.delta);
    Write(event, o[kButton], in.button);
    Write(event, o[kModifiers], in.modifiers);
    Write(event, o[kPressure], in.pressure);
    Write(event, o[kClickCount], in.clickCount);
    Write(event, o[kCharacter], in.character);
    Write(event, o[kKeyCode], in.keyCode);
}

// Frees the old text before copying the new one, so name must not point into this event's own
// buffer. A null name stores null.
void ReplaceName(MonoObject* event, const Layout& layout, const char* name)
{
    char* old = Read<char*>(event, layout.offsets[kCommandName]);
    ReleaseGUIText(old);
    Write(event, layout.offsets[kCommandName], DuplicateGUIText(name));
}

// --- Styles ---------------------------------------------------------------------------------

constexpr Expected kStyleFields[] = {
    {"nativeHandle", "IntPtr"},
    {"m_Name", "String"},
    {"m_NormalLook", "GUIStyleLook"},
    {"m_HoverLook", "GUIStyleLook"},
    {"m_PressedLook", "GUIStyleLook"},
    {"m_FocusedLook", "GUIStyleLook"},
    {"m_NormalOnLook", "GUIStyleLook"},
    {"m_HoverOnLook", "GUIStyleLook"},
    {"m_PressedOnLook", "GUIStyleLook"},
    {"m_FocusedOnLook", "GUIStyleLook"},
    {"m_SliceBorder", "GUIEdgeInsets"},
    {"m_Padding", "GUIEdgeInsets"},
    {"m_Margin", "GUIEdgeInsets"},
    {"m_BackgroundOverhang", "GUIEdgeInsets"},
    {"m_Font", "Font"},
    {"m_ImageLayout", "GUIImageLayout"},
    {"m_TextAnchor", "TextAnchor"},
    {"m_WrapWords", "Boolean"},
    {"m_ClipMode", "GUIClipMode"},
    {"m_ContentShift", "Vector2"},
    {"m_ClipShift", "Vector2"},
    {"m_ForcedWidth", "Single"},
    {"m_ForcedHeight", "Single"},
    {"m_TextSize", "Int32"},
    {"m_TextStyle", "FontStyle"},
};
// CopyLook and CopyInsets index these two tables with literal numbers, so reordering the entries
// means changing those functions as well.
constexpr Expected kLookFields[] = {{"m_BackgroundImage", "Texture2D"}, {"m_InkColor", "Color"}};
constexpr Expected kInsetFields[] = {{"m_Left", "Int32"}, {"m_Right", "Int32"}, {"m_Top", "Int32"}, {"m_Bottom", "Int32"}};

const Layout* StyleLayout(MonoObject* style)
{
    if (style == nullptr)
        return nullptr;
    static Layout cache;
    const Layout& layout =
        LayoutOf(mono_object_get_class(style), "GUIStyle", kStyleFields, std::size(kStyleFields), cache);
    return layout.valid ? &layout : nullptr;
}

// Native records refer to fonts and textures by instance ID instead of by managed pointer; 0
// stands for no object.
int InstanceIDOf(MonoObject* wrapper)
{
    return wrapper != nullptr ? GetScriptingWrapperInstanceID(wrapper) : 0;
}

// On a null look or a layout mismatch the state keeps its previous values and false is returned.
// One cache serves all eight looks, as they share a class.
bool CopyLook(MonoObject* look, GUIStyleState& state)
{
    static Layout cache;
    if (look == nullptr)
        return false;
    const Layout& layout = LayoutOf(mono_object_get_class(look), "GUIStyleLook", kLookFields, 2, cache);
    if (!layout.valid)
        return false;
    state.background = InstanceIDOf(Read<MonoObject*>(look, layout.offsets[0]));
    state.textColor = Read<ColorRGBAf>(look, layout.offsets[1]);
    return true;
}

bool CopyInsets(MonoObject* insets, GUIEdgeOffsets& offsets)
{
    static Layout cache;
    if (insets == nullptr)
        return false;
    const Layout& layout = LayoutOf(mono_object_get_class(insets), "GUIEdgeInsets", kInsetFields, 4, cache);
    if (!layout.valid)
        return false;
    offsets.left = Read<int>(insets, layout.offsets[0]);
    offsets.right = Read<int>(insets, layout.offsets[1]);
    offsets.top = Read<int>(insets, layout.offsets[2]);
    offsets.bottom = Read<int>(insets, layout.offsets[3]);
    return true;
}
} // namespace

// Allocates with new[] and copies the terminator too, so "abc" takes 4 bytes. The result has to be
// freed through ReleaseGUIText, which uses the matching delete[]; null passes through both.
char* DuplicateGUIText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    char* copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

void ReleaseGUIText(char* text)
{
    delete[] text;
}

// Fills in type, mouse position and delta alone; the other members of out keep what they held.
bool ReadManagedEventPlain(MonoObject* event, InputEvent& out)
{
    const Layout* layout = EventLayout(event);
    if (layout == nullptr)
        return false;
    const std::vector<uint32_t>& o = layout->offsets;
    out.type = Read<int>(event, o[kType]);
    out.mousePosition = Read<Vector2f>(event, o[kMousePosition]);
    out.delta = Read<Vector2f>(event, o[kDelta]);
    return true;
}

void WriteManagedEventPosition(MonoObject* event, const InputEvent& in)
{
    const Layout* layout = EventLayout(event);
    if (layout == nullptr)
        return;
    Write(event, layout->offsets[kMousePosition], in.mousePosition);
    Write(event, layout->offsets[kDelta], in.delta);
}

bool CopyInputEventToManaged(const InputEvent& in, MonoObject* event)
{
    const Layout* layout = EventLayout(event);
    if (layout == nullptr)
        return false;
    WritePlain(event, *layout, in);
    ReplaceName(event, *layout, in.GetCommandName());
    return true;
}

bool CopyManagedEventToInput(MonoObject* event, InputEvent& out)
{
    const Layout* layout = EventLayout(event);
    if (layout == nullptr)
        return false;
    ReadPlain(event, *layout, out);
    out.SetCommandName(Read<const char*>(event, layout->offsets[kCommandName]));
    return true;
}

bool CopyManagedEvent(MonoObject* source, MonoObject* target)
{
    const Layout* layout = EventLayout(source);
    // Both calls share one cache, so after the second one layout describes the target's class.
    // Requiring equal classes is what makes the same offsets valid for source and target.
    if (layout == nullptr || EventLayout(target) == nullptr || mono_object_get_class(source) != mono_object_get_class(target))
        return false;
    InputEvent plain;
    ReadPlain(source, *layout, plain);
    WritePlain(target, *layout, plain);
    // The source's text is read before the target's is released: both may be the same object.
    char* copy = DuplicateGUIText(Read<const char*>(source, layout->offsets[kCommandName]));
    ReleaseGUIText(Read<char*>(target, layout->offsets[kCommandName]));
    Write(target, layout->offsets[kCommandName], copy);
    return true;
}

bool ManagedStyleLayoutMatches(MonoObject* style)
{
    return StyleLayout(style) != nullptr;
}

// The record pointer is the first entry of kStyleFields, hence offset index 0 here and in
// SetManagedStyleRecord.
GUIStyle* ManagedStyleRecord(MonoObject* style)
{
    const Layout* layout = StyleLayout(style);
    return layout != nullptr ? Read<GUIStyle*>(style, layout->offsets[0]) : nullptr;
}

void SetManagedStyleRecord(MonoObject* style, GUIStyle* record)
{
    if (const Layout* layout = StyleLayout(style))
        Write(style, layout->offsets[0], record);
}

// The numbers below are positions in kStyleFields. Index 1, the name, is checked with the layout
// but not copied.
bool CopyManagedStyleToRecord(MonoObject* style, GUIStyle& record)
{
    const Layout* layout = StyleLayout(style);
    if (layout == nullptr)
        return false;
    const std::vector<uint32_t>& o = layout->offsets;
    // The looks sit at indices 2 to 9, so states[0] takes the normal look and states[7] the
    // focused-on look. A null look leaves its state unchanged without failing the copy.
    for (int i = 0; i < 8; ++i)
        CopyLook(Read<MonoObject*>(style, o[2 + static_cast<size_t>(i)]), record.states[i]);
    // Managed order border, padding, margin, overhang; each lands on the field of its name.
    CopyInsets(Read<MonoObject*>(style, o[10]), record.border);
    CopyInsets(Read<MonoObject*>(style, o[11]), record.padding);
    CopyInsets(Read<MonoObject*>(style, o[12]), record.margin);
    CopyInsets(Read<MonoObject*>(style, o[13]), record.overflow);
    record.font = InstanceIDOf(Read<MonoObject*>(style, o[14]));
    record.imagePosition = Read<int>(style, o[15]);
    record.alignment = Read<int>(style, o[16]);
    // A managed Boolean field takes one byte, so a wider read would pick up its neighbours.
    record.wordWrap = Read<uint8_t>(style, o[17]) != 0;
    record.clipping = Read<int>(style, o[18]);
    record.contentOffset = Read<Vector2f>(style, o[19]);
    record.clipOffset = Read<Vector2f>(style, o[20]);
    record.fixedWidth = Read<float>(style, o[21]);
    record.fixedHeight = Read<float>(style, o[22]);
    record.fontSize = Read<int>(style, o[23]);
    record.fontStyle = Read<int>(style, o[24]);
    return true;
}
