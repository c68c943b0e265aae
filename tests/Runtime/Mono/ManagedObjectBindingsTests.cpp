// The Object, Component and GameObject internal calls through the managed classes of the engine
// assembly, each case in a fresh process with a player-like scripting world.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "TestSupport/FakePersistentStore.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"

using ManagedObjectTest::ObjectsOf;
using ManagedObjectTest::Outcome;
using ManagedObjectTest::World;

namespace
{
// A game object that belongs to a prefab asset; it keeps GameObject's class ID.
class TestPrefabGameObject : public GameObject
{
public:
    // Takes the label and mode that ProduceRegistered hands to ProduceObject and forwards them
    // unchanged.
    TestPrefabGameObject(MemoryLabel label, ObjectCreationMode mode) : GameObject(label, mode) {}
    // Answers true whatever the object's state, which is what makes set_active(true) and
    // SetActiveRecursively(false) on it log the prefab message in ActivationLayersAndStaticFlags
    // while it stays inactive.
    bool IsPrefabAsset() const override { return true; }
};

// Records, into one shared log, the order in which components are deactivated.
class OrderedComponent : public TestComponent
{
public:
    OrderedComponent(MemoryLabel label, ObjectCreationMode mode) : TestComponent(label, mode) {}
    // Runs the base deactivation first, so an entry in the log means that this component has
    // finished, not that it has started. Keep that order: the test reads the log as the order of
    // completion.
    void Deactivate(int mode) override
    {
        TestComponent::Deactivate(mode);
        // Components without a log deactivate silently, so the pointer has to be set before the
        // step whose order is to be recorded.
        if (log != nullptr)
            log->push_back(name);
    }
    // The label written to the log. It is set after creation, because the constructor takes only
    // the label and mode of the base class.
    std::string name;
    // Borrowed from the test, which owns the vector and shares it between several components; it
    // has to stay alive as long as a component may still be deactivated.
    std::vector<std::string>* log = nullptr;
};

// Creates an object of exactly type T. The test subclasses above declare no class ID of their own,
// so creation by class ID could not pick them; naming the C++ type does. ResetDefaults is not
// called here, so a caller that needs it, such as the prefab case, does it itself.
template <class T>
T* ProduceRegistered()
{
    T* object = static_cast<T*>(ProduceObject<T>(kMemBaseObject, kCreateObjectDefault));
    // Managed handles carry an instance ID, so the object needs one before a test wraps it or adds
    // it to a game object.
    Object::AllocateInstanceID(*object);
    return object;
}

// Full method description: namespace, class, method after the colon, then the parameter types
// without spaces. The method is static, so calls pass null as the receiver and both operands as
// arguments.
const char* const kCompare = "TovakEngine.Object:CompareBaseObjects(TovakEngine.Object,TovakEngine.Object)";

// Equality follows the native object rather than the managed reference. Null, a handle whose
// object was destroyed and a handle never bound to an object are equal to one another, while two
// handles of live objects are equal when they carry the same instance ID. That is why aHandle
// equals aAgain, though they are different managed objects, and a destroyed handle even equals a
// foreign string, which counts like null.
TEST(ManagedObjectBindings, NullAndEqualityRuleOfHandles)
{
    // The ID of the doomed object is read before it is destroyed, as its native pointer must not
    // be used afterwards; the hash check at the end then shows that a handle keeps its ID as hash
    // code after destruction. The list of loads is compared before the bool conversion runs, so
    // the single load of 1001 is known to come from the comparison itself.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* a = world.MakeGameObject("A");
        GameObject* b = world.MakeGameObject("B");
        GameObject* doomed = world.MakeGameObject("Doomed");
        MonoObject* aHandle = world.Wrap(a);
        MonoObject* bHandle = world.Wrap(b);
        MonoObject* doomedHandle = world.Wrap(doomed);
        const int doomedID = doomed->GetInstanceID();
        // A second handle of A that knows only the instance ID.
        MonoObject* aAgain = mono_object_new(world.Domain(), world.EngineClass("GameObject"));
        SetScriptingWrapperFields(aAgain, a->GetInstanceID(), nullptr);
        MonoObject* unbound = mono_object_new(world.Domain(), world.EngineClass("GameObject"));
        DestroyObjectImmediate(doomed);

        struct Case
        {
            // Either side may be null, which reaches the managed method as a null reference. The
            // table holds null against the destroyed handle in both orders, because the rule has
            // to be symmetric.
            MonoObject* left;
            MonoObject* right;
            bool equal;
        };
        const Case cases[] = {
            {nullptr, nullptr, true},       {doomedHandle, nullptr, true}, {nullptr, doomedHandle, true},
            {doomedHandle, unbound, true},  {aHandle, aAgain, true},       {aHandle, bHandle, false},
            {aHandle, nullptr, false},      {aHandle, doomedHandle, false},
        };
        for (const Case& c : cases)
        {
            Outcome compared = world.Call(kCompare, nullptr, {c.left, c.right});
            // A call that raised leaves no boolean to unbox, so the test stops here before Bool()
            // reads the result.
            ASSERT_FALSE(compared.Raised()) << compared.raised;
            EXPECT_EQ(compared.Bool(), c.equal);
        }

        const char* const equal = "TovakEngine.Object:op_Equality(TovakEngine.Object,TovakEngine.Object)";
        const char* const unequal = "TovakEngine.Object:op_Inequality(TovakEngine.Object,TovakEngine.Object)";
        EXPECT_TRUE(world.Call(equal, nullptr, {doomedHandle, nullptr}).Bool());
        EXPECT_FALSE(world.Call(unequal, nullptr, {doomedHandle, nullptr}).Bool());
        EXPECT_TRUE(world.Call(unequal, nullptr, {aHandle, bHandle}).Bool());

        // Implicit bool, Equals with a foreign object and the hash of a destroyed handle.
        const char* const toBool = "TovakEngine.Object:op_Implicit(TovakEngine.Object)";
        EXPECT_FALSE(world.Call(toBool, nullptr, {doomedHandle}).Bool());
        EXPECT_TRUE(world.Call(toBool, nullptr, {aHandle}).Bool());
        const char* const equals = "TovakEngine.Object:Equals(object)";
        EXPECT_TRUE(world.Call(equals, doomedHandle, {world.String("text")}).Bool());
        EXPECT_FALSE(world.Call(equals, aHandle, {world.String("text")}).Bool());
        EXPECT_TRUE(world.Call(equals, aHandle, {aAgain}).Bool());
        // A handle of a persistent asset that is not loaded counts as alive and loads it.
        FakePersistentStore store;
        constexpr int kAssetID = 1001;
        store.loadable[kAssetID] = [](int instanceID) {
            // Creates the asset under the requested ID. The handle knows nothing but 1001, so an
            // object with a different ID would never be found through it.
            Object* asset = CreateObjectOfClass(TestNamedAsset::GetClassIDStatic(), instanceID, kMemBaseObject,
                                                kCreateObjectDefault);
            // Marks the loaded object as persistent, to match the stored asset that the handle
            // stands for.
            asset->SetPersistent(true);
            return asset;
        };
        MonoObject* unloaded = mono_object_new(world.Domain(), world.EngineClass("Object"));
        SetScriptingWrapperFields(unloaded, kAssetID, nullptr);
        EXPECT_FALSE(world.Call(kCompare, nullptr, {unloaded, nullptr}).Bool());
        EXPECT_EQ(store.loads, std::vector<int>{kAssetID});
        EXPECT_TRUE(world.Call(toBool, nullptr, {unloaded}).Bool());
        EXPECT_NE(FindObjectByInstanceId(kAssetID), nullptr);

        EXPECT_EQ(world.Call("TovakEngine.Object:GetHashCode()", doomedHandle).Int(), doomedID);
        EXPECT_EQ(world.Call("TovakEngine.Object:GetInstanceID()", aAgain).Int(), a->GetInstanceID());
    });
}

