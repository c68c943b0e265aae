/*
 * Frees engine objects that nothing reaches any more, by marking from a set of roots and then
 * deleting what stayed unmarked. GarbageCollectSharedAssets drives the steps: MarkFromRoots clears
 * old marks and follows native references, MarkFromManagedReferences lets the managed collector
 * show which wrappers scripts still hold, and Sweep deletes the rest. The state they share is the
 * mark byte in each object, so the steps cannot change places. The managed collection itself goes
 * through CollectManagedHeap, where another collector can be put in.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "PlatformDependent/iPhonePlayer/DeviceQueries.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectCasts.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Mono/MonoRuntime.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

#include <map>
#include <vector>

namespace
{
// The collector's marks in the object's mark byte.
constexpr uint8_t kVisited = 1 << 0;
// Set once an object's references have been followed, or at once where they need not be; Sweep
// spares unmarked game objects and assets from nothing, so this mark is what keeps them.
constexpr uint8_t kReachable = 1 << 1;
// The managed instance of a MonoBehaviour did not survive the collection, so Sweep has to rebuild
// it or delete the object.
constexpr uint8_t kManagedInstanceLost = 1 << 2;
// Feeds the counts of PrintOverview in the debug modes; on its own it keeps nothing alive.
constexpr uint8_t kReferencedFromManaged = 1 << 3;

constexpr int kHideFlagDontSave = 4;

void (*s_ManagedHeapCollector)() = nullptr;

bool Has(const Object& object, uint8_t mark)
{
    return (object.GetUnusedAssetMarks() & mark) != 0;
}

// Marks add up in the byte until MarkFromRoots resets it to zero at the start of the next run.
void Set(Object& object, uint8_t mark)
{
    object.SetUnusedAssetMarks(static_cast<uint8_t>(object.GetUnusedAssetMarks() | mark));
}

bool IsDontSave(const Object& object)
{
    return (object.GetHideFlags() & kHideFlagDontSave) != 0;
}

bool IsMonoBehaviour(const Object& object)
{
    return object.IsDerivedFrom(MonoBehaviour::GetClassIDStatic());
}

// Decided by the path of the file the object came from; without a persistent manager nothing
// counts as built in.
bool IsBuiltinResource(int instanceID)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr)
        return false;
    const std::string path = manager->GetPathNameOfInstanceID(instanceID);
    return path == "library/tovak default resources" || path == "library/tovak editor resources";
}

// The pointers go stale as soon as an object is destroyed, so code that deletes must carry
// instance IDs over instead.
std::vector<Object*> LiveObjects()
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(Object::GetClassIDStatic(), &objects, true);
    return objects;
}

// Marks what a traversed object's persistent references reach; an explicit stack keeps deep
// graphs off the call stack, and the visited mark traverses each object once.
class Marker : public GenerateIDFunctor
{
public:
    // The visited mark is set when an object is pushed, not when it is popped, so one that is
    // referenced twice before its turn still lands on the stack once.
    void MarkRoot(Object& object)
    {
        if (Has(object, kVisited))
            return;
        if (object.IgnoreInUnusedAssetScan())
        {
            // Such an object is kept, but nothing is kept alive through it from here.
            Set(object, kVisited | kReachable);
            return;
        }
        Set(object, kVisited);
        m_Stack.push_back(&object);
    }

    // The game object and its Transform are marked without being traversed, while the other
    // components are queued. Other scene objects need no path from here, since MarkFromRoots
    // passes each of them in as a root.
    void MarkSceneGameObject(Tovak::GameObject& gameObject)
    {
        Set(gameObject, kVisited | kReachable);
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Object* component = gameObject.GetComponentPtrAtIndex(i);
            if (component == nullptr)
                continue;
            if (component->GetClassID() == Transform::GetClassIDStatic())
                Set(*component, kVisited | kReachable);
            else
                MarkRoot(*component);
        }
    }

    // The transfer reports each reference of the popped object to GenerateInstanceID, which pushes
    // targets not yet visited. If A refers to B and C, and B refers back to A and to C, then A and
    // C are refused the second time and the loop ends.
    void Traverse()
    {
        while (!m_Stack.empty())
        {
            Object* object = m_Stack.back();
            m_Stack.pop_back();
            RemapTransfer transfer(*this, false, 0);
            object->TransferRemap(transfer);
            Set(*object, kReachable);
        }
    }

    // Handing back the same ID makes the transfer a pure walk over the references, with none of
    // them changed.
    int GenerateInstanceID(int instanceID, int) override
    {
        if (instanceID != 0)
            if (Object* object = FindObjectByInstanceId(instanceID))
                MarkRoot(*object);
        return instanceID;
    }

private:
    std::vector<Object*> m_Stack;
};

// Works in two passes: marks are cleared on all live objects before the first root is marked. In a
// single pass, a root could mark an object whose byte is then cleared when the loop gets to it.
void MarkFromRoots(Marker& marker, std::vector<Object*>& withWrapper)
{
    std::vector<Object*> roots;
    for (Object* object : LiveObjects())
    {
        object->SetUnusedAssetMarks(0);
        if (object->GetScriptingHandle() != 0)
            withWrapper.push_back(object);
        Tovak::GameObject* gameObject = CastToGameObject(object);
        // A persistent game object, such as a prefab, is a root only with DontSave; otherwise
        // something has to reach it.
        if (gameObject != nullptr && !gameObject->IsPersistent())
            roots.push_back(object);
        else if (IsDontSave(*object) || object->IsDerivedFrom(AssetBundle::GetClassIDStatic()))
            roots.push_back(object);
    }
    ManagerContext& context = GetManagerContext();
    for (GameManager* manager : context.m_Managers)
        if (manager != nullptr)
            roots.push_back(manager);

    // No references are followed until all roots are in, so scene game objects are already visited
    // when Traverse runs and a reference to one stops there.
    for (Object* root : roots)
    {
        Tovak::GameObject* gameObject = CastToGameObject(root);
        if (gameObject != nullptr && !gameObject->IsPersistent())
            marker.MarkSceneGameObject(*gameObject);
        else
            marker.MarkRoot(*root);
    }
    marker.Traverse();
}

// The collector decides, through weakened handles, which wrappers scripts still hold; those
// objects become roots when the managed steps run.
void MarkFromManagedReferences(Marker& marker, const std::vector<Object*>& withWrapper, bool runManagedSteps,
                               int debugUnloadMode)
{
    // A MonoBehaviour reached from the roots keeps its strong handle, because its managed instance
    // must survive even when no script refers to it.
    auto skipped = [](Object& object) { return IsMonoBehaviour(object) && Has(object, kReachable); };
    for (Object* object : withWrapper)
        if (!skipped(*object))
            object->WeakenScriptingWrapper();
    // The handles must be weak by now. A wrapper under a strong handle would outlive the
    // collection and look as if scripts still held it.
    CollectManagedHeap();

    ScriptingHost& host = GetScriptingHost();
    for (Object* object : withWrapper)
    {
        if (skipped(*object))
            continue;
        // Restoring the strong handle re-reads the wrapper from the handle; a dead wrapper leaves
        // the object without one, so no lookup returns it again.
        if (!object->StrengthenScriptingWrapper())
        {
            // Other classes can go on without a wrapper, but a MonoBehaviour without its managed
            // instance needs work in Sweep.
            if (IsMonoBehaviour(*object))
                Set(*object, kManagedInstanceLost);
            continue;
        }
        host.SetCachedPtr(object->GetScriptingWrapper(), object);
        // Handles are weakened and restored in either case; only with the managed steps does a
        // surviving wrapper also keep its object.
        if (!runManagedSteps)
            continue;
        if (debugUnloadMode > 1)
            ConsolePrintf("Mono references %s (%s)", object->GetName(), Object::ClassName(*object).c_str());
        // Tested before the second traversal, so the mark singles out objects that native
        // references had not reached.
        if (debugUnloadMode >= 1 && !Has(*object, kReachable))
            Set(*object, kReferencedFromManaged);
        marker.MarkRoot(*object);
    }
    // Follows what the objects held by scripts refer to; anything visited from the native roots is
    // not walked again.
    marker.Traverse();
}

void PrintUnloadCandidate(Object& object, int debugUnloadMode)
{
    if (debugUnloadMode > 1)
        ConsolePrintf("Unloading %s (%s)\n", object.GetName(), Object::ClassName(object).c_str());
}

std::vector<int> LiveGameObjectIDs()
{
    std::vector<int> ids;
    Object::FindAllDerivedObjects(Tovak::GameObject::GetClassIDStatic(), &ids, true);
    return ids;
}

// Deleting one object can take others with it, so the lists hold instance IDs and every object
// is looked up again before it is touched.
void Sweep(int debugUnloadMode)
{
    // Unreached game objects go first and take their components along, so the lists below are
    // built from what remains.
    for (int instanceID : LiveGameObjectIDs())
        if (Tovak::GameObject* gameObject = CastToGameObject(FindObjectByInstanceId(instanceID)))
            if (!Has(*gameObject, kReachable))
                DeleteGameObjectAndComponents(gameObject);

    std::vector<int> scripts;
    std::vector<int> lost;
    std::vector<int> unload;
    for (Object* object : LiveObjects())
    {
        if (IsMonoBehaviour(*object))
        {
            auto* behaviour = static_cast<MonoBehaviour*>(object);
            // A behaviour without a game object is a scriptable object, which is asked through
            // WillUnloadScriptableObject before it is deleted.
            if (behaviour->GetGameObject() == nullptr && !Has(*object, kReachable))
            {
                scripts.push_back(object->GetInstanceID());
                continue;
            }
            // Comes before the reachable test, because a behaviour can lose its instance and still
            // be reached afterwards through an object that scripts hold.
            if (Has(*object, kManagedInstanceLost))
            {
                lost.push_back(object->GetInstanceID());
                if (behaviour->GetGameObject() != nullptr)
                    behaviour->RebuildInstance();
                continue;
            }
        }
        if (Has(*object, kReachable))
            continue;
        if (CastToGameObject(object) != nullptr)
        {
            // The first loop has dealt with unreached game objects, so one found here means the
            // marks are inconsistent; it is logged and left alone.
            ErrorString("Marking game object for unloading BUG");
            continue;
        }
        unload.push_back(object->GetInstanceID());
    }

    for (int instanceID : scripts)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(FindObjectByInstanceId(instanceID));
        if (behaviour == nullptr)
            continue;
        PrintUnloadCandidate(*behaviour, debugUnloadMode);
        if (behaviour->WillUnloadScriptableObject())
            DeleteObject(FindObjectByInstanceId(instanceID));
    }

    for (int instanceID : lost)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(FindObjectByInstanceId(instanceID));
        if (behaviour == nullptr)
            continue;
        // A behaviour on a game object already got its new instance above, and only now has its
        // data reloaded into it.
        if (behaviour->GetGameObject() == nullptr)
            DeleteObject(behaviour);
        else if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->ReloadFromDisk(*behaviour);
    }

    for (int instanceID : unload)
    {
        Object* object = FindObjectByInstanceId(instanceID);
        // Tested afresh, since an earlier deletion may have taken this object with it.
        if (object == nullptr || Has(*object, kReachable) || IsDontSave(*object))
            continue;
        PrintUnloadCandidate(*object, debugUnloadMode);
        DeleteObject(object);
    }
}

// Runs after the sweep and so counts what is left. Built-in resources appear in their own total
// only, while a persistent object with DontSave raises both the asset and the DontSave count.
void PrintOverview()
{
    std::map<int, int> perClass;
    int builtin = 0;
    int dontSave = 0;
    int assets = 0;
    int managedOnly = 0;
    int nativeOnly = 0;
    int both = 0;
    int sceneObjects = 0;
    for (Object* object : LiveObjects())
    {
        if (IsBuiltinResource(object->GetInstanceID()))
        {
            ++builtin;
            continue;
        }
        ++perClass[object->GetClassID()];
        if (IsDontSave(*object))
            ++dontSave;
        if (object->IsPersistent())
        {
            ++assets;
            const bool fromManaged = Has(*object, kReferencedFromManaged);
            const bool wrapperLeft = object->GetScriptingWrapper() != nullptr;
            if (fromManaged && !wrapperLeft)
                ++managedOnly;
            else if (!wrapperLeft)
                ++nativeOnly;
            else
                ++both;
        }
        else
        {
            ++sceneObjects;
        }
    }
    ConsolePrintf("\n\nDumping class types:\n");
    for (const auto& [classID, count] : perClass)
        if (count > 0)
            ConsolePrintf("\tClass: %s Count: %d\n", Object::ClassIDToString(classID).c_str(), count);
    ConsolePrintf("\n\n --- Resources.UnloadUnusedAssets overview\n");
    ConsolePrintf("Assets: %d (In memory because a script or component references it)\n", assets);
    ConsolePrintf("\tReferenced by Managed: %d C++: %d Both: %d\n", managedOnly, nativeOnly, both);
    ConsolePrintf("Scene Objects: %d (Does it increase? User probably called DontDestroyOnLoad) \n", sceneObjects);
    ConsolePrintf("Builtin resources: %d (Referenced by scene objects, they are never unloaded by design. Maximum "
                  "2-3 mb)\n",
                  builtin);
    ConsolePrintf("Objects with HideFlags.DontSave: %d\n", dontSave);
}

} // namespace

void CollectManagedHeap()
{
    if (s_ManagedHeapCollector != nullptr)
        s_ManagedHeapCollector();
    else
        CollectScriptingHeap();
}

void SetManagedHeapCollector(void (*collector)())
{
    s_ManagedHeapCollector = collector;
}

void GarbageCollectSharedAssets(bool runManagedSteps)
{
    const double start = GetMonotonicTimeSeconds();
    const int liveBefore = static_cast<int>(LiveObjects().size());
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Mode 0 prints just the closing line, 1 adds the overview, and 2 or more also names the
    // objects that scripts reference and those being unloaded.
    const int debugUnloadMode = settings != nullptr ? settings->GetDebugUnloadMode() : 0;

    // Done before marking, as layouts cached in managed code could hold wrappers and so keep their
    // objects loaded.
    if (runManagedSteps)
        if (CommonScriptingClasses* common = GetCommonScriptingClassesPtr())
            if (common->clearCachedLayouts != nullptr)
                CallStaticScriptingMethod(common->clearCachedLayouts, nullptr);

    Marker marker;
    std::vector<Object*> withWrapper;
    // Has to run first: the managed pass reads the reachable marks to decide which handles stay
    // strong.
    MarkFromRoots(marker, withWrapper);
    MarkFromManagedReferences(marker, withWrapper, runManagedSteps, debugUnloadMode);

    // The persistent manager's lock before the creation lock, as loading takes them: destroying
    // persistent objects and closing streams take it again inside.
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager != nullptr)
        manager->Lock();
    LockObjectCreation();
    Sweep(debugUnloadMode);
    if (debugUnloadMode > 0)
        PrintOverview();
    if (manager != nullptr)
        manager->UnloadUnusedStreams();
    UnlockObjectCreation();
    if (manager != nullptr)
        manager->Unlock();

    const int liveAfter = static_cast<int>(LiveObjects().size());
    // A net figure over all live objects, components included. With 500 before and 480 after it is
    // 20; if rebuilding left more objects than before, it is 0 rather than negative.
    const int unloaded = liveBefore > liveAfter ? liveBefore - liveAfter : 0;
    ConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d. Operation took %f "
                  "ms.\n",
                  unloaded, liveAfter, (GetMonotonicTimeSeconds() - start) * 1000.0);
}
