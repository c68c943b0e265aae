/*
 * Creates, extends, searches and destroys game objects and their components. An add resolves a
 * class or script, checks it, recursively adds what it requires, then attaches and initialises the
 * component. A destroy runs the callbacks first and frees memory afterwards, children before
 * parents. Callbacks can destroy the very objects being worked on, so the code keeps instance IDs
 * and looks objects up again after such calls. The shared state is the requirement tables, built
 * on first use, and one optional destroy hook.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtilityHooks.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/BaseClasses/TransformHierarchyHooks.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstdarg>
#include <map>
#include <new>
#include <set>

namespace
{
const char* const kSourceFile = "Runtime/Misc/GameObjectUtility";

constexpr int kComponentClassID = 2;
constexpr int kTransformClassID = 4;
constexpr int kCameraClassID = 20;
constexpr int kMonoBehaviourClassID = 114;
constexpr int kAssetBundleClassID = 142;
constexpr int kGeneratedPrefabHideFlag = 8;

const char* const kManagedNamespace = "TovakEngine";
const char* const kManagedNamespacePrefix = "TovakEngine.";
// Must equal the length of the prefix above, trailing dot included (11 + 1), because
// AddComponentByName compares and erases exactly this many characters.
constexpr size_t kManagedNamespacePrefixLength = 12;

const char* const kDestroyedTwice =
    "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

struct Requirement
{
    const char* klass;
    const char* required;
};

// Each pair says that the first class, and the classes derived from it, need a component of the
// second class on the same game object. GetRequirementTables turns the names into class IDs.
const Requirement kRequirements[] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"Rigidbody", "Transform"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
    {"TextMesh", "Transform"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"ConstantForce", "Rigidbody"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"Halo", "Transform"},
    {"Cloth", "Transform"},
    {"ClothRenderer", "InteractiveCloth"},
    {"SkinnedCloth", "SkinnedMeshRenderer"},
};

// Unlike the requirements, these names are not spread to derived classes: a class that may appear
// more than once on a game object must be listed itself.
const char* const kMultipleAllowed[] = {"HingeJoint", "FixedJoint",  "CharacterJoint", "ConfigurableJoint",
                                        "AudioSource", "Skybox",     "MonoBehaviour",  "NetworkView"};

struct RequirementTables
{
    // Maps a class ID to the IDs it requires, kept sorted and free of duplicates because
    // CanRemoveComponent runs a binary search on the list.
    std::map<int, std::vector<int>> requirements;
    std::map<int, bool> multipleAllowed;
};

// Translates the two name lists into ID tables on the first call and returns the same object from
// then on. The classes must be registered before that first call: a name that is unknown then is
// skipped, and the tables are not built again.
RequirementTables& GetRequirementTables()
{
    static RequirementTables tables;
    static bool built = false;
    if (built)
        return tables;
    built = true;
    for (const Requirement& entry : kRequirements)
    {
        const int klass = Object::StringToClassID(entry.klass);
        const int required = Object::StringToClassID(entry.required);
        if (klass == -1 || required == -1)
            continue;
        std::vector<int> derived;
        // The requirement is stored under each derived class directly, so a later lookup needs
        // only the exact class ID and no walk up the inheritance chain.
        Object::FindAllDerivedClasses(klass, derived, false);
        for (int classID : derived)
        {
            std::vector<int>& list = tables.requirements[classID];
            // Inserts at the sorted position unless the ID is already there. With {4, 20}, adding
            // 4 changes nothing and adding 8 gives {4, 8, 20}. Two entries that reach the same
            // derived class therefore merge into one list.
            auto at = std::lower_bound(list.begin(), list.end(), required);
            if (at == list.end() || *at != required)
                list.insert(at, required);
        }
    }
    for (const char* name : kMultipleAllowed)
    {
        const int classID = Object::StringToClassID(name);
        if (classID != -1)
            tables.multipleAllowed[classID] = true;
    }
    return tables;
}

GameObjectDestroyHook s_DestroyHook = nullptr;

// Lets callers pass null when they have no use for the text, so the checks need no null test of
// their own.
void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

const char* ClassNameOf(int classID)
{
    return Object::ClassIDToString(classID).c_str();
}

// A class ID without type information counts as not abstract, so such an ID gets past this test
// and is left to fail at creation.
bool IsClassAbstract(int classID)
{
    const RTTI* rtti = Object::ClassIDToRTTI(classID);
    return rtti != nullptr && rtti->isAbstract;
}

// Null when the component has no script, or when the script yields no class; callers treat both
// cases alike.
ScriptingClassPtr ScriptClassOfComponent(Tovak::Component& component)
{
    ScriptingHost& host = GetScriptingHost();
    MonoScript* script = host.GetScript(component);
    return script != nullptr ? host.GetScriptClass(script) : nullptr;
}

// Resolves an object again after hooks that may have destroyed it.
template <class T>
T* ResolveAlive(int instanceID, int classID)
{
    Object* object = FindObjectByInstanceId(instanceID);
    // The type test matters as much as the null test: the ID is only a number, and the cast is
    // valid only if the object found really is of the wanted class.
    return object != nullptr && object->IsDerivedFrom(classID) ? static_cast<T*>(object) : nullptr;
}

// Script classes whose add is under way further up: a script that requires its own class, or
// scripts that require each other, would otherwise recurse without end.
using PendingScriptClasses = std::vector<ScriptingClassPtr>;

// Declared ahead because it and AddScriptRequirements call each other: a required component may be
// a script with requirements of its own.
Tovak::Component* AddComponentChecked(Tovak::GameObject& gameObject, int classID, MonoScript* script,
                                      std::string* error, PendingScriptClasses& pending);

// Adds the components that a script class asks for and the game object lacks. A requirement that
// cannot be met is logged and the loop goes on, so it does not stop the script itself from being
// added; a missing built-in requirement in AddComponentChecked does stop the add.
void AddScriptRequirements(Tovak::GameObject& gameObject, ScriptingClassPtr scriptClass, PendingScriptClasses& pending)
{
    ScriptingHost& host = GetScriptingHost();
    std::vector<ScriptingTypePtr> types;
    if (!host.GetRequiredComponents(scriptClass, types))
        return;
    for (ScriptingTypePtr type : types)
    {
        if (type == nullptr)
            continue;
        ScriptingClassPtr required = GetClassOfSystemType(type);
        if (required == nullptr)
            continue;
        bool present = false;
        // An existing component of a derived class satisfies the requirement too. The components
        // are scanned anew for each type, because an earlier turn may have added one that also
        // covers this type.
        for (int i = 0; i < gameObject.GetComponentCount() && !present; ++i)
            if (Tovak::Component* component = gameObject.GetComponentPtrAtIndex(i))
                present = IsComponentOfScriptingClass(*component, required);
        if (present)
            continue;

        int classID = -1;
        MonoScript* requiredScript = nullptr;
        const int engineClassID = Object::StringToClassID(GetScriptingClassName(required));
        // Name and namespace must both match for a built-in class. A user script class called
        // Camera in another namespace therefore goes to the script branch, although its name alone
        // gives a valid class ID.
        if (CompareIgnoreCase(host.GetScriptingClassNamespace(required), kManagedNamespace) == 0 &&
            engineClassID != -1 && Object::IsClassDerivedFrom(engineClassID, kComponentClassID))
        {
            classID = engineClassID;
        }
        else
        {
            // The class is being added further up the call chain and will be attached there. If A
            // requires B and B requires A, adding A makes pending {A}, then {A, B}; B's need for A
            // is found here and skipped, B is attached, and then A.
            if (std::find(pending.begin(), pending.end(), required) != pending.end())
                continue;
            requiredScript = FindMonoScriptByClass(required);
            if (requiredScript == nullptr)
                continue;
            classID = kMonoBehaviourClassID;
        }
        std::string failure;
        // The concreteness check comes first because its message lists the classes that could be
        // added by hand, while AddComponentChecked would only report the abstract one.
        if (!CheckRequiredComponentIsConcrete(gameObject, classID, &failure) ||
            AddComponentChecked(gameObject, classID, requiredScript, &failure, pending) == nullptr)
            LogMessageString(failure, 0, kSourceFile, 312, kLogModeError, gameObject.GetInstanceID());
    }
}

// The script checks; false with the error text written when the script cannot be added.
bool CheckScript(MonoScript* script, std::string* error)
{
    ScriptingHost& host = GetScriptingHost();
    if (script == nullptr)
    {
        SetError(error, "Can't add script behaviour because the script couldn't be found.");
        return false;
    }
    const std::string name = host.GetScriptName(script);
    const int status = host.GetScriptStatus(script);
    ScriptingClassPtr klass = host.GetScriptClass(script);
    // Tested ahead of the other states so that a wrong file name gets its own message, even for an
    // editor script.
    if (status == kScriptFileNameMismatch)
    {
        SetError(error, FormatString("Can't add script behaviour %s. The scripts file name does not match the name "
                                     "of the class defined in the script!",
                                     name.c_str()));
        return false;
    }
    // All remaining unusable states end here. The editor test comes first, so an editor script is
    // reported as such whatever its status is; the last branch catches any status not named above
    // it.
    if (status != kScriptUsable)
    {
        if (host.IsEditorScript(script))
            SetError(error, FormatString("Can't add script behaviour %s because it is an editor script. To attach a "
                                         "script it needs to be outside the 'Editor' folder.",
                                         name.c_str()));
        else if (status == kScriptNotCompiled)
            SetError(error, FormatString("Script %s has not finished compilation yet. Please wait until compilation "
                                         "of the script has finished and try again.",
                                         name.c_str()));
        else if (status == kScriptAbstractOrInterface)
            SetError(error, klass != nullptr && host.IsInterfaceClass(klass)
                                ? FormatString("Can't add script behaviour %s. The script can't be an interface!",
                                               name.c_str())
                                : FormatString("Can't add script behaviour %s. The script class can't be abstract!",
                                               name.c_str()));
        else
            SetError(error, FormatString("Can't add script behaviour %s. The script needs to derive from "
                                         "MonoBehaviour!",
                                         name.c_str()));
        return false;
    }
    // A usable status does not by itself guarantee a class, and both the generic test below and
    // the caller need one.
    if (klass == nullptr)
    {
        SetError(error, FormatString("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!",
                                     name.c_str()));
        return false;
    }
    if (host.IsGenericClass(klass))
    {
        SetError(error,
                 FormatString("Can't add script behaviour '%s'. Generic MonoBehaviours are not supported.", name.c_str()));
        return false;
    }
    return true;
}

// The full add path, shared by the public entry point and by requirements at any depth. It rejects
// a bad class, a forbidden duplicate or a generated prefab before changing anything, then adds the
// requirements, and only then creates the component. Requirements that were already added stay on
// the game object if a later step fails.
Tovak::Component* AddComponentChecked(Tovak::GameObject& gameObject, int classID, MonoScript* script,
                                      std::string* error, PendingScriptClasses& pending)
{
    if (!Object::IsClassDerivedFrom(classID, kComponentClassID))
    {
        SetError(error, FormatString("Can't add component because '%s' is not derived from Component.",
                                     ClassNameOf(classID)));
        return nullptr;
    }
    // The count is made through the derived-class query, while the permission is looked up for the
    // exact class ID being added.
    if (gameObject.CountDerivedComponents(classID) > 0 && !AllowsMultipleComponents(classID))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to "
                                     "the game object!",
                                     ClassNameOf(classID), gameObject.GetName()));
        return nullptr;
    }
    // Both conditions are needed: the hide flag on a game object that is not persistent does not
    // block the add.
    if (gameObject.IsPersistent() && (gameObject.GetHideFlags() & kGeneratedPrefabHideFlag))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because the game object is a generated prefab "
                                     "and can only be modified through an AssetPostprocessor.",
                                     ClassNameOf(classID), gameObject.GetName()));
        return nullptr;
    }

    // Looping over a reference is sound even though the body recurses into the same lookup,
    // because the tables no longer change once built. For a FlareLayer on an empty game object the
    // recursion adds a Transform, then a Camera, and the FlareLayer comes last.
    for (int required : FindRequiredComponentClasses(classID))
    {
        if (gameObject.CountDerivedComponents(required) > 0)
            continue;
        std::string failure;
        if (!CheckRequiredComponentIsConcrete(gameObject, required, &failure) ||
            AddComponentChecked(gameObject, required, nullptr, &failure, pending) == nullptr)
        {
            // The reason is logged here and not written to the caller's error text, so a null
            // result can come back with that text unchanged.
            LogMessageString(failure, 0, kSourceFile, 176, kLogModeError, gameObject.GetInstanceID());
            return nullptr;
        }
    }

    if (classID == kMonoBehaviourClassID)
    {
        if (!CheckScript(script, error))
            return nullptr;
        ScriptingClassPtr scriptClass = GetScriptingHost().GetScriptClass(script);
        // The class has to be on the list while its requirements are added, since it is not on the
        // game object yet and the presence test would miss it. Push and pop stay paired because
        // nothing between them returns.
        pending.push_back(scriptClass);
        AddScriptRequirements(gameObject, scriptClass, pending);
        pending.pop_back();
    }

    // Applies to the requested class itself. Required classes were already tested with
    // CheckRequiredComponentIsConcrete, so for them this does not trigger.
    if (IsClassAbstract(classID))
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type "
                                     "that is derived from '%s' instead.",
                                     ClassNameOf(classID), ClassNameOf(classID)));
        return nullptr;
    }
    return AddComponentUnchecked(gameObject, classID, script, error);
}

// Allocates and initialises a game object without components, or returns null if the allocation
// fails. The instance ID is assigned first, and activation is the last step, after defaults, name
// and load step. The line argument is only passed on to the allocator.
Tovak::GameObject* NewGameObject(const std::string& name, bool active, bool setHideFlags, int hideFlags, int line)
{
    void* memory = MallocWithLabel(sizeof(Tovak::GameObject), kMemBaseObject, kSourceFile, line);
    if (memory == nullptr)
        return nullptr;
    auto* gameObject = new (memory) Tovak::GameObject(kMemBaseObject, kCreateObjectDefault);
    Object::AllocateInstanceID(*gameObject);
    // A separate switch is needed because 0 is a legitimate value: the flags are either set to
    // exactly what was passed, or left alone.
    if (setHideFlags)
        gameObject->SetHideFlags(hideFlags);
    gameObject->ResetDefaults();
    gameObject->SetName(name.c_str());
    gameObject->AfterLoad(4);
    if (active)
        gameObject->Activate();
    return gameObject;
}

// Copies the pointers, not the text, up to the first null and adds a null at the end, as
// AddComponentsByName expects. The caller's argument list must end with a null const char*,
// otherwise reading runs past the arguments. If first is already null, the rest is not read at
// all.
std::vector<const char*> CollectNames(const char* first, va_list rest)
{
    std::vector<const char*> names;
    for (const char* name = first; name != nullptr; name = va_arg(rest, const char*))
        names.push_back(name);
    names.push_back(nullptr);
    return names;
}

// The child game objects by instance ID: hooks run while the hierarchy is walked may change it.
// Only children that name this transform as their parent: a damaged file can list one child in two
// hierarchies, and it goes with the one it belongs to.
std::vector<int> ChildGameObjectIDs(Tovak::GameObject& gameObject)
{
    std::vector<int> children;
    Transform* transform = GetTransformOf(gameObject);
    if (transform == nullptr)
        return children;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (Transform* child = transform->GetChild(i); child != nullptr && child->GetParent() == transform)
            children.push_back(child->GetGameObjectInstanceID());
    return children;
}

// First pass of a hierarchy's destruction: runs the hook and the object's own notification, parent
// before children, and frees nothing itself. It may return with the object already gone, so the
// caller has to resolve it again.
void PrepareHierarchyForDestruction(Tovak::GameObject& gameObject, int depth = 0)
{
    const int instanceID = gameObject.GetInstanceID();
    if (s_DestroyHook != nullptr)
        s_DestroyHook(gameObject);
    // The hook is foreign code and may have destroyed the object, so the reference passed in must
    // not be used from here on.
    Tovak::GameObject* alive = ResolveAlive<Tovak::GameObject>(instanceID, Tovak::GameObject::GetClassIDStatic());
    if (alive == nullptr)
        return;
    alive->WillDestroyGameObject();
    alive = ResolveAlive<Tovak::GameObject>(instanceID, Tovak::GameObject::GetClassIDStatic());
    if (alive == nullptr)
        return;
    // The child IDs are collected after both callbacks, so children they added or removed are
    // accounted for. A child that is already being destroyed is skipped, and the depth limit ends
    // the recursion even if the hierarchy loops back on itself.
    for (int childID : ChildGameObjectIDs(*alive))
        if (Tovak::GameObject* child = ResolveAlive<Tovak::GameObject>(childID, Tovak::GameObject::GetClassIDStatic()))
            if (!child->IsDestroying() && depth < kMaxHierarchyWalkDepth)
                PrepareHierarchyForDestruction(*child, depth + 1);
}

// Each game object once: a cycle that slipped into the hierarchy must not delete one twice.
void DeleteHierarchy(Tovak::GameObject& gameObject, std::set<int>& visited, int depth)
{
    // Marked before descending, so that a descendant naming this object as its child finds it in
    // the set. With A and B as each other's parent, A is marked, B is marked, B skips A and is
    // freed, then A is freed.
    visited.insert(gameObject.GetInstanceID());
    if (depth < kMaxHierarchyWalkDepth)
        for (int childID : ChildGameObjectIDs(gameObject))
            if (visited.count(childID) == 0)
                if (Tovak::GameObject* child =
                        ResolveAlive<Tovak::GameObject>(childID, Tovak::GameObject::GetClassIDStatic()))
                    DeleteHierarchy(*child, visited, depth + 1);
    // Nothing alive may keep pointing at this transform once it is freed.
    if (Transform* transform = GetTransformOf(gameObject))
        transform->UnlinkForDeletion();
    // A damaged file can list one component twice, or one that names another owner: each is
    // deleted once, by the game object it belongs to.
    std::vector<Tovak::Component*> components;
    // The pointers are copied to a list of their own because the loop below removes entries from
    // the container, which would upset an index running over it.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        if (Tovak::Component* component = gameObject.GetComponentPtrAtIndex(i))
            if (component->GetGameObjectInstanceID() == gameObject.GetInstanceID() &&
                std::find(components.begin(), components.end(), component) == components.end())
                components.push_back(component);
    // Each one leaves the list before it is freed, so that a destructor looking at its game object
    // (which outlives its components) finds only live siblings.
    for (Tovak::Component* component : components)
    {
        Tovak::GameObject::Container& list = gameObject.GetComponentContainer();
        std::erase_if(list, [component](Tovak::GameObject::ComponentPair& pair) {
            // A resolved link holds the object's address, an unresolved one just its ID, so each
            // form is compared in its own terms and no link has to be resolved for the test. Since
            // all matching pairs are erased, a component listed twice leaves no second entry
            // behind.
            return pair.component.IsResolved() ? reinterpret_cast<Tovak::Component*>(pair.component.GetSlot()) == component
                                               : pair.component.GetInstanceID() == component->GetInstanceID();
        });
        DestroySingleObject(component);
    }
    // What is left names components of other owners, which must not be reached through this one.
    gameObject.GetComponentContainer().clear();
    DestroySingleObject(&gameObject);
}

// A forcibly removed Transform must not stay linked: its parent and children hold raw pointers.
void DetachTransformLinks(Transform& transform)
{
    transform.RemoveFromParent();
    Transform::ChildContainer& children = transform.GetChildrenInternal();
    while (!children.empty())
    {
        // Every turn has to shorten the list or the loop would not end. Unparenting a child
        // normally takes it out; if the size is unchanged, because the link did not resolve or the
        // child stayed, the entry is dropped by hand.
        const size_t before = children.size();
        if (Transform* child = children.back().Resolve())
            child->SetParent(nullptr, kWorldPositionStays);
        if (children.size() == before)
            children.pop_back();
    }
}

// Destroys one component in stages: refuse if it or its owner is already being destroyed, check
// dependents unless forced, deactivate, notify, take it off the owner's list, free it.
// Deactivation and notification can both run foreign code, so component and owner are looked up by
// ID before further use.
void DestroyComponentImmediate(Tovak::Component& component, bool force)
{
    const int instanceID = component.GetInstanceID();
    if (component.GetClassID() == kMonoBehaviourClassID && GetScriptingHost().IsDestroying(component))
    {
        LogMessage(kDestroyedTwice, 0, kSourceFile, 955, kLogModeError, instanceID);
        return;
    }
    // Without an owner there is no list to leave and nobody to depend on the component, so only
    // the notification and the deletion remain. The object is looked up again in between because
    // the notification may have destroyed it.
    Tovak::GameObject* gameObject = component.GetGameObject();
    if (gameObject == nullptr)
    {
        component.WillDestroy();
        DestroySingleObject(FindObjectByInstanceId(instanceID));
        return;
    }
    // The owner's own destruction will free this component; freeing it here as well would happen
    // in the middle of that.
    if (gameObject->IsDestroying())
    {
        LogMessage(kDestroyedTwice, 0, kSourceFile, 965, kLogModeError, instanceID);
        return;
    }
    if (!force)
    {
        std::string error;
        if (!CanRemoveComponent(component, &error))
        {
            LogMessageString(error, 0, kSourceFile, 972, kLogModeError, instanceID);
            return;
        }
    }
    // Saved while the owner is known to be alive, since the calls below may destroy it along with
    // the component.
    const int gameObjectID = gameObject->GetInstanceID();
    if (gameObject->IsActive())
        component.Deactivate(kDeactivateDestroyingComponent);
    Tovak::Component* alive = ResolveAlive<Tovak::Component>(instanceID, kComponentClassID);
    if (alive == nullptr)
        return;
    alive->WillDestroy();
    alive = ResolveAlive<Tovak::Component>(instanceID, kComponentClassID);
    if (alive == nullptr)
        return;
    if (Tovak::GameObject* owner = ResolveAlive<Tovak::GameObject>(gameObjectID, Tovak::GameObject::GetClassIDStatic()))
    {
        // The index is determined only now because the callbacks may have added or removed
        // components and shifted positions. If the component is no longer listed, that is logged
        // and it is still destroyed below.
        const int index = owner->GetComponentIndex(alive);
        if (index == -1)
            LogMessage("Component Removing internal failure", 0, kSourceFile, 1010, kLogModeError, instanceID);
        else
            owner->RemoveComponentAtIndex(index);
    }
    // With an owner present, a Transform gets this far only when forced, because
    // CanRemoveComponent refuses it otherwise.
    if (alive->IsDerivedFrom(kTransformClassID))
        DetachTransformLinks(*static_cast<Transform*>(alive));
    DestroySingleObject(alive);
}

void DelayedDestroyCallback(Object* object, void*)
{
    // Not forced, so the dependency check runs when the delay is over, against the components
    // present at that moment. A component that could be removed when the call was scheduled may be
    // refused here, and the other way round.
    DestroyObjectImmediate(object, false);
}

// Forwards the hook interface to the free functions below. The leading :: is essential: without it
// the name would be found in this class first and each method would call itself.
class EngineGameObjectUtilities final : public GameObjectUtilityHooks
{
public:
    Tovak::GameObject* CreateGameObject(const std::string& name, const char* const* componentNames) override
    {
        return ::CreateGameObject(name, componentNames);
    }
    Tovak::Component* AddComponent(Tovak::GameObject& gameObject, int classID, MonoScript* script,
                                   std::string* error) override
    {
        return ::AddComponent(gameObject, classID, script, error);
    }
    Tovak::Component* AddComponentUnchecked(Tovak::GameObject& gameObject, int classID, MonoScript* script,
                                            std::string* error) override
    {
        return ::AddComponentUnchecked(gameObject, classID, script, error);
    }
    Tovak::Component* AddComponentByName(Tovak::GameObject& gameObject, const std::string& name,
                                         std::string* error) override
    {
        return ::AddComponentByName(gameObject, name, error);
    }
};
} // namespace

// The reference stays valid for the life of the program, as both the tables and the shared empty
// list are static. The list is sorted by class ID, and callers may rely on that.
const std::vector<int>& FindRequiredComponentClasses(int classID)
{
    static const std::vector<int> none;
    const RequirementTables& tables = GetRequirementTables();
    auto found = tables.requirements.find(classID);
    return found != tables.requirements.end() ? found->second : none;
}

// Classes that are not in the table are limited to one per game object.
bool AllowsMultipleComponents(int classID)
{
    const RequirementTables& tables = GetRequirementTables();
    auto found = tables.multipleAllowed.find(classID);
    return found != tables.multipleAllowed.end() && found->second;
}

// Returns true for a class that can be instantiated. For an abstract one it does not choose a
// subclass on the caller's behalf but returns false, with a text naming the candidates, joined as
// in 'HingeJoint' or 'FixedJoint'.
bool CheckRequiredComponentIsConcrete(Tovak::GameObject& gameObject, int classID, std::string* error)
{
    if (!IsClassAbstract(classID))
        return true;
    std::vector<int> concrete;
    Object::FindAllDerivedClasses(classID, concrete, true);
    std::string names;
    for (int derived : concrete)
    {
        if (!names.empty())
            names += " or ";
        names += "'" + Object::ClassIDToString(derived) + "'";
    }
    SetError(error, FormatString("Adding component failed. Add required component of type %s to the game object "
                                 "'%s' first.",
                                 names.c_str(), gameObject.GetName()));
    return false;
}

Tovak::Component* AddComponent(Tovak::GameObject& gameObject, int classID, MonoScript* script, std::string* error)
{
    // Each outside call starts with an empty list; it is shared only by the nested adds that this
    // call sets off.
    PendingScriptClasses pending;
    return AddComponentChecked(gameObject, classID, script, error, pending);
}

// Creates, attaches and initialises the component with no test for duplicates, requirements,
// abstract classes or unusable scripts; AddComponentChecked makes those tests before coming here.
// The result is null if creation fails or if a callback destroys the new component, and only the
// first case writes an error text.
Tovak::Component* AddComponentUnchecked(Tovak::GameObject& gameObject, int classID, MonoScript* script,
                                        std::string* error)
{
    // Only components can be attached; anything else counts as not producible.
    Object* object = Object::IsClassDerivedFrom(classID, kComponentClassID)
                         ? CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault)
                         : nullptr;
    if (object == nullptr)
    {
        SetError(error, FormatString("Can't add component because the component '%s' can't be produced.",
                                     ClassNameOf(classID)));
        return nullptr;
    }
    auto* component = static_cast<Tovak::Component*>(object);
    // Taken before attaching, because afterwards the pointer may be stale and the ID is the only
    // way to find out.
    const int instanceID = component->GetInstanceID();
    component->ResetDefaults();
    gameObject.AddComponentInternal(*component);
    // Its awake step may have destroyed it.
    if (ResolveAlive<Tovak::Component>(instanceID, kComponentClassID) != component)
        return nullptr;
    if (classID == kMonoBehaviourClassID)
    {
        // The script is set after attaching, so the component already has its game object at that
        // point. This too can end in its destruction, hence the second check.
        GetScriptingHost().SetScript(*component, script);
        if (ResolveAlive<Tovak::Component>(instanceID, kComponentClassID) != component)
            return nullptr;
    }
    // The defaults are applied a second time because the component now has its owner and, for a
    // script, its class, neither of which it had at the first reset.
    component->ResetDefaults();
    component->ResetForOwner();
    component->AfterLoad(4);
    // The load step may have destroyed the component as well, so the caller gets the result of a
    // new lookup and not the old pointer.
    return ResolveAlive<Tovak::Component>(instanceID, kComponentClassID);
}

// Looks for a built-in component class first and for a script second, so a built-in name wins over
// a script of the same name. The namespace prefix is optional: TovakEngine.Camera and Camera give
// the same result.
Tovak::Component* AddComponentByName(Tovak::GameObject& gameObject, const std::string& name, std::string* error)
{
    std::string className = name;
    // A name shorter than the prefix just compares as different, so no length check is needed. The
    // match is case-sensitive.
    if (className.compare(0, kManagedNamespacePrefixLength, kManagedNamespacePrefix) == 0)
        className.erase(0, kManagedNamespacePrefixLength);
    const int classID = Object::StringToClassID(className);
    if (classID != -1 && Object::IsClassDerivedFrom(classID, kComponentClassID))
        return AddComponent(gameObject, classID, nullptr, error);
    if (MonoScript* script = GetScriptingHost().FindMonoScriptByName(className))
        return AddComponent(gameObject, kMonoBehaviourClassID, script, error);
    // Here neither a component class nor a script matched; the ID tells an unknown name from a
    // known class that is not a component.
    if (classID == -1)
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", className.c_str()));
    else
        SetError(error,
                 FormatString("Can't add component because '%s' is not derived from Component.", className.c_str()));
    return nullptr;
}

// Expects an array that ends with a null entry; a null array means no components. A name that
// fails is logged and the remaining ones are still added, so the game object can end up with only
// part of the list.
void AddComponentsByName(Tovak::GameObject& gameObject, const char* const* names)
{
    if (names == nullptr)
        return;
    for (int i = 0; names[i] != nullptr; ++i)
    {
        std::string error;
        if (AddComponentByName(gameObject, names[i], &error) == nullptr)
            LogMessageString(error, 0, kSourceFile, i == 0 ? 375 : 383, kLogModeError, gameObject.GetInstanceID());
    }
}

Tovak::GameObject* CreateGameObject(const std::string& name, const char* const* componentNames)
{
    // The game object is activated before it has components, so each of them is added to an active
    // object.
    Tovak::GameObject* gameObject = NewGameObject(name, true, false, 0, 413);
    if (gameObject != nullptr)
        AddComponentsByName(*gameObject, componentNames);
    return gameObject;
}

Tovak::GameObject* CreateGameObject(const std::string& name, const char* firstComponent, ...)
{
    va_list rest;
    va_start(rest, firstComponent);
    const std::vector<const char*> names = CollectNames(firstComponent, rest);
    va_end(rest);
    // names.data() is a pointer to pointers and so selects the array overload above, not this
    // variadic one. The vector outlives the call, which keeps the array valid.
    return CreateGameObject(name, names.data());
}

// As the variadic CreateGameObject, but the caller sets the hide flags and decides on activation.
// With active false, the components are added to a game object that has not been activated.
Tovak::GameObject* CreateGameObjectWithHideFlags(const std::string& name, bool active, int hideFlags,
                                                 const char* firstComponent, ...)
{
    va_list rest;
    va_start(rest, firstComponent);
    const std::vector<const char*> names = CollectNames(firstComponent, rest);
    va_end(rest);
    Tovak::GameObject* gameObject = NewGameObject(name, active, true, hideFlags, 440);
    if (gameObject != nullptr)
        AddComponentsByName(*gameObject, names.data());
    return gameObject;
}

// Compares on the scripting side for both kinds of component: a script contributes its own class,
// a built-in component the class registered for its class ID. Derived classes match. A null on
// either side gives false, so callers can pass on the result of a failed lookup.
bool IsComponentOfScriptingClass(Tovak::Component& component, ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    ScriptingHost& host = GetScriptingHost();
    ScriptingClassPtr own = component.GetClassID() == kMonoBehaviourClassID ? ScriptClassOfComponent(component)
                                                                            : host.GetCommonClass(component.GetClassID());
    return own != nullptr && host.IsSubclassOrSame(own, klass);
}

// For scripts the class ID alone says nothing, since all of them share one, so the script's class
// is compared instead. The first match in component order is returned, and a script derived from
// the wanted class counts.
Tovak::Component* GetComponentOfClassOrScript(Tovak::GameObject& gameObject, int classID, MonoScript* script)
{
    if (classID != kMonoBehaviourClassID)
        return gameObject.QueryComponentByClassID(classID);
    if (script == nullptr)
        return nullptr;
    ScriptingClassPtr klass = GetScriptingHost().GetScriptClass(script);
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        Tovak::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsComponentOfScriptingClass(*component, klass))
            return component;
    }
    return nullptr;
}

// Decides whether a component can go without leaving another one's requirement unmet. A Transform
// is refused in all cases. If the component has no owner or is not in its owner's list, the result
// is false and the error text stays untouched.
bool CanRemoveComponent(Tovak::Component& component, std::string* error)
{
    Tovak::GameObject* gameObject = component.GetGameObject();
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) == -1)
        return false;
    if (component.IsDerivedFrom(kTransformClassID))
    {
        SetError(error, "Can't destroy Transform component. If you want to destroy the game object please call "
                        "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
        return false;
    }

    ScriptingHost& host = GetScriptingHost();
    const int removedClassID = component.GetClassID();
    ScriptingClassPtr removedScriptClass =
        removedClassID == kMonoBehaviourClassID ? ScriptClassOfComponent(component) : nullptr;
    std::string dependents;
    auto addDependent = [&dependents](const std::string& name) {
        if (!dependents.empty())
            dependents += ", ";
        dependents += name;
    };
    // Counts the component itself too, so only a value above 1 means that another of the same kind
    // would remain.
    int sameKind = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const int classID = gameObject->GetComponentClassIDAtIndex(i);
        const std::vector<int>& required = FindRequiredComponentClasses(classID);
        // Built-in requirements, found by binary search, which depends on the sorted order that
        // GetRequirementTables maintains.
        if (std::binary_search(required.begin(), required.end(), removedClassID))
            addDependent(Object::ClassIDToString(classID));
        if (classID == kMonoBehaviourClassID)
        {
            Tovak::Component* other = gameObject->GetComponentPtrAtIndex(i);
            ScriptingClassPtr scriptClass = other != nullptr ? ScriptClassOfComponent(*other) : nullptr;
            // Without a class the script can neither require anything nor be of the same kind as
            // the removed one.
            if (scriptClass == nullptr)
                continue;
            std::vector<ScriptingTypePtr> types;
            host.GetRequiredComponents(scriptClass, types);
            // Script requirements are matched by scripting class, so a script also counts as
            // dependent if it asks for a base class of the component being removed.
            for (ScriptingTypePtr type : types)
                if (type != nullptr && IsComponentOfScriptingClass(component, GetClassOfSystemType(type)))
                    addDependent(GetScriptingClassName(scriptClass) + " (Script)");
            // If the removed component is not a script, removedScriptClass is null and cannot
            // equal scriptClass, which is known to be set here.
            if (scriptClass == removedScriptClass)
                ++sameKind;
        }
        else if (classID == removedClassID)
        {
            ++sameKind;
        }
    }
    // A remaining component of the same kind still serves the dependents. With two components of
    // script A and one of script B that requires A, sameKind is 2 and one A may go; the last A
    // gives 1 and is refused.
    if (dependents.empty() || sameKind > 1)
    {
        // Clears whatever an earlier failed call left in the string, so on success the text is
        // empty.
        if (error != nullptr)
            error->clear();
        return true;
    }
    SetError(error, FormatString("Can't remove %s because %s depends on it", GetComponentTypeName(component).c_str(),
                                 dependents.c_str()));
    return false;
}

// Entry point for destruction: picks the path by type. Components go through the dependency check,
// game objects take their whole hierarchy along, asset bundles are refused, and other objects are
// destroyed directly. The force flag matters only for components.
void DestroyObjectImmediate(Object* object, bool force)
{
    // Tested before the null check, so a call at a forbidden time is reported even when there is
    // nothing to destroy.
    if (IsImmediateDestructionBlocked())
    {
        LogMessage(GetImmediateDestructionBlockedMessage(), 0, kSourceFile, 940, kLogModeError, object != nullptr ? object->GetInstanceID() : 0);
        return;
    }
    if (object == nullptr)
        return;
    if (object->IsDerivedFrom(kComponentClassID))
    {
        DestroyComponentImmediate(*static_cast<Tovak::Component*>(object), force);
        return;
    }
    if (object->IsDerivedFrom(Tovak::GameObject::GetClassIDStatic()))
    {
        auto& gameObject = *static_cast<Tovak::GameObject*>(object);
        // A callback may ask for the destruction of a game object that is already on its way out;
        // starting a second pass would run its notifications and deletions again.
        if (gameObject.IsDestroying())
            LogMessage(kDestroyedTwice, 0, kSourceFile, 1029, kLogModeError, object->GetInstanceID());
        else
            DestroyGameObjectHierarchy(gameObject);
        return;
    }
    if (object->GetClassID() == kAssetBundleClassID || object->IsDerivedFrom(kAssetBundleClassID))
    {
        LogMessage("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy an "
                   "asset bundle.",
                   0, kSourceFile, 1041, kLogModeError, object->GetInstanceID());
        return;
    }
    DestroySingleObject(object);
}

void ScheduleDelayedDestroy(Object* object, float delay)
{
    CallDelayed(&DelayedDestroyCallback, PPtr<Object>(object), delay, nullptr, 0.0f, nullptr,
                kRunFixedFrameRate | kRunDynamicFrameRate);
}

// Runs in two passes so that the callbacks of the whole hierarchy see it intact, and memory is
// freed only afterwards. It does not test whether destruction is already under way;
// DestroyObjectImmediate does that before calling.
void DestroyGameObjectHierarchy(Tovak::GameObject& gameObject)
{
    const int instanceID = gameObject.GetInstanceID();
    PrepareHierarchyForDestruction(gameObject);
    // The callbacks of the first pass may have destroyed the root itself, in which case nothing is
    // left to free here.
    Tovak::GameObject* alive = ResolveAlive<Tovak::GameObject>(instanceID, Tovak::GameObject::GetClassIDStatic());
    if (alive == nullptr)
        return;
    if (Transform* transform = GetTransformOf(*alive))
    {
        // Off its parent for good: in a cycle the parent is also a descendant, freed by the walk
        // before this transform is unlinked.
        transform->RemoveFromParent();
        transform->SetParentInternal(nullptr);
    }
    std::set<int> visited;
    DeleteHierarchy(*alive, visited, 0);
}

// Frees a game object and its components only: it runs no destroy hook, sends no notification and
// does not follow the Transform to children. Null is accepted and ignored.
void DeleteGameObjectAndComponents(Tovak::GameObject* gameObject)
{
    if (gameObject == nullptr)
        return;
    // Held until the function returns, so it covers the ID lookups as well as the deletions.
    ObjectCreationLock lock;
    // The list is detached first: a component's destructor that looks at its game object must not
    // walk siblings already freed.
    Tovak::GameObject::Container components;
    components.swap(gameObject->GetComponentContainer());
    std::vector<Object*> deleted;
    // Freed components are remembered by address purely for comparison; those pointers are not
    // followed again.
    for (Tovak::GameObject::ComponentPair& pair : components)
    {
        const CachedPPtr<Tovak::Component>& link = pair.component;
        Object* component = link.IsResolved() ? reinterpret_cast<Object*>(link.GetSlot())
                                              : FindObjectByInstanceId(link.GetInstanceID());
        // A damaged list can name one component twice.
        if (component == nullptr || std::find(deleted.begin(), deleted.end(), component) != deleted.end())
            continue;
        deleted.push_back(component);
        DeleteObject(component);
    }
    DeleteObject(gameObject);
}

// Destroys a set of game objects given by ID, in any order and even if some lie inside the
// hierarchy of others. IDs that no longer lead to a game object are dropped.
void DestroyGameObjectsFromRoots(const std::vector<int>& gameObjectIDs, bool force)
{
    // While everything is alive, links that only one side of a parent and child pair holds are
    // dropped: otherwise freeing one hierarchy would leave another pointing into it.
    std::vector<Object*> transforms;
    Object::FindAllDerivedObjectPointers(Transform::GetClassIDStatic(), &transforms, false);
    for (Object* transform : transforms)
        static_cast<Transform*>(transform)->DropOneSidedLinks();

    std::vector<int> roots;
    std::vector<int> others;
    for (int instanceID : gameObjectIDs)
        if (Tovak::GameObject* gameObject = ResolveAlive<Tovak::GameObject>(instanceID, Tovak::GameObject::GetClassIDStatic()))
        {
            // Sorting into the two lists happens before anything is destroyed, because parents can
            // only be read while all objects exist. A game object without a Transform counts as a
            // root.
            Transform* transform = GetTransformOf(*gameObject);
            (transform == nullptr || transform->GetParent() == nullptr ? roots : others).push_back(instanceID);
        }
    // Each root takes its hierarchy with it; what is left (a child kept apart from its root) after.
    for (const std::vector<int>* ids : {&roots, &others})
        for (int instanceID : *ids)
            if (Object* object = FindObjectByInstanceId(instanceID))
                DestroyObjectImmediate(object, force);
}

// There is one hook at a time; a new one replaces the old, and null switches it off. It is called
// for each game object of a hierarchy as the first pass reaches it, and may destroy that object.
void SetGameObjectDestroyHook(GameObjectDestroyHook hook)
{
    s_DestroyHook = hook;
}

void ResetObject(Object& object)
{
    object.ResetDefaults();
    object.ResetForOwner();
    object.AfterLoad(0);
}

// Searches the list of active tagged objects only and returns the first match in list order, or
// null if there is none.
Tovak::GameObject* FindGameObjectWithTag(int tag)
{
    for (Tovak::GameObject* gameObject : GetActiveGameObjectLists().tagged)
        if (gameObject->GetTag() == tag)
            return gameObject;
    return nullptr;
}

// Matches are appended; out is not cleared, so a caller reusing a vector keeps its earlier
// entries.
void FindGameObjectsWithTag(int tag, std::vector<Tovak::GameObject*>& out)
{
    for (Tovak::GameObject* gameObject : GetActiveGameObjectLists().tagged)
        if (gameObject->GetTag() == tag)
            out.push_back(gameObject);
}

// The first enabled camera on an active game object with the main camera tag. A tagged object with
// a missing or disabled camera does not end the search; the next one is tried.
Tovak::Component* FindMainCamera()
{
    for (Tovak::GameObject* gameObject : GetActiveGameObjectLists().tagged)
    {
        if (gameObject->GetTag() != kMainCameraTag)
            continue;
        Tovak::Component* camera = gameObject->QueryComponentByClassID(kCameraClassID);
        // The type test must come before the cast, since GetEnabled belongs to Behaviour and not
        // to the component type held here.
        if (camera != nullptr && camera->IsDerivedFrom(Behaviour::GetClassIDStatic()) &&
            static_cast<Behaviour*>(camera)->GetEnabled())
            return camera;
    }
    return nullptr;
}

// Sends to the game objects that were active at the start. All receivers get the same data object,
// so a change made by one is visible to those after it. Objects activated by a handler during the
// send are not added.
void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData& data)
{
    std::vector<Object*> gameObjects;
    Object::FindAllDerivedObjectPointers(Tovak::GameObject::GetClassIDStatic(), &gameObjects, false);
    // Holding IDs instead of pointers lets handlers destroy objects freely. The set also fixes the
    // order of delivery: ascending instance ID.
    std::set<int> active;
    for (Object* object : gameObjects)
        if (static_cast<Tovak::GameObject*>(object)->IsActive())
            active.insert(object->GetInstanceID());
    for (int instanceID : active)
    {
        Tovak::GameObject* gameObject =
            ResolveAlive<Tovak::GameObject>(instanceID, Tovak::GameObject::GetClassIDStatic());
        // Checked again right before sending, because an earlier handler may have destroyed or
        // deactivated this receiver.
        if (gameObject != nullptr && gameObject->IsActive())
            gameObject->SendMessage(message, data);
    }
}

// The name shown in messages: the script's name followed by (Script), or the class name for
// built-in components and for script components that have no script.
std::string GetComponentTypeName(Tovak::Component& component)
{
    if (component.GetClassID() == kMonoBehaviourClassID)
    {
        ScriptingHost& host = GetScriptingHost();
        if (MonoScript* script = host.GetScript(component))
            return host.GetScriptName(script) + " (Script)";
    }
    return Object::ClassName(component);
}

// Gives the object's name with its type in brackets. A Camera on an object named Main reads Main
// (TovakEngine.Camera); a script shows its own class name without the prefix. Null is accepted and
// gives the text null.
std::string ObjectToDebugString(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    if (object->GetClassID() == kMonoBehaviourClassID)
        if (ScriptingClassPtr klass = ScriptClassOfComponent(*static_cast<Tovak::Component*>(object)))
            type = GetScriptingClassName(klass);
    // Reached with an empty type by built-in objects and also by a script component whose class
    // cannot be found.
    if (type.empty())
        type = kManagedNamespacePrefix + Object::ClassName(*object);
    return FormatString("%s (%s)", object->GetName(), type.c_str());
}

GameObjectUtilityHooks& GetEngineGameObjectUtilities()
{
    // Created on the first call and kept for the rest of the program; callers get a reference and
    // do not own it.
    static EngineGameObjectUtilities utilities;
    return utilities;
}