// Destroy works in two steps. At the call, the behaviours on the object itself and on its direct
// children are disabled, while the grandchild's behaviour stays enabled and in its lists. The
// three native objects stay alive until the delayed calls run, and then the whole hierarchy goes,
// so code that runs between the two steps still sees valid handles.
TEST(ManagedObjectBindings, DestroyWithoutDelayStopsTwoLevelsAtOnceAndDestroysInTheDelayedPass)
{
    // Handles are collected before anything is destroyed, because afterwards the native pointers
    // dangle and only handles can be asked whether their object is alive. The log has to stay
    // empty through the second half too: destroying null or an already dead object is accepted
    // without an exception or a message.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* parent = world.MakeGameObject("Parent");
        GameObject* child = world.MakeGameObject("Child", parent);
        GameObject* grandchild = world.MakeGameObject("Grandchild", child);
        std::vector<TestBehaviour*> behaviours;
        for (GameObject* gameObject : {parent, child, grandchild})
        {
            TestBehaviour* behaviour = world.Attach<TestBehaviour>(*gameObject);
            // Enabled by hand first, so that a false from GetEnabled later on can only be the
            // result of Destroy.
            behaviour->SetEnabled(true);
            // The index is the depth in the hierarchy: 0 for the parent, 1 for the child, 2 for
            // the grandchild. The checks below rely on it.
            behaviours.push_back(behaviour);
        }
        ASSERT_TRUE(behaviours[2]->InLists());
        MonoObject* handle = world.Wrap(parent);
        const std::vector<MonoObject*> handles = {handle, world.Wrap(child), world.Wrap(grandchild)};

        LogCapture log;
        Outcome destroyed = world.Call("TovakEngine.Object:Destroy(TovakEngine.Object)", nullptr, {handle});
        ASSERT_FALSE(destroyed.Raised()) << destroyed.raised;
        EXPECT_FALSE(behaviours[0]->GetEnabled());
        EXPECT_FALSE(behaviours[1]->GetEnabled());
        EXPECT_TRUE(behaviours[2]->GetEnabled());
        EXPECT_TRUE(behaviours[2]->InLists());
        for (MonoObject* h : handles)
            EXPECT_NE(ScriptingObjectToObject(h), nullptr);

        world.RunDelayedCalls();
        for (MonoObject* h : handles)
            EXPECT_FALSE(world.Call("TovakEngine.Object:op_Implicit(TovakEngine.Object)", nullptr, {h}).Bool());
        EXPECT_EQ(log.Count(), 0u);

        // Null and dead objects are ignored by all three.
        float delay = 1.0f;
        EXPECT_FALSE(world.Call("TovakEngine.Object:Destroy(TovakEngine.Object,single)", nullptr, {nullptr, &delay})
                         .Raised());
        EXPECT_FALSE(world.Call("TovakEngine.Object:Destroy(TovakEngine.Object)", nullptr, {handle}).Raised());
        EXPECT_FALSE(world.Call("TovakEngine.Object:DestroyImmediate(TovakEngine.Object)", nullptr, {handle}).Raised());
        EXPECT_FALSE(world.Call("TovakEngine.Object:DontDestroyOnLoad(TovakEngine.Object)", nullptr, {handle}).Raised());
        EXPECT_EQ(log.Count(), 0u);
    });
}

// With a delay, nothing is stopped early: the behaviour stays enabled, and one pass of the delayed
// calls leaves the object alive because its five seconds are not over. DestroyImmediate needs no
// pass, and for a scene object it has the same effect with its flag off or on.
TEST(ManagedObjectBindings, DestroyWithDelayKeepsTheObjectUntilItsTimeAndImmediateIgnoresItsFlag)
{
    // Value arguments such as the float delay and the boolean flag are passed by address, while
    // managed objects are passed as the pointer itself. The variables therefore have to live until
    // the call returns.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* later = world.MakeGameObject("Later");
        TestBehaviour* behaviour = world.Attach<TestBehaviour>(*later);
        behaviour->SetEnabled(true);
        MonoObject* handle = world.Wrap(later);
        float delay = 5.0f;
        world.Call("TovakEngine.Object:DestroyObject(TovakEngine.Object,single)", nullptr, {handle, &delay});
        EXPECT_TRUE(behaviour->GetEnabled());
        world.RunDelayedCalls();
        EXPECT_NE(ScriptingObjectToObject(handle), nullptr);

        for (MonoBoolean allow : {MonoBoolean(0), MonoBoolean(1)})
        {
            // Each round needs an object of its own, since the call destroys it whichever flag is
            // passed.
            GameObject* gameObject = world.MakeGameObject("Now");
            // The handle is taken before the call; after it, the native pointer is dangling and
            // only the handle can still be queried.
            MonoObject* now = world.Wrap(gameObject);
            world.Call("TovakEngine.Object:DestroyImmediate(TovakEngine.Object,bool)", nullptr, {now, &allow});
            // The cast makes a failure print 0 or 1; MonoBoolean is a byte type and would be
            // streamed as a character.
            EXPECT_EQ(ScriptingObjectToObject(now), nullptr) << int(allow);
        }
    });
}

