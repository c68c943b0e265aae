/*
 * Resolves a fixed table of managed classes and methods through Mono and stores the results in a
 * record that is treated as a plain array of pointers. Row i of the table fills pointer i of the
 * record, so the table and the struct must keep the same order. FillCommonScriptingClasses runs
 * the lookups and then drops value types whose managed size does not fit the native one. A single
 * static pointer publishes the filled record to the rest of the program, and
 * GetCommonScriptingClass falls back to a search by name when the record or the wanted entry is
 * missing.
 */
#include "Runtime/Scripting/CommonScriptingClasses.h"

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>

#include <cstddef>

namespace
{
// Points to a record that is owned elsewhere; nothing here creates or deletes it.
CommonScriptingClasses* s_Record = nullptr;

// Selects the call that LookUp makes for a row, and with it which of the row's two texts are used.
enum class Lookup
{
    kEngineClass,
    kOptionalEngineClass,
    kEnumClass,
    kCorlibClass,
    kNone,
    kEngineMethod,
    kEngineMethodQuiet,
    kSingleArray,
    kSocialClass,
};

// Texts that a lookup does not use are null. The enum class, the float array and the empty row
// need neither of them.
struct Entry
{
    Lookup lookup;
    const char* nameSpaceOrClass;
    const char* name;
};

// Record order. For classes of the class library the first text is the namespace, for methods
// the class.
constexpr Entry kEntries[] = {
    {Lookup::kEngineClass, nullptr, "MonoBehaviour"},
    {Lookup::kEngineClass, nullptr, "Component"},
    {Lookup::kEngineClass, nullptr, "ScriptableObject"},
    {Lookup::kEngineClass, nullptr, "Vector2"},
    {Lookup::kEngineClass, nullptr, "Vector3"},
    {Lookup::kEngineClass, nullptr, "Vector4"},
    {Lookup::kEngineClass, nullptr, "Rect"},
    {Lookup::kEngineClass, nullptr, "Quaternion"},
    {Lookup::kEngineClass, nullptr, "Matrix4x4"},
    {Lookup::kEngineClass, nullptr, "Bounds"},
    {Lookup::kEngineClass, nullptr, "Resolution"},
    {Lookup::kEngineClass, nullptr, "Particle"},
    {Lookup::kEngineClass, nullptr, "Color"},
    {Lookup::kEngineClass, nullptr, "Color32"},
    {Lookup::kOptionalEngineClass, nullptr, "RaycastHit"},
    {Lookup::kOptionalEngineClass, nullptr, "AnimationState"},
    {Lookup::kOptionalEngineClass, nullptr, "Collider"},
    {Lookup::kEngineClass, nullptr, "Camera"},
    {Lookup::kEngineClass, nullptr, "RenderTexture"},
    {Lookup::kEngineClass, nullptr, "LayerMask"},
    {Lookup::kEngineClass, nullptr, "SerializeField"},
    {Lookup::kEnumClass, nullptr, nullptr},
    {Lookup::kCorlibClass, "System.Collections", "IEnumerator"},
    {Lookup::kCorlibClass, "System", "UInt16"},
    {Lookup::kCorlibClass, "System", "UInt32"},
    {Lookup::kCorlibClass, "System", "Int16"},
    {Lookup::kCorlibClass, "System", "Int32"},
    {Lookup::kCorlibClass, "System", "Byte"},
    {Lookup::kCorlibClass, "System", "String"},
    {Lookup::kCorlibClass, "System", "Single"},
    {Lookup::kCorlibClass, "System", "Double"},
    {Lookup::kEngineClass, nullptr, "WaitForSeconds"},
    {Lookup::kEngineClass, nullptr, "WaitForFixedUpdate"},
    {Lookup::kEngineClass, nullptr, "WaitForEndOfFrame"},
    {Lookup::kEngineClass, nullptr, "AssetBundleCreateRequest"},
    {Lookup::kOptionalEngineClass, nullptr, "WWW"},
    {Lookup::kNone, nullptr, nullptr},
    {Lookup::kOptionalEngineClass, nullptr, "Mesh"},
    {Lookup::kEngineClass, nullptr, "Coroutine"},
    {Lookup::kOptionalEngineClass, nullptr, "Collision"},
    {Lookup::kOptionalEngineClass, nullptr, "ContactPoint"},
    {Lookup::kOptionalEngineClass, nullptr, "ControllerColliderHit"},
    {Lookup::kEngineClass, nullptr, "Event"},
    {Lookup::kEngineClass, nullptr, "Object"},
    {Lookup::kEngineClass, nullptr, "HideInInspector"},
    {Lookup::kEngineClass, nullptr, "SerializePrivateVariables"},
    {Lookup::kOptionalEngineClass, nullptr, "RPC"},
    {Lookup::kOptionalEngineClass, nullptr, "HostData"},
    {Lookup::kOptionalEngineClass, nullptr, "BitStream"},
    {Lookup::kOptionalEngineClass, nullptr, "NetworkPlayer"},
    {Lookup::kOptionalEngineClass, nullptr, "NetworkViewID"},
    {Lookup::kOptionalEngineClass, nullptr, "NetworkMessageInfo"},
    {Lookup::kEngineClass, nullptr, "GUIStyle"},
    {Lookup::kEngineClass, nullptr, "AnimationCurve"},
    {Lookup::kEngineClass, nullptr, "Keyframe"},
    {Lookup::kEngineClass, nullptr, "BoneWeight"},
    {Lookup::kEngineMethod, "SetupCoroutine", "InvokeMember"},
    {Lookup::kEngineMethod, "SetupCoroutine", "InvokeStatic"},
    {Lookup::kEngineMethod, "AttributeHelperEngine", "GetRequiredComponents"},
    {Lookup::kEngineMethod, "AttributeHelperEngine", "CheckIsEditorScript"},
    {Lookup::kEngineMethod, "StackTraceUtility", "ExtractStackTrace"},
    {Lookup::kEngineMethod, "StackTraceUtility", "ExtractStringFromExceptionInternal"},
    {Lookup::kEngineMethod, "StackTraceUtility", "PostprocessStacktrace"},
    {Lookup::kEngineMethod, "Application", "CallLogCallback"},
    {Lookup::kEngineMethodQuiet, "Terrain", "CullAllTerrains"},
    {Lookup::kEngineMethodQuiet, "Terrain", "CullAllTerrainsShadowCaster"},
    {Lookup::kOptionalEngineClass, nullptr, "DetailPrototype"},
    {Lookup::kOptionalEngineClass, nullptr, "TreePrototype"},
    {Lookup::kOptionalEngineClass, nullptr, "TreeInstance"},
    {Lookup::kOptionalEngineClass, nullptr, "SplatPrototype"},
    {Lookup::kEngineClass, nullptr, "AnimationEvent"},
    {Lookup::kEngineClass, nullptr, "AssetBundleRequest"},
    {Lookup::kEngineClass, nullptr, "AsyncOperation"},
    {Lookup::kEngineClass, nullptr, "CacheIndex"},
    {Lookup::kOptionalEngineClass, nullptr, "CachedFile"},
    {Lookup::kEngineClass, nullptr, "IDList"},
    {Lookup::kEngineClass, nullptr, "Event"},
    {Lookup::kEngineClass, nullptr, "ImageEffectOpaque"},
    {Lookup::kEngineClass, nullptr, "ImageEffectTransformsToLDR"},
    {Lookup::kEngineMethodQuiet, "GUIUtility", "SetBeginGUIArguments"},
    {Lookup::kEngineMethodQuiet, "GUIUtility", "BeginGUI"},
    {Lookup::kEngineMethodQuiet, "GUIUtility", "EndGUI"},
    {Lookup::kEngineMethodQuiet, "GUIUtility", "BeginTabControlSearch"},
    {Lookup::kEngineMethodQuiet, "GUIUtility", "EndTabControlSearch"},
    {Lookup::kEngineMethod, "GUIUtility", "Internal_GetKeyboardControl"},
    {Lookup::kEngineMethod, "GUIUtility", "Internal_SetKeyboardControl"},
    {Lookup::kEngineMethodQuiet, "GUI", "BeginWindows"},
    {Lookup::kEngineMethodQuiet, "GUI", "EndWindows"},
    {Lookup::kEngineMethodQuiet, "GUILayoutUtility", "ClearCachedLayouts"},
    {Lookup::kSingleArray, nullptr, nullptr},
    {Lookup::kSocialClass, nullptr, "GameCenterPlatform"},
    {Lookup::kSocialClass, nullptr, "GcScoreData"},
    {Lookup::kSocialClass, nullptr, "GcAchievementData"},
    {Lookup::kSocialClass, nullptr, "GcAchievementDescriptionData"},
    {Lookup::kSocialClass, nullptr, "GcUserProfileData"},
};
// Compares the number of rows, not their order: two swapped rows still compile and put a class or
// method into the wrong member. A new entry needs a struct member and a row at the same position,
// and a higher kCommonScriptingClassCount.
static_assert(sizeof(kEntries) / sizeof(kEntries[0]) == kCommonScriptingClassCount, "one row per record entry");

// Relies on the record consisting of nothing but object pointers of one size, without padding,
// which the size assertion in the header checks. Adding a member of another kind would shift the
// slots behind it.
void** Slots(CommonScriptingClasses& record)
{
    return reinterpret_cast<void**>(&record);
}

// The result loses its type here, and the slot it goes to decides how it is read later. A row with
// a method lookup must therefore stand opposite a MonoMethod member, and a class lookup opposite a
// MonoClass member.
void* LookUp(const Entry& entry, MonoManager& manager)
{
    switch (entry.lookup)
    {
    case Lookup::kEngineClass:
        return manager.FindEngineClassByName(entry.name, false);
    case Lookup::kOptionalEngineClass:
        return manager.FindEngineClassByName(entry.name, true);
    case Lookup::kEnumClass:
        return mono_get_enum_class();
    case Lookup::kCorlibClass:
        return FindCorlibClass(entry.nameSpaceOrClass, entry.name);
    // Keeps a place for the record's unused member. It is row 36 counted from 0; without it, Mesh
    // and the rows behind it would land one slot too early.
    case Lookup::kNone:
        return nullptr;
    case Lookup::kEngineMethod:
        return manager.FindEngineMethod(entry.nameSpaceOrClass, entry.name);
    case Lookup::kEngineMethodQuiet:
        return manager.FindEngineMethodQuiet(entry.nameSpaceOrClass, entry.name);
    case Lookup::kSingleArray:
        // Has Mono build the one-dimensional array class of System.Single, the class of a managed
        // float[], because an array class is made from its element class and has no definition of
        // its own to find.
        return mono_array_class_get(mono_get_single_class(), 1);
    case Lookup::kSocialClass:
        // The namespace is given here once for all rows of this kind, which is why their first
        // text is null.
        return manager.FindClassInImages(entry.name, "TovakEngine.SocialPlatforms.GameCenter");
    }
    // Each enumerator returns inside the switch, so this is reached just for a value outside the
    // enumeration.
    return nullptr;
}
} // namespace

