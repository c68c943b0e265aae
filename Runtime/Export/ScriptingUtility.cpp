/*
 * Carries out what scripts ask of objects and game objects: delayed destruction, searches by type,
 * component lookup, tags, activation and text forms. Component lookups turn a managed class into a
 * ComponentMatch and test each component against it, by engine class ID or by the managed class of
 * its wrapper; results go back as wrappers or managed arrays. Searches over all objects start from
 * the class index and filter its candidates. Primitive creation and animation sampling run through
 * two replaceable hooks, the only state kept here.
 */
#include "Runtime/Export/ScriptingUtility.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectClassIndex.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PrimitiveGameObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingClassUtility.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdio>
#include <cstring>

namespace
{
const char* const kSourceFile = TovakSourceFile(__FILE__);
constexpr int kMonoBehaviourClassID = 114;
constexpr int kCubemapClassID = 89;
// Candidates of a search are gathered on the stack up to this size.
constexpr size_t kStackScratchBytes = 2000;

// Primitive creation works from the start through this default, whereas animation sampling does
// nothing until a hook is set.
CreatePrimitiveHook s_CreatePrimitive = &BuildPrimitiveGameObject;
SampleAnimationHook s_SampleAnimation = nullptr;

MonoClass* ScriptableObjectClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    return common != nullptr ? common->scriptableObject : nullptr;
}

MonoClass* ComponentClass()
{
    CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
    MonoClass* component = common != nullptr ? common->component : nullptr;
    // Falls back to the class registered for the native Component ID while the common classes, or
    // their component entry, are not there.
    return component != nullptr ? component : GetScriptingClassForClassID(Tovak::Component::GetClassIDStatic());
}

MonoClass* WrapperClass(MonoObject* wrapper)
{
    return wrapper != nullptr ? mono_object_get_class(wrapper) : nullptr;
}

// A script object that is no behaviour lives without a game object and counts as a scene object.
bool IsScriptableObjectInstance(Object& object)
{
    if (object.GetClassID() != kMonoBehaviourClassID)
        return false;
    MonoClass* scriptable = ScriptableObjectClass();
    MonoClass* own = WrapperClass(ToMonoObject(object.GetScriptingWrapper()));
    // The final 0 leaves interfaces out of the test. An object that has no wrapper yet has no
    // managed class to check and so counts as not scriptable.
    return scriptable != nullptr && own != nullptr && mono_class_is_subclass_of(own, scriptable, 0);
}

// Decides what a scene search skips: persistent objects, inactive game objects, and components
// whose game object is missing or inactive. Objects of other kinds are kept unless persistent.
bool IsLeftOutOfScene(Object& object)
{
    if (object.IsPersistent())
        return true;
    if (object.IsDerivedFrom(Tovak::GameObject::GetClassIDStatic()))
        return !static_cast<Tovak::GameObject&>(object).IsActive();
    if (object.IsDerivedFrom(Tovak::Component::GetClassIDStatic()))
    {
        // Must come before the game object test: a scriptable object has no game object and would
        // otherwise be skipped as an orphaned component.
        if (IsScriptableObjectInstance(object))
            return false;
        Tovak::GameObject* gameObject = static_cast<Tovak::Component&>(object).GetGameObject();
        return gameObject == nullptr || !gameObject->IsActive();
    }
    return false;
}

void DisableBehaviours(Tovak::GameObject& gameObject)
{
    // The count is read again on each pass, because disabling a behaviour can run script code that
    // changes the component list.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The class ID is checked first, which is what makes the cast to Behaviour below valid.
        if (!Object::IsClassDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), Behaviour::GetClassIDStatic()))
            continue;
        if (Tovak::Component* component = gameObject.GetComponentPtrAtIndex(i))
            static_cast<Behaviour*>(component)->SetEnabled(false);
    }
}