// Outside play mode, Destroy and the delayed DestroyObject each log one error and schedule
// nothing. The error carries the instance ID of the object concerned, which links the message to
// it. DestroyImmediate still works in that state and makes the handle dead at once.
TEST(ManagedObjectBindings, DestroyOutsidePlayModeOnlyLogsTheError)
{
    // The delayed calls run once while the world is not playing and once after play is switched
    // back on. Without the second pass, a destruction that had been queued and merely held back
    // would go unnoticed. The playing flag is global, so each switch to false is paired with a
    // switch back to true.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* kept = world.MakeGameObject("Kept");
        TestBehaviour* behaviour = world.Attach<TestBehaviour>(*kept);
        behaviour->SetEnabled(true);
        MonoObject* handle = world.Wrap(kept);

        SetIsWorldPlaying(false);
        LogCapture log;
        float later = 2.0f;
        world.Call("TovakEngine.Object:Destroy(TovakEngine.Object)", nullptr, {handle});
        world.Call("TovakEngine.Object:DestroyObject(TovakEngine.Object,single)", nullptr,
                   {world.Wrap(behaviour), &later});
        world.RunDelayedCalls();
        SetIsWorldPlaying(true);
        world.RunDelayedCalls();

        EXPECT_EQ(ScriptingObjectToObject(handle), kept);
        EXPECT_TRUE(behaviour->GetEnabled());
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].message,
                  "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you "
                  "really want to destroy something in edit mode. Since this will destroy objects permanently.");
        EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
        EXPECT_EQ(log.Entries()[0].objectInstanceID, kept->GetInstanceID());
        // Immediate destruction is what edit mode allows.
        SetIsWorldPlaying(false);
        world.Call("TovakEngine.Object:DestroyImmediate(TovakEngine.Object)", nullptr, {handle});
        SetIsWorldPlaying(true);
        EXPECT_EQ(ScriptingObjectToObject(handle), nullptr);
    });
}

// The searches differ in what they leave out. The scene search skips inactive objects, persistent
// ones and those hidden by flag 4; including assets adds the inactive and persistent ones; the
// search for everything adds the hidden one as well. With five objects that gives 2, 4 and 5
// results. FindObjectOfType returns the first entry of the scene order, which here is the object
// created last.
TEST(ManagedObjectBindings, FindObjectsOfTypeInItsThreeModes)
{
    // The lists are compared in full, so a game object left over from another test would break
    // them; the fresh process prevents that. The expected vectors stand in parentheses because the
    // preprocessor would otherwise split the macro arguments at the commas between the braces. A
    // type outside the engine's classes gives a null result and a logged error, whereas a null
    // type raises.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* active = world.MakeGameObject("Active");
        TestComponent* activeComponent = world.Attach<TestComponent>(*active);
        GameObject* inactive = world.MakeGameObject("Inactive");
        TestComponent* inactiveComponent = world.Attach<TestComponent>(*inactive);
        inactive->Deactivate(kNormalDeactivate);
        GameObject* hidden = world.MakeGameObject("Hidden");
        hidden->SetHideFlags(4);
        GameObject* asset = world.MakeGameObject("Asset");
        asset->Deactivate(kNormalDeactivate);
        asset->SetPersistent(true);
        GameObject* second = world.MakeGameObject("Second");

        MonoReflectionType* gameObjectType = world.EngineType("GameObject");
        MonoReflectionType* componentType = world.EngineType("Component");
        auto find = [&](const char* member, MonoReflectionType* type) {
            // Builds the description from the member name, so "FindObjectsOfType" becomes
            // "TovakEngine.Object:FindObjectsOfType(System.Type)". Starting from a std::string is
            // needed, as two character pointers cannot be added.
            Outcome found = world.Call(std::string("TovakEngine.Object:") + member + "(System.Type)", nullptr, {type});
            // An ASSERT macro would not compile here, because it returns without a value and this
            // lambda returns an Outcome. The null type is tested without this helper, since that
            // call is expected to raise.
            EXPECT_FALSE(found.Raised()) << member << " " << found.raised;
            return found;
        };

        Outcome scene = find("FindObjectsOfType", gameObjectType);
        EXPECT_EQ(mono_object_get_class(scene.result), mono_array_class_get(world.EngineClass("GameObject"), 1));
        // Run-time instance IDs count downwards, so ascending order puts the newest first.
        EXPECT_EQ(ObjectsOf(scene.Array()), (std::vector<Object*>{second, active}));
        EXPECT_EQ(ObjectsOf(find("FindSceneObjectsOfType", gameObjectType).Array()),
                  (std::vector<Object*>{second, active}));
        EXPECT_EQ(ObjectsOf(find("FindObjectsOfTypeIncludingAssets", gameObjectType).Array()),
                  (std::vector<Object*>{second, asset, inactive, active}));
        EXPECT_EQ(ObjectsOf(FindAllObjectsOfType(gameObjectType, kFindEverything)),
                  (std::vector<Object*>{second, asset, hidden, inactive, active}));
        EXPECT_EQ(ObjectsOf(find("FindObjectsOfTypeAll", gameObjectType).Array()),
                  (std::vector<Object*>{second, asset, hidden, inactive, active}));

        // Components of inactive game objects stay out of the scene search only.
        std::vector<Object*> components = ObjectsOf(find("FindObjectsOfType", componentType).Array());
        EXPECT_EQ(std::count(components.begin(), components.end(), activeComponent), 1);
        EXPECT_EQ(std::count(components.begin(), components.end(), inactiveComponent), 0);
        components = ObjectsOf(find("FindObjectsOfTypeIncludingAssets", componentType).Array());
        EXPECT_EQ(std::count(components.begin(), components.end(), inactiveComponent), 1);
        EXPECT_TRUE(std::is_sorted(components.begin(), components.end(), [](Object* l, Object* r) {
            // Compares instance IDs, because the search promises order by ID and not by address.
            // The component list also holds the transforms, so checking that it is sorted is
            // simpler than spelling it out.
            return l->GetInstanceID() < r->GetInstanceID();
        }));

        LogCapture log;
        MonoClass* stringClass = mono_get_string_class();
        Outcome notEngine = find("FindObjectsOfType", world.TypeOf(stringClass));
        EXPECT_EQ(notEngine.result, nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message,
                  "FindAllObjectsOfType: The type has to be derived from TovakEngine.Object. Type is String.");
        EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
        Outcome none = world.Call("TovakEngine.Object:FindObjectsOfType(System.Type)", nullptr, {nullptr});
        EXPECT_EQ(none.raised, "System.NullReferenceException");
        EXPECT_EQ(none.message, "(null)");
        Outcome first = world.Call("TovakEngine.Object:FindObjectOfType(System.Type)", nullptr, {gameObjectType});
        EXPECT_EQ(ScriptingObjectToObject(first.result), second);
    });
}