// Assigning a fresh record applies the member initialisers. The classes and methods themselves are
// not freed, since they belong to Mono.
void ClearCommonScriptingClasses(CommonScriptingClasses& record)
{
    record = CommonScriptingClasses();
}

// Writes all slots, with null for what was not found, so nothing from an earlier fill survives and
// the record needs no clearing beforehand.
void FillCommonScriptingClasses(CommonScriptingClasses& record, MonoManager& manager)
{
    void** slots = Slots(record);
    for (size_t i = 0; i < kCommonScriptingClassCount; ++i)
        slots[i] = LookUp(kEntries[i], manager);
    // The engine reads and writes these values in place: a managed layout that differs from the
    // native one is refused.
    const struct
    {
        // A pointer to member lets one loop both test and reset the entry in whichever record was
        // passed in.
        MonoClass* CommonScriptingClasses::*member;
        const char* name;
        int size;
    } layouts[] = {{&CommonScriptingClasses::networkViewID, "NetworkViewID", 12},
                   {&CommonScriptingClasses::networkMessageInfo, "NetworkMessageInfo", 24}};
    for (const auto& layout : layouts)
    {
        MonoClass* klass = record.*layout.member;
        // Compares the size of the unboxed value, without the object header; the null argument
        // means that the alignment is not wanted. A NetworkViewID of 16 bytes, for example, fails
        // against 12 and is logged. A class that was not found is skipped, having no size to ask
        // for.
        if (klass != nullptr && mono_class_value_size(klass, nullptr) != layout.size)
        {
            ErrorString(FormatString("%s is %d bytes in the managed assembly, not %d; the type is not used", layout.name,
                                     mono_class_value_size(klass, nullptr), layout.size)
                            .c_str());
            // From here on the entry looks just like an optional type that is absent, so code that
            // tests for null needs no extra case.
            record.*layout.member = nullptr;
        }
    }
}

CommonScriptingClasses* GetCommonScriptingClassesPtr()
{
    return s_Record;
}

// Stores the pointer as given and does not release the one before it. The record must stay alive
// until another pointer, or null, is registered.
void SetCommonScriptingClassesPtr(CommonScriptingClasses* record)
{
    s_Record = record;
}

// The member and the name must denote the same class, as nothing compares them. A result found by
// name is not stored in the record, so callers that depend on the fallback repeat the search at
// each call.
MonoClass* GetCommonScriptingClass(MonoClass* CommonScriptingClasses::*member, const char* name)
{
    if (s_Record != nullptr && s_Record->*member != nullptr)
        return s_Record->*member;
    return FindClassInAnyAssembly("TovakEngine", name);
}