// What a managed type asks a component to be: an engine class ID, or a script class.
struct ComponentMatch
{
    // At most one of the two fields is set; with both at their defaults nothing matches.
    int engineClassID = -1;
    MonoClass* scriptClass = nullptr;
};

ComponentMatch MatchForClass(MonoClass* klass)
{
    ComponentMatch match;
    // A null class gives the match that fits no component.
    if (klass == nullptr)
        return match;
    if (IsNativeBackedEngineClass(klass))
        match.engineClassID = Object::StringToClassID(mono_class_get_name(klass));
    else
        match.scriptClass = klass;
    return match;
}

// Use out only when this returns true: a script component of the wrong class leaves it set
// although the result is false.
bool ComponentMatches(Tovak::GameObject& gameObject, int index, const ComponentMatch& match, Tovak::Component*& out)
{
    const int classID = gameObject.GetComponentClassIDAtIndex(index);
    if (match.engineClassID != -1)
    {
        if (!Object::IsClassDerivedFrom(classID, match.engineClassID))
            return false;
        out = gameObject.GetComponentPtrAtIndex(index);
        return out != nullptr;
    }
    // Script components all carry the MonoBehaviour class ID, so the ID only narrows the choice
    // and the managed class of the wrapper decides.
    if (match.scriptClass == nullptr || !Object::IsClassDerivedFrom(classID, kMonoBehaviourClassID))
        return false;
    out = gameObject.GetComponentPtrAtIndex(index);
    MonoClass* own = out != nullptr ? WrapperClass(ToMonoObject(out->GetScriptingWrapper())) : nullptr;
    // The final 1 includes interfaces, so a search for an interface type finds the scripts that
    // implement it. A component without a wrapper never matches.
    return own != nullptr && mono_class_is_subclass_of(own, match.scriptClass, 1);
}

// Walks depth first, with an object's own components ahead of those of its children, and appends
// matches in that order. With firstOnly, out must be empty on entry, because a non-empty list is
// the sign that ends the walk.
void CollectMatches(Tovak::GameObject& gameObject, const ComponentMatch& match, bool recursive, bool includeInactive,
                    bool firstOnly, std::vector<Tovak::Component*>& out)
{
    // An inactive object only loses its own components here; its children are still visited below
    // and judged by their own state.
    if (includeInactive || gameObject.IsActive())
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Tovak::Component* component = nullptr;
            if (!ComponentMatches(gameObject, i, match, component))
                continue;
            out.push_back(component);
            if (firstOnly)
                return;
        }
    }
    if (!recursive)
        return;
    Transform* transform = GetTransformOf(gameObject);
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        Tovak::GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr;
        if (childObject == nullptr)
            continue;
        CollectMatches(*childObject, match, recursive, includeInactive, firstOnly, out);
        if (firstOnly && !out.empty())
            return;
    }
}
} // namespace

// Refuses outside play mode, then hands the object to ScheduleDelayedDestroy. With no delay,
// behaviours are first switched off, so they are already disabled while the object waits to be
// destroyed. With a positive delay they are left as they are.
void DestroyObjectDelayed(int instanceID, float seconds)
{
    if (!IsWorldPlaying())
    {
        LogMessage("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                   "really want to destroy something in edit mode. Since this will destroy objects permanently.",
                   0, kSourceFile, __LINE__, kLogModeError, instanceID);
        return;
    }
    Object* object = PPtrToAnyObject(instanceID);
    if (object == nullptr)
        return;
    if (seconds <= 0.0f)
    {
        if (object->IsDerivedFrom(Behaviour::GetClassIDStatic()))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->IsDerivedFrom(Tovak::GameObject::GetClassIDStatic()))
        {
            auto& gameObject = static_cast<Tovak::GameObject&>(*object);
            DisableBehaviours(gameObject);
            // Instance IDs are kept instead of pointers, since an ID can be looked up again after
            // scripts have run. Only direct children are gathered.
            std::vector<int> children;
            if (Transform* transform = GetTransformOf(gameObject))
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                    if (Transform* child = transform->GetChild(i))
                        children.push_back(child->GetGameObjectInstanceID());
            // A script's OnDisable may destroy what the list names.
            for (int childID : children)
                if (Tovak::GameObject* child = PPtrToObject<Tovak::GameObject>(childID))
                    DisableBehaviours(*child);
        }
        // Disabling may have run scripts that destroyed this very object, so the old pointer
        // cannot be trusted and the ID is resolved again.
        object = PPtrToAnyObject(instanceID);
        if (object == nullptr)
            return;
    }
    ScheduleDelayedDestroy(object, seconds);
}