// A component has no name of its own: its text and get_name use the name of its game object, so
// renaming the object shows through the transform handle. A null name is stored as an empty
// string. Of the flags 0x13, which is 16 + 3, the value 3 reads back, so the bit worth 16 is
// dropped.
TEST(ManagedObjectBindings, NamesHideFlagsAndText)
{
    // ToString is the exception among the calls on a dead handle: it returns the text "null",
    // while the name and the hide flags raise. The two messages are compared with each other
    // rather than with a literal, so the test demands one common wording without fixing what it
    // is.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* main = world.MakeGameObject("Main");
        MonoObject* handle = world.Wrap(main);
        MonoObject* transform = world.Wrap(GetTransformOf(*main));
        EXPECT_EQ(world.Call("TovakEngine.Object:ToString()", handle).String(), "Main (TovakEngine.GameObject)");
        EXPECT_EQ(world.Call("TovakEngine.Object:ToString()", transform).String(), "Main (TovakEngine.Transform)");

        world.Call("TovakEngine.Object:set_name(string)", handle, {world.String("Renamed")});
        EXPECT_STREQ(main->GetName(), "Renamed");
        EXPECT_EQ(world.Call("TovakEngine.Object:get_name()", transform).String(), "Renamed");
        world.Call("TovakEngine.Object:set_name(string)", handle, {nullptr});
        EXPECT_STREQ(main->GetName(), "");

        int flags = 0x13;
        world.Call("TovakEngine.Object:set_hideFlags(TovakEngine.HideFlags)", handle, {&flags});
        EXPECT_EQ(world.Call("TovakEngine.Object:get_hideFlags()", handle).Int(), 3);

        DestroyObjectImmediate(main);
        EXPECT_EQ(world.Call("TovakEngine.Object:ToString()", handle).String(), "null");
        Outcome name = world.Call("TovakEngine.Object:get_name()", handle);
        EXPECT_EQ(name.raised, "System.NullReferenceException");
        EXPECT_EQ(name.message, world.Call("TovakEngine.Object:get_hideFlags()", handle).message);
    });
}

// The two kinds of bad argument are kept apart: a null reference raises ArgumentException, while a
// handle whose object was destroyed raises NullReferenceException. This holds with and without a
// position. A good call returns a new object named after its source, so "Enemy" gives
// "Enemy(Clone)".
TEST(ManagedObjectBindings, InstantiateChecksItsArgumentAndPlacesTheClone)
{
    // The native vector and quaternion are passed by address and read as the managed structs, so
    // their field layouts have to match. The source is destroyed last because the earlier calls
    // still need it, and its handle then serves as the dead argument.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* source = world.MakeGameObject("Enemy");
        MonoObject* handle = world.Wrap(source);
        Vector3f position(1.0f, 2.0f, 3.0f);
        Quaternionf rotation = AxisAngleToQuaternion(Vector3f::yAxis, 0.5f);
        const char* const placed =
            "TovakEngine.Object:Instantiate(TovakEngine.Object,TovakEngine.Vector3,TovakEngine.Quaternion)";

        Outcome clone = world.Call(placed, nullptr, {handle, &position, &rotation});
        ASSERT_FALSE(clone.Raised()) << clone.raised;
        auto* copy = ScriptingObjectToObject<GameObject>(clone.result);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, source);
        EXPECT_STREQ(copy->GetName(), "Enemy(Clone)");
        const Vector3f placedAt = GetTransformOf(*copy)->GetPosition();
        EXPECT_FLOAT_EQ(placedAt.x, 1.0f);
        EXPECT_FLOAT_EQ(placedAt.y, 2.0f);
        EXPECT_FLOAT_EQ(placedAt.z, 3.0f);

        Outcome plain = world.Call("TovakEngine.Object:Instantiate(TovakEngine.Object)", nullptr, {handle});
        ASSERT_NE(ScriptingObjectToObject<GameObject>(plain.result), nullptr);
        EXPECT_STREQ(ScriptingObjectToObject(plain.result)->GetName(), "Enemy(Clone)");

        Outcome missing = world.Call(placed, nullptr, {nullptr, &position, &rotation});
        EXPECT_EQ(missing.raised, "System.ArgumentException");
        EXPECT_EQ(world.Call("TovakEngine.Object:Instantiate(TovakEngine.Object)", nullptr, {nullptr}).raised,
                  "System.ArgumentException");
        DestroyObjectImmediate(source);
        EXPECT_EQ(world.Call(placed, nullptr, {handle, &position, &rotation}).raised, "System.NullReferenceException");
        EXPECT_EQ(world.Call("TovakEngine.Object:Instantiate(TovakEngine.Object)", nullptr, {handle}).raised,
                  "System.NullReferenceException");
    });
}

// Being unattached and being dead are different states. A live component without a game object
// answers null for get_gameObject and false for get_active, but raises the engine's own exception
// for its transform and tag, which it cannot supply. Once it is destroyed, even the two forgiving
// calls raise NullReferenceException.
TEST(ManagedObjectBindings, ComponentWithoutGameObjectAndDeadComponents)
{
    // The component is created on its own and never attached, so no game object owns it and the
    // test destroys it by itself. The last check passes a tag that is not defined on purpose: had
    // the tag been looked up first, the exception would be the tag error, as it is for
    // GameObject.CompareTag in TagsAndTheirErrors.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        TestComponent* loose = NewTestObject<TestComponent>();
        MonoObject* handle = world.Wrap(loose);
        Outcome gameObject = world.Call("TovakEngine.Component:get_gameObject()", handle);
        EXPECT_FALSE(gameObject.Raised());
        EXPECT_EQ(gameObject.result, nullptr);
        Outcome transform = world.Call("TovakEngine.Component:get_transform()", handle);
        EXPECT_EQ(transform.raised, "TovakEngine.TovakException");
        EXPECT_EQ(transform.message, "The component is not attached to any game object!");
        EXPECT_EQ(world.Call("TovakEngine.Component:get_tag()", handle).message,
                  "The component is not attached to any game object!");
        Outcome active = world.Call("TovakEngine.Component:get_active()", handle);
        EXPECT_FALSE(active.Raised());
        EXPECT_FALSE(active.Bool());

        DestroySingleObject(loose);
        Outcome dead = world.Call("TovakEngine.Component:get_active()", handle);
        EXPECT_EQ(dead.raised, "System.NullReferenceException");
        EXPECT_EQ(dead.message, world.Call("TovakEngine.Component:get_gameObject()", handle).message);
        // The receiver comes first on Component, even before an undefined tag.
        EXPECT_EQ(world.Call("TovakEngine.Component:CompareTag(string)", handle, {world.String("Nope")}).raised,
                  "System.NullReferenceException");
    });
}

// The derived component is attached before the plain one, so the order tells the kinds of matching
// apart: an exact match skips it and finds the plain one, while a match that accepts subclasses
// returns it first. GetComponent("TestComponent") also returns the derived one, so lookup by name
// accepts subclasses too.
TEST(ManagedObjectBindings, ShortcutsAndComponentQueries)
{
    // The counts include transforms. The parent has 3 components and the active child 2, which
    // makes 5; the sleeping child adds 2 more for 7 when inactive objects are included, and comes
    // last as the last child. Later the parent is made inactive and the child is activated
    // explicitly, so that the search has an active object below an inactive one. GetComponent on
    // the parent itself still works then.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* parent = world.MakeGameObject("Parent");
        TestDerivedComponent* derived = world.Attach<TestDerivedComponent>(*parent);
        TestComponent* plain = world.Attach<TestComponent>(*parent);
        GameObject* child = world.MakeGameObject("Child", parent);
        TestOtherComponent* childOther = world.Attach<TestOtherComponent>(*child);
        GameObject* sleeping = world.MakeGameObject("Sleeping", parent);
        TestOtherComponent* sleepingOther = world.Attach<TestOtherComponent>(*sleeping);
        sleeping->Deactivate(kNormalDeactivate);
        MonoObject* handle = world.Wrap(parent);
        Transform* transform = GetTransformOf(*parent);

        // Exact and derived matching of the shortcut table.
        EXPECT_EQ(QueryShortcutComponent(*parent, TestComponent::GetClassIDStatic(), true), plain);
        EXPECT_EQ(QueryShortcutComponent(*parent, TestComponent::GetClassIDStatic(), false), derived);
        EXPECT_EQ(ScriptingObjectToObject(world.Call("TovakEngine.GameObject:get_transform()", handle).result),
                  transform);
        EXPECT_EQ(ScriptingObjectToObject(world.Call("TovakEngine.Component:get_transform()", world.Wrap(plain)).result),
                  transform);
        EXPECT_EQ(ScriptingObjectToObject(world.Call("TovakEngine.Component:get_gameObject()", world.Wrap(plain)).result),
                  parent);
        // Shortcuts of classes the game object lacks are null, not an error.
        for (const char* shortcut :
             {"get_rigidbody()", "get_camera()", "get_guiElement()", "get_collider()", "get_light()", "get_animation()",
              "get_constantForce()", "get_renderer()", "get_audio()", "get_guiText()", "get_networkView()",
              "get_guiTexture()", "get_hingeJoint()", "get_particleEmitter()"})
        {
            // For the first entry this gives "TovakEngine.GameObject:get_rigidbody()". The next
            // line asks for the same shortcut through a component of that object, as both classes
            // declare it.
            Outcome onGameObject = world.Call(std::string("TovakEngine.GameObject:") + shortcut, handle);
            Outcome onComponent = world.Call(std::string("TovakEngine.Component:") + shortcut, world.Wrap(plain));
            // Checked before the results, because a null result alone would not tell a missing
            // component from a call that failed.
            EXPECT_FALSE(onGameObject.Raised() || onComponent.Raised()) << shortcut;
            EXPECT_EQ(onGameObject.result, nullptr) << shortcut;
            EXPECT_EQ(onComponent.result, nullptr) << shortcut;
        }
        Outcome particles = world.Call("TovakEngine.Component:get_particleSystem()", world.Wrap(plain));
        EXPECT_FALSE(particles.Raised());
        EXPECT_EQ(particles.result, nullptr);

        MonoReflectionType* componentType = world.EngineType("Component");
        MonoReflectionType* transformType = world.EngineType("Transform");
        EXPECT_EQ(ScriptingObjectToObject(
                      world.Call("TovakEngine.GameObject:GetComponent(System.Type)", handle, {componentType}).result),
                  transform);
        EXPECT_EQ(ObjectsOf(world.Call("TovakEngine.GameObject:GetComponents(System.Type)", handle, {componentType})
                                .Array()),
                  (std::vector<Object*>{transform, derived, plain}));
        Outcome typed = world.Call("TovakEngine.Component:GetComponents(System.Type)", world.Wrap(plain), {componentType});
        EXPECT_EQ(ObjectsOf(typed.Array()).size(), 3u);

        bool includeInactive = false;
        std::vector<Object*> all = ObjectsOf(world.Call("TovakEngine.GameObject:GetComponentsInChildren(System.Type,bool)",
                                                        handle, {componentType, &includeInactive})
                                                 .Array());
        EXPECT_EQ(all.size(), 5u);
        EXPECT_EQ(std::count(all.begin(), all.end(), childOther), 1);
        EXPECT_EQ(std::count(all.begin(), all.end(), sleepingOther), 0);
        includeInactive = true;
        all = ObjectsOf(world.Call("TovakEngine.GameObject:GetComponentsInChildren(System.Type,bool)", handle,
                                   {componentType, &includeInactive})
                            .Array());
        EXPECT_EQ(all.size(), 7u);
        EXPECT_EQ(all.back(), sleepingOther);

        // An inactive parent's own components are skipped, its children searched.
        parent->Deactivate(kNormalDeactivate);
        child->Activate();
        EXPECT_EQ(ScriptingObjectToObject(world.Call("TovakEngine.GameObject:GetComponentInChildren(System.Type)",
                                                     handle, {transformType})
                                              .result),
                  GetTransformOf(*child));
        EXPECT_EQ(ScriptingObjectToObject(
                      world.Call("TovakEngine.GameObject:GetComponent(System.Type)", handle, {transformType}).result),
                  transform);

        EXPECT_EQ(ScriptingObjectToObject(
                      world.Call("TovakEngine.GameObject:GetComponent(string)", handle, {world.String("TestComponent")})
                          .result),
                  derived);
        EXPECT_EQ(world.Call("TovakEngine.GameObject:GetComponent(string)", handle, {world.String("NoSuchClass")})
                      .result,
                  nullptr);
        Outcome noType = world.Call("TovakEngine.GameObject:GetComponent(System.Type)", handle, {nullptr});
        EXPECT_EQ(noType.raised, "System.NullReferenceException");
        EXPECT_EQ(noType.message, "(null)");
    });
}