// Resolves the type to a native class ID, takes all loaded objects of that class or derived from
// it, and keeps the wrappers of those the mode lets through. An invalid type, or one with no class
// ID, is logged and gives a null array reference.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, FindObjectsMode mode)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    if (klass == nullptr)
    {
        LogMessage("FindAllObjectsOfType: Invalid Type", 0, kSourceFile, __LINE__, kLogModeError);
        return nullptr;
    }
    const int classID = ScriptingClassToClassID(klass);
    if (classID == -1)
    {
        const std::string text = std::string("FindAllObjectsOfType: The type has to be derived from "
                                             "TovakEngine.Object. Type is ") +
                                 mono_class_get_name(klass) + ".";
        LogMessageString(text, 0, kSourceFile, __LINE__, kLogModeError);
        return nullptr;
    }

    // Objects in the map are loaded; making wrappers runs no managed code, so the pointers stay
    // good for the whole walk.
    std::vector<ObjectClassIndex::Entry> candidates;
    if (GetInstanceIDMap() != nullptr)
        GetObjectClassIndex().CollectDerived(classID, candidates, true);

    void* stackScratch[kStackScratchBytes / sizeof(void*)];
    std::vector<void*> heapScratch;
    void** kept = stackScratch;
    // With 8-byte pointers the stack array has 250 slots: 249 candidates take 1992 bytes and stay
    // on the stack, while 250 take 2000 and move to the heap. Sizing by candidates rather than
    // survivors means the loop below needs no bounds check.
    if (candidates.size() * sizeof(void*) >= kStackScratchBytes)
    {
        heapScratch.resize(candidates.size());
        kept = heapScratch.data();
    }
    size_t count = 0;
    for (const ObjectClassIndex::Entry& candidate : candidates)
    {
        Object* object = candidate.object;
        // kFindEverything bypasses this test and the next. The other modes drop objects with bit 4
        // of the hide flags set, and kFindSceneObjects also applies the scene rules.
        if (mode != kFindEverything && (object->GetHideFlags() & 4) != 0)
            continue;
        if (mode == kFindSceneObjects && IsLeftOutOfScene(*object))
            continue;
        MonoObject* wrapper = ToMonoObject(GetOrCreateScriptingWrapper(object));
        if (wrapper == nullptr)
            continue;
        const int objectClassID = object->GetClassID();
        // For these two class IDs the native ID does not settle the managed type: all scripts
        // share 114, for instance, whatever their class. The wrapper's own class is therefore
        // compared with the requested one.
        if ((objectClassID == kMonoBehaviourClassID || objectClassID == kCubemapClassID) &&
            !mono_class_is_subclass_of(mono_object_get_class(wrapper), klass, 1))
            continue;
        kept[count++] = wrapper;
    }
    return CreateScriptingArrayFromPointers(kept, count, klass);
}

// Gives the name followed by the class in brackets, such as "Lamp (TovakEngine.Light)", or "null"
// for no object. A script component shows its script's full class name instead.
std::string ObjectToString(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string className;
    if (object->GetClassID() == kMonoBehaviourClassID)
        if (MonoScript* script = GetScriptingHost().GetScript(static_cast<Tovak::Component&>(*object)))
            className = script->GetScriptFullClassName();
    // Also reached by a MonoBehaviour whose script is missing or has no class name, which then
    // shows its native class.
    if (className.empty())
        className = "TovakEngine." + Object::ClassName(*object);
    char text[kFormatStringBufferSize];
    // Longer text is cut to fit the buffer, terminator included.
    std::snprintf(text, sizeof(text), "%s (%s)", object->GetName(), className.c_str());
    return text;
}