// Searches by tag go by the order in which tags were set, not by age or ID. After both objects are
// tagged, the first is found; setting the same tag on it again moves it behind the second, so the
// list becomes second, first. Searching for "Untagged" here gives null for a single object but an
// empty GameObject array for the list, so callers can loop over it without a null check.
TEST(ManagedObjectBindings, TagsAndTheirErrors)
{
    // The second object is tagged through its transform and the first is read through its
    // component, which shows that components pass tags on to their game object. An undefined name
    // raises both when setting and when searching. The value 12345 is set natively, which bypasses
    // the lookup by name, and it becomes an error only when get_tag has to turn it back into text.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* first = world.MakeGameObject("First");
        GameObject* second = world.MakeGameObject("Second");
        MonoObject* firstHandle = world.Wrap(first);
        MonoObject* secondHandle = world.Wrap(second);
        TestComponent* component = world.Attach<TestComponent>(*first);
        MonoObject* componentHandle = world.Wrap(component);

        world.Call("TovakEngine.GameObject:set_tag(string)", firstHandle, {world.String("Player")});
        world.Call("TovakEngine.Component:set_tag(string)", world.Wrap(GetTransformOf(*second)), {world.String("Player")});
        EXPECT_EQ(world.Call("TovakEngine.Component:get_tag()", componentHandle).String(), "Player");
        EXPECT_TRUE(world.Call("TovakEngine.Component:CompareTag(string)", componentHandle, {world.String("Player")})
                        .Bool());
        // False through the managed 1-byte boolean.
        EXPECT_FALSE(world.Call("TovakEngine.GameObject:CompareTag(string)", firstHandle, {world.String("Finish")})
                         .Bool());

        const char* const findOne = "TovakEngine.GameObject:FindGameObjectWithTag(string)";
        const char* const findAll = "TovakEngine.GameObject:FindGameObjectsWithTag(string)";
        EXPECT_EQ(ScriptingObjectToObject(world.Call(findOne, nullptr, {world.String("Player")}).result), first);
        world.Call("TovakEngine.GameObject:set_tag(string)", firstHandle, {world.String("Player")});
        EXPECT_EQ(ScriptingObjectToObject(world.Call(findOne, nullptr, {world.String("Player")}).result), second);
        EXPECT_EQ(ObjectsOf(world.Call(findAll, nullptr, {world.String("Player")}).Array()),
                  (std::vector<Object*>{second, first}));
        EXPECT_EQ(world.Call(findOne, nullptr, {world.String("Untagged")}).result, nullptr);
        Outcome none = world.Call(findAll, nullptr, {world.String("Untagged")});
        ASSERT_NE(none.Array(), nullptr);
        EXPECT_EQ(mono_array_length(none.Array()), 0u);
        EXPECT_EQ(mono_object_get_class(none.result), mono_array_class_get(world.EngineClass("GameObject"), 1));

        Outcome undefined = world.Call("TovakEngine.GameObject:set_tag(string)", firstHandle, {world.String("Ghost")});
        EXPECT_EQ(undefined.raised, "TovakEngine.TovakException");
        EXPECT_EQ(undefined.message, "Tag: Ghost is not defined!");
        EXPECT_EQ(world.Call(findOne, nullptr, {world.String("Ghost")}).message, "Tag: Ghost is not defined!");
        second->SetTag(12345);
        Outcome unnamed = world.Call("TovakEngine.GameObject:get_tag()", secondHandle);
        EXPECT_EQ(unnamed.raised, "TovakEngine.TovakException");
        EXPECT_EQ(unnamed.message, "GameObject has undefined tag!");

        // The tag is converted before the receiver of GameObject.CompareTag.
        DestroyObjectImmediate(first);
        Outcome dead = world.Call("TovakEngine.GameObject:CompareTag(string)", firstHandle, {world.String("Ghost")});
        EXPECT_EQ(dead.raised, "TovakEngine.TovakException");
        EXPECT_EQ(dead.message, "Tag: Ghost is not defined!");
        EXPECT_EQ(world.Call("TovakEngine.GameObject:CompareTag(string)", firstHandle, {world.String("Player")}).raised,
                  "System.NullReferenceException");
    });
}

// Recursive deactivation goes from the deepest object upwards, hence grandchild, child, parent.
// Setting active on a single object leaves its descendants alone: the grandchild stays active
// below an inactive child. On a prefab both setters log the same message, even when the request is
// to switch it off. Setting isStatic is accepted, yet it still reads back as false, and on a dead
// object both accessors raise.
TEST(ManagedObjectBindings, ActivationLayersAndStaticFlags)
{
    // The shared vector is compared right after the first recursive call, before other activation
    // changes can add to it. The log capture starts only at the prefab part and is cleared before
    // the layer checks, so each count covers one group of calls.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        GameObject* parent = world.MakeGameObject("Parent");
        GameObject* child = world.MakeGameObject("Child", parent);
        GameObject* grandchild = world.MakeGameObject("Grandchild", child);
        std::vector<std::string> order;
        for (auto [gameObject, name] : {std::pair{parent, "parent"}, {child, "child"}, {grandchild, "grandchild"}})
        {
            // Created by C++ type instead of through Attach, so that it really is the recording
            // subclass.
            OrderedComponent* component = ProduceRegistered<OrderedComponent>();
            component->name = name;
            // Set before the component joins its game object, so no deactivation can be missed.
            // The three components point to the same vector, which is what makes their relative
            // order visible.
            component->log = &order;
            gameObject->AddComponentInternal(*component);
        }
        MonoObject* handle = world.Wrap(parent);
        MonoBoolean off = 0;
        MonoBoolean on = 1;
        world.Call("TovakEngine.GameObject:SetActiveRecursively(bool)", handle, {&off});
        EXPECT_EQ(order, (std::vector<std::string>{"grandchild", "child", "parent"}));
        EXPECT_FALSE(world.Call("TovakEngine.GameObject:get_active()", world.Wrap(grandchild)).Bool());
        world.Call("TovakEngine.GameObject:SetActiveRecursively(bool)", handle, {&on});
        EXPECT_TRUE(grandchild->IsActive());

        // active on one object only.
        world.Call("TovakEngine.Component:set_active(bool)", world.Wrap(GetTransformOf(*child)), {&off});
        EXPECT_FALSE(child->IsActive());
        EXPECT_TRUE(grandchild->IsActive());
        EXPECT_FALSE(world.Call("TovakEngine.Component:get_active()", world.Wrap(GetTransformOf(*child))).Bool());
        world.Call("TovakEngine.GameObject:set_active(bool)", world.Wrap(child), {&on});
        EXPECT_TRUE(child->IsActive());

        LogCapture log;
        TestPrefabGameObject* prefab = ProduceRegistered<TestPrefabGameObject>();
        prefab->ResetDefaults();
        prefab->SetName("Crate");
        MonoObject* prefabHandle = world.Wrap(prefab);
        world.Call("TovakEngine.GameObject:set_active(bool)", prefabHandle, {&on});
        world.Call("TovakEngine.GameObject:SetActiveRecursively(bool)", prefabHandle, {&off});
        EXPECT_FALSE(prefab->IsActive());
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].message, "Prefab GameObject's can not be made active! (Crate)");
        EXPECT_EQ(log.Entries()[1].message, "Prefab GameObject's can not be made active! (Crate)");
        log.Clear();

        int layer = 9;
        world.Call("TovakEngine.GameObject:set_layer(int)", handle, {&layer});
        for (int outside : {32, -1})
        {
            world.Call("TovakEngine.GameObject:set_layer(int)", handle, {&outside});
            // An index out of range is rejected and not clamped: the layer stays 9, where clamping
            // would give 31 for 32 and 0 for -1.
            EXPECT_EQ(world.Call("TovakEngine.GameObject:get_layer()", handle).Int(), 9);
        }
        EXPECT_EQ(log.Count("A game object can only be in one layer. The layer needs to be in the range [0...31]"),
                  2u);

        world.Call("TovakEngine.GameObject:set_isStatic(bool)", handle, {&on});
        Outcome isStatic = world.Call("TovakEngine.GameObject:get_isStatic()", handle);
        ASSERT_NE(isStatic.result, nullptr);
        EXPECT_FALSE(isStatic.Bool());
        DestroyObjectImmediate(parent);
        EXPECT_EQ(world.Call("TovakEngine.GameObject:get_isStatic()", handle).raised, "System.NullReferenceException");
        EXPECT_EQ(world.Call("TovakEngine.GameObject:set_isStatic(bool)", handle, {&on}).raised,
                  "System.NullReferenceException");
    });
}

// Stands in for the primitive factory: the layer tells which type was asked for.
GameObject* MakePrimitiveStandIn(int type)
{
    GameObject* made = CreateGameObject("Primitive", "Transform", nullptr);
    // The layer carries the requested type back to the test, so type 3 comes back as layer 3. This
    // works for the types 0 to 4 because they lie within the valid layers 0 to 31.
    made->SetLayer(static_cast<uint32_t>(type));
    return made;
}