// Lets callers use the type without a null check of their own, as a null one raises a managed
// exception here.
MonoReflectionType* ScriptingTypeOrThrow(MonoReflectionType* type)
{
    if (type == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    return type;
}

int ScriptingStringToTagID(MonoString* tag)
{
    // The name is copied into a plain array because the raise below can leave without running C++
    // destructors. The inner block ends the std::string before that, and the array needs no
    // cleanup. At most 1023 characters of the name survive.
    char undefined[1024];
    int tagID;
    {
        const std::string text = ScriptingStringToStdString(tag);
        tagID = StringToTag(text);
        if (tagID == -1)
            std::snprintf(undefined, sizeof(undefined), "%s", text.c_str());
    }
    if (tagID == -1)
        RaiseTovakException("Tag: %s is not defined!", undefined);
    return tagID;
}

MonoString* GetGameObjectTagString(Tovak::GameObject& gameObject)
{
    bool undefined;
    // The same pattern as in ScriptingStringToTagID: the std::string is gone before anything is
    // raised, and only a bool and a pointer outlive the block.
    MonoString* result = nullptr;
    {
        const std::string name = TagToString(gameObject.GetTag());
        // An empty name is how a tag ID without a definition shows up here.
        undefined = name.empty();
        if (!undefined)
            result = CreateScriptingStringFromStd(name);
    }
    if (undefined)
        RaiseTovakException("GameObject has undefined tag!");
    return result;
}

namespace
{
// Returns true, after logging an error, when the object is a prefab asset and the caller must
// leave it alone.
bool RefusePrefabActivation(Tovak::GameObject& gameObject)
{
    if (!gameObject.IsPrefabAsset())
        return false;
    const std::string text = FormatString("Prefab GameObject's can not be made active! (%s)", gameObject.GetName());
    LogMessageString(text, 0, kSourceFile, __LINE__, kLogModeError, gameObject.GetInstanceID());
    return true;
}
} // namespace

void SetGameObjectActiveFromScript(Tovak::GameObject& gameObject, bool active)
{
    if (!active)
    {
        gameObject.Deactivate(kNormalDeactivate);
        return;
    }
    // The order matters: an object that is already active returns quietly, without the prefab
    // error. Deactivation above has no prefab check.
    if (!gameObject.IsActive() && !RefusePrefabActivation(gameObject))
        gameObject.Activate();
}

void SetGameObjectActiveRecursivelyFromScript(Tovak::GameObject& gameObject, bool active)
{
    // The check here covers both directions, so a recursive call leaves a prefab asset unchanged
    // even when active is false.
    if (!RefusePrefabActivation(gameObject))
        gameObject.SetActiveRecursively(active);
}

Tovak::Component* QueryShortcutComponent(Tovak::GameObject& gameObject, int classID, bool exact)
{
    // The exact form asks for this class ID alone, the other goes by the class ID query that
    // GetComponentByClassName also uses.
    return exact ? gameObject.QueryComponentExactClassID(classID) : gameObject.QueryComponentByClassID(classID);
}

MonoObject* GetShortcutComponentWrapper(Tovak::GameObject& gameObject, int classID, bool exact)
{
    Tovak::Component* component = QueryShortcutComponent(gameObject, classID, exact);
    // Scripts ask for their transform more than for anything else: a component that has its
    // wrapper already needs no trip through the scripting host, which would return that one.
    if (component != nullptr)
        if (ScriptingObjectPtr existing = component->GetScriptingWrapper())
            return ToMonoObject(existing);
    return GetOrCreateScriptingWrapperOfType(component, nullptr);
}

// Appends to out and does not clear it. A null class leaves it unchanged.
void FindComponentsOfScriptingClass(Tovak::GameObject& gameObject, MonoClass* klass, bool recursive,
                                    bool includeInactive, bool firstOnly, std::vector<Tovak::Component*>& out)
{
    const ComponentMatch match = MatchForClass(klass);
    if (match.engineClassID == -1 && match.scriptClass == nullptr)
        return;
    CollectMatches(gameObject, match, recursive, includeInactive, firstOnly, out);
}

MonoObject* GetComponentOfScriptingType(Tovak::GameObject& gameObject, MonoReflectionType* type)
{
    std::vector<Tovak::Component*> found;
    // Looks at this object alone, takes inactive ones too and stops at the first match, so
    // component order decides which of several is returned.
    FindComponentsOfScriptingClass(gameObject, ScriptingTypeToClass(type), false, true, true, found);
    return found.empty() ? nullptr : GetOrCreateScriptingWrapperOfType(found.front(), nullptr);
}

MonoArray* GetComponentsOfScriptingType(Tovak::GameObject& gameObject, MonoReflectionType* type, bool typedArray,
                                        bool recursive, bool includeInactive)
{
    MonoClass* klass = ScriptingTypeToClass(type);
    std::vector<Tovak::Component*> found;
    FindComponentsOfScriptingClass(gameObject, klass, recursive, includeInactive, false, found);
    // The array has the requested element type only if the caller wants it and the type resolved;
    // otherwise its elements are plain components. An unresolved type finds nothing, so the list
    // stays empty.
    MonoClass* elementClass = typedArray && klass != nullptr ? klass : ComponentClass();
    std::vector<Object*> objects(found.begin(), found.end());
    return CreateScriptingArrayOfWrappers(objects, elementClass);
}

// Tries the name as an engine component class first and as a script class second, so an engine
// class wins over a script with the same name.
MonoObject* GetComponentByClassName(Tovak::GameObject& gameObject, const std::string& name)
{
    const int classID = Object::StringToClassID(name);
    // Returns even if the object has no such component; the script lookup is not tried for an
    // engine component name.
    if (classID != -1 && Object::IsClassDerivedFrom(classID, Tovak::Component::GetClassIDStatic()))
        return GetOrCreateScriptingWrapperOfType(gameObject.QueryComponentByClassID(classID), nullptr);
    ScriptingHost& host = GetScriptingHost();
    MonoScript* script = host.FindMonoScriptByName(name);
    MonoClass* klass = script != nullptr ? ToMonoClass(host.GetScriptClass(script)) : nullptr;
    if (klass == nullptr)
        return nullptr;
    ComponentMatch match;
    match.scriptClass = klass;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Tovak::Component* component = nullptr;
        // A script match already proves that the wrapper exists, so it is read directly instead of
        // being created.
        if (ComponentMatches(gameObject, i, match, component))
            return ToMonoObject(component->GetScriptingWrapper());
    }
    return nullptr;
}

// The script message senders (SendMessage, SendMessageUpwards, BroadcastMessage) are
// MonoBehaviour's; the bindings call them from there.

void SetCreatePrimitiveHook(CreatePrimitiveHook hook)
{
    s_CreatePrimitive = hook;
}

Tovak::GameObject* CreatePrimitiveGameObject(int primitiveType)
{
    // Types 0 to 4 are accepted; anything else, or a cleared hook, gives null without calling out.
    if (primitiveType < 0 || primitiveType > 4 || s_CreatePrimitive == nullptr)
        return nullptr;
    return s_CreatePrimitive(primitiveType);
}

void SetSampleAnimationHook(SampleAnimationHook hook)
{
    s_SampleAnimation = hook;
}

void SampleAnimationOnGameObject(Tovak::GameObject& gameObject, Object& clip, float time)
{
    // Without a hook the call has no effect and reports nothing.
    if (s_SampleAnimation != nullptr)
        s_SampleAnimation(gameObject, clip, time);
}