// Running a GameObject constructor on a bare managed object creates the native one and binds the
// two, so the native object's wrapper is the very object that was constructed. Find accepts a path
// or a plain name at any depth, but a leading slash asks for a root object, so "/Leaf" finds
// nothing while "Leaf" does.
TEST(ManagedObjectBindings, CreationFindingAddingAndRetiredAnimationCalls)
{
    // A component that cannot be added, whether by unknown name or by unsuitable type, gives null
    // and an ordinary log entry rather than an exception or error. The retired animation calls log
    // their error even after the object is destroyed, so they do not check their receiver first.
    // The log is cleared between steps so that a size of 1 always refers to the latest call.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        MonoClass* gameObjectClass = world.EngineClass("GameObject");
        MonoObject* made = mono_object_new(world.Domain(), gameObjectClass);
        Outcome constructed = world.Call("TovakEngine.GameObject:.ctor()", made);
        ASSERT_FALSE(constructed.Raised()) << constructed.raised;
        auto* gameObject = ScriptingObjectToObject<GameObject>(made);
        ASSERT_NE(gameObject, nullptr);
        EXPECT_EQ(ToMonoObject(gameObject->GetScriptingWrapper()), made);
        EXPECT_STREQ(gameObject->GetName(), "New Game Object");
        EXPECT_TRUE(gameObject->IsActive());
        EXPECT_NE(GetTransformOf(*gameObject), nullptr);
        MonoObject* named = mono_object_new(world.Domain(), gameObjectClass);
        world.Call("TovakEngine.GameObject:.ctor(string)", named, {world.String("Root")});
        GameObject* root = ScriptingObjectToObject<GameObject>(named);
        ASSERT_NE(root, nullptr);
        GameObject* leaf = world.MakeGameObject("Leaf", root);

        const char* const find = "TovakEngine.GameObject:Find(string)";
        EXPECT_EQ(ScriptingObjectToObject(world.Call(find, nullptr, {world.String("Root/Leaf")}).result), leaf);
        EXPECT_EQ(ScriptingObjectToObject(world.Call(find, nullptr, {world.String("Leaf")}).result), leaf);
        EXPECT_EQ(world.Call(find, nullptr, {world.String("/Leaf")}).result, nullptr);
        EXPECT_EQ(world.Call(find, nullptr, {world.String("Nowhere")}).result, nullptr);

        SetCreatePrimitiveHook(&MakePrimitiveStandIn);
        const char* const primitive = "TovakEngine.GameObject:CreatePrimitive(TovakEngine.PrimitiveType)";
        for (int type : {0, 1, 2, 3, 4})
        {
            auto* shape = ScriptingObjectToObject<GameObject>(world.Call(primitive, nullptr, {&type}).result);
            ASSERT_NE(shape, nullptr) << type;
            EXPECT_EQ(shape->GetLayer(), static_cast<uint32_t>(type));
        }
        for (int type : {5, -1})
            EXPECT_EQ(world.Call(primitive, nullptr, {&type}).result, nullptr) << type;

        LogCapture log;
        Outcome added = world.Call("TovakEngine.GameObject:AddComponent(string)", named, {world.String("TestComponent")});
        ASSERT_NE(ScriptingObjectToObject<TestComponent>(added.result), nullptr);
        EXPECT_EQ(ScriptingObjectToObject<Component>(added.result)->GetGameObject(), root);
        Outcome unknown =
            world.Call("TovakEngine.GameObject:AddComponent(string)", named, {world.String("NoSuchThing")});
        EXPECT_FALSE(unknown.Raised());
        EXPECT_EQ(unknown.result, nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].mode, kLogModeLog);
        EXPECT_EQ(log.Entries()[0].objectInstanceID, root->GetInstanceID());
        log.Clear();
        Outcome byType = world.Call("TovakEngine.GameObject:AddComponent(System.Type)", named,
                                    {world.TypeOf(mono_get_string_class())});
        EXPECT_FALSE(byType.Raised());
        EXPECT_EQ(byType.result, nullptr);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].mode, kLogModeLog);
        log.Clear();

        // Messages without any receiver are no error, whatever the object's state.
        EXPECT_FALSE(world.Call("TovakEngine.GameObject:SendMessage(string)", named, {world.String("Nothing")}).Raised());
        root->Deactivate(kNormalDeactivate);
        EXPECT_FALSE(
            world.Call("TovakEngine.GameObject:BroadcastMessage(string)", named, {world.String("Nothing")}).Raised());
        EXPECT_EQ(log.Count(), 0u);

        DestroyObjectImmediate(root);
        world.Call("TovakEngine.GameObject:StopAnimation()", named);
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();");
        EXPECT_EQ(log.Entries()[0].mode, kLogModeError);
        log.Clear();
        world.Call("TovakEngine.GameObject:PlayAnimation(TovakEngine.AnimationClip)", named, {nullptr});
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, "gameObject.PlayAnimation(); is not supported anymore. Use animation.Play();");
    });
}
} // namespace

// The constructor adds components after the transform, in the order of the array. Class ID 102
// sits at index 1 for one order of the two types and at index 2 when they are swapped, so the
// position follows the arguments. The totals of 1 and 3 count the transform, which is there even
// with an empty array.
TEST(ManagedObjectBindings, ConstructorWithComponentTypes)
{
    // For the null array the handle is checked as well as the exception: the native object is
    // created, named and bound before the array is read, so a caller who catches the exception
    // still has a usable object.
    EXPECT_IN_FRESH_PROCESS({
        World world;
        ASSERT_TRUE(world.Ready());
        MonoClass* gameObjectClass = world.EngineClass("GameObject");
        MonoClass* typeClass = mono_class_from_name(mono_get_corlib(), "System", "Type");
        auto types = [&](std::vector<const char*> names) {
            // The element class has to be System.Type to match the constructor's parameter. An
            // empty list of names gives an array of length zero, which is a different case from
            // passing null.
            MonoArray* array = mono_array_new(world.Domain(), typeClass, names.size());
            // References are stored with mono_array_setref because a plain write into the array
            // would bypass the collector's write barrier.
            for (size_t i = 0; i < names.size(); ++i)
                mono_array_setref(array, i, world.EngineType(names[i]));
            return array;
        };
        const char* const ctor = "TovakEngine.GameObject:.ctor(string,System.Type[])";
        auto make = [&](const char* name, MonoArray* array, Outcome& outcome) {
            // mono_object_new only allocates and runs no constructor, so the object is unbound
            // until the call on the next line.
            MonoObject* made = mono_object_new(world.Domain(), gameObjectClass);
            // The outcome is handed back through the parameter, since the caller needs both the
            // exception and the object to check the case where a constructor raises halfway.
            outcome = world.Call(ctor, made, {world.String(name), array});
            // Resolved through the managed object even after an exception. The result is null only
            // if the constructor failed before it bound a native object.
            return ScriptingObjectToObject<GameObject>(made);
        };

        // An empty array is the name alone.
        Outcome outcome;
        GameObject* plain = make("Plain", types({}), outcome);
        ASSERT_NE(plain, nullptr);
        EXPECT_FALSE(outcome.Raised());
        EXPECT_STREQ(plain->GetName(), "Plain");
        EXPECT_EQ(plain->GetComponentCount(), 1);

        // Added first to last.
        GameObject* ordered = make("Ordered", types({"TextMesh", "Light"}), outcome);
        ASSERT_NE(ordered, nullptr);
        EXPECT_FALSE(outcome.Raised()) << outcome.message;
        ASSERT_EQ(ordered->GetComponentCount(), 3);
        EXPECT_EQ(ordered->GetComponentPtrAtIndex(1)->GetClassID(), 102);
        GameObject* reversed = make("Reversed", types({"Light", "TextMesh"}), outcome);
        ASSERT_NE(reversed, nullptr);
        ASSERT_EQ(reversed->GetComponentCount(), 3);
        EXPECT_EQ(reversed->GetComponentPtrAtIndex(2)->GetClassID(), 102);

        // A null array raises once the object exists; the object stays.
        GameObject* kept = make("Kept", nullptr, outcome);
        EXPECT_EQ(outcome.raised, "System.NullReferenceException");
        ASSERT_NE(kept, nullptr);
        EXPECT_STREQ(kept->GetName(), "Kept");
    });
}
