// The Object, Component and GameObject internal calls where they meet script components (class
// 114) and the class-89 filter of the finders, through the engine assembly's managed classes, each
// case in a fresh process.
#include <gtest/gtest.h>

#include <mono/metadata/object.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Export/ScriptingUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TestObjects.h"
#include "tests/Runtime/Mono/ManagedObjectTestSupport.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"

namespace
{
using ManagedObjectTest::CallManaged;
using ManagedObjectTest::ObjectsOf;
using ManagedObjectTest::Outcome;
using MonoBehaviourTesting::Scripts;

// Class 89 keeps its own finder rule: its managed class need not derive from the managed class
// of its native base. A stand-in under that ID, below a test asset class.
class TestCubemap : public TestNamedAsset
{
public:
    using Super = TestNamedAsset;
    // This ID, the one returned by GetClassID and the one in ReplaceClassCallbacks have to agree,
    // because objects are created and compared by it.
    static int GetClassIDStatic() { return 89; }
    static const char* GetClassStringStatic() { return "Cubemap"; }
    int GetClassID() const override { return 89; }
    TestCubemap(MemoryLabel label, ObjectCreationMode mode) : TestNamedAsset(label, mode) {}
};

void RegisterTestCubemapClass()
{
    // Takes the base's register function along, since class 89 builds on the test asset class that
    // is registered under 215.
    RegisterClassAfterBase<TestCubemap>(&RegisterTestNamedAssetClass, false);
}

// Each Hit adds the object's name to the trace, and only EnemyAI adds the argument, so one string
// shows who was called, in what order and with what. BossAI has no Hit of its own and relies on
// the inherited one. The managed Cubemap derives straight from Object, although its native
// counterpart derives from the test asset; the last test depends on that mismatch.
const char* const kScriptSource = R"(
using TovakEngine;
namespace Game
{
    public class EnemyAI : MonoBehaviour { void Hit(object value) { Trace.Add("enemy " + name + " " + value); } }
    public class BossAI : EnemyAI {}
}
public class Listener : MonoBehaviour { void Hit(object value) { Trace.Add("listener " + name); } }
public class Settings : ScriptableObject {}
public class CachedSettings : Settings {}
namespace TovakEngine
{
    public class TestNamedAsset : Object {}
    public class Cubemap : Object {}
}
)";

// The test classes join the player's class list, which the scripting set-up registers.
struct TestClassRegistrations
{
    TestClassRegistrations()
    {
        RegisterClassCallbacks(215, &RegisterTestNamedAssetClass, nullptr, nullptr);
        ReplaceClassCallbacks(89, &RegisterTestCubemapClass, nullptr, nullptr);
    }
};

// Scripts over the engine assembly, plus what game objects with transforms and tags need.
class ScriptWorld
{
public:
    // On a failed load the constructor returns early with m_Engine null and Ready false, so a test
    // has to assert Ready before it uses anything else.
    ScriptWorld()
    {
        m_Ready = m_Scripts.Load(kScriptSource);
        if (!m_Ready)
            return;
        // The first image is taken as the engine assembly; Call resolves its method descriptions
        // in it.
        m_Engine = m_Scripts.Player().Manager().GetImages()[0];
        RegisterDefaultTagsAndLayerMasks();
        Transform::InitializeClass();
    }

    bool Ready() const { return m_Ready && m_Engine != nullptr; }
    Scripts& Script() { return m_Scripts; }
    MonoDomain* Domain() const { return mono_domain_get(); }

    // Makes an active game object that has only a transform. Without a parent it stays a root of
    // its own.
    Tovak::GameObject* MakeGameObject(const char* name, Tovak::GameObject* parent = nullptr)
    {
        // The component names form a variable argument list, which the null pointer ends.
        Tovak::GameObject* gameObject = CreateGameObject(name, "Transform", nullptr);
        if (parent != nullptr)
            GetTransformOf(*gameObject)->SetParent(GetTransformOf(*parent), kKeepLocalValues);
        return gameObject;
    }
    // A script component of the class (namespace first) on the game object.
    MonoBehaviour* AddScript(Tovak::GameObject& gameObject, const char* nameSpace, const char* className)
    {
        // The component is created without a script, and CreateObjectOfClass alone yields one with
        // no managed class.
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
            CreateObjectOfClass(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // The script is set before the component joins the game object, so the behaviour already
        // has its class when it is added.
        behaviour->SetScript(CreateMonoScriptFromClass(m_Scripts.Class(nameSpace, className)));
        gameObject.AddComponentInternal(*behaviour);
        return behaviour;
    }

    // Held for the world's life: tests go on calling wrappers of objects they destroyed.
    MonoObject* Wrap(Object* object) { return m_Pins.Hold(ToMonoObject(GetOrCreateScriptingWrapper(object))); }
    // Gives the System.Type object for a class, which is the form the managed finders and the
    // typed GetComponent take as an argument.
    MonoReflectionType* TypeOf(MonoClass* klass) const
    {
        return mono_type_get_object(Domain(), mono_class_get_type(klass));
    }
    MonoReflectionType* ScriptType(const char* nameSpace, const char* name) const
    {
        return TypeOf(m_Scripts.Class(nameSpace, name));
    }
    MonoString* String(const char* text) const { return mono_string_new(Domain(), text); }

    // The description names namespace, class, method and parameter types, which picks one
    // overload. Self is null for static methods. Arguments that are managed references are passed
    // as the object pointers themselves.
    Outcome Call(const std::string& description, MonoObject* self, std::vector<void*> arguments = {})
    {
        return CallManaged(m_Engine, description, self, std::move(arguments));
    }

private:
    // Has to stay the first member. Members are constructed in declaration order, so the test
    // classes are in the class list before m_Scripts sets up scripting and registers it.
    TestClassRegistrations m_Registrations;
    Scripts m_Scripts;
    // Declared after m_Scripts, so the pins are destroyed before the scripting set-up they belong
    // to.
    ManagedPins m_Pins;
    MonoImage* m_Engine = nullptr;
    bool m_Ready = false;
};

// The upward message starts at the grandchild itself and ends at the root, while the broadcast
// goes from parent to child. Both are checked by the exact order of the trace. BossAI answers as
// enemy through its inherited method.
TEST(ScriptObjectBindings, MessagesReachScriptsAlongTheHierarchy)
{
    // Reading the trace also empties it, which is why it is read once before the first message and
    // why each later check sees new entries only. The empty log at the end shows that a missing
    // method is not reported either.
    EXPECT_IN_FRESH_PROCESS({
        ScriptWorld world;
        ASSERT_TRUE(world.Ready());
        Tovak::GameObject* root = world.MakeGameObject("Root");
        Tovak::GameObject* child = world.MakeGameObject("Child", root);
        Tovak::GameObject* grandchild = world.MakeGameObject("Grandchild", child);
        world.AddScript(*root, "Game", "EnemyAI");
        MonoBehaviour* listener = world.AddScript(*child, "", "Listener");
        world.AddScript(*grandchild, "Game", "BossAI");
        // A disabled script still receives messages.
        listener->SetEnabled(false);
        world.Script().Trace();

        LogCapture log;
        MonoObject* value = reinterpret_cast<MonoObject*>(world.String("v"));
        world.Call("TovakEngine.GameObject:SendMessageUpwards(string,object)", world.Wrap(grandchild),
                   {world.String("Hit"), value});
        EXPECT_EQ(world.Script().Trace(), "enemy Grandchild v;listener Child;enemy Root v;");

        // From an inactive parent: the parent gets nothing, its active children do.
        root->Deactivate(kNormalDeactivate);
        world.Call("TovakEngine.Component:BroadcastMessage(string,object)", world.Wrap(GetTransformOf(*root)),
                   {world.String("Hit"), value});
        EXPECT_EQ(world.Script().Trace(), "listener Child;enemy Grandchild v;");
        world.Call("TovakEngine.GameObject:SendMessage(string)", world.Wrap(root), {world.String("Hit")});
        EXPECT_EQ(world.Script().Trace(), "");

        // A method no script has is silently dropped.
        world.Call("TovakEngine.GameObject:BroadcastMessage(string)", world.Wrap(child), {world.String("Missing")});
        EXPECT_EQ(world.Script().Trace(), "");
        EXPECT_EQ(log.Count(), 0u);
    });
}

// The shown name is the game object's name with the full class name in brackets, so a class
// without a namespace appears as plain Listener. Lookup by string uses the bare class name,
// without the namespace.
TEST(ScriptObjectBindings, ScriptsShowTheirClassAndAreFoundByName)
{
    // On the boss, asking for EnemyAI skips the Listener added earlier and returns the BossAI that
    // derives from it. A known class that is absent and a name that no class has both give null.
    // The behaviour without a script is described by the native ObjectToString, because its
    // wrapper is null.
    EXPECT_IN_FRESH_PROCESS({
        ScriptWorld world;
        ASSERT_TRUE(world.Ready());
        Tovak::GameObject* enemy = world.MakeGameObject("Enemy");
        MonoBehaviour* ai = world.AddScript(*enemy, "Game", "EnemyAI");
        Tovak::GameObject* boss = world.MakeGameObject("Boss");
        MonoBehaviour* listener = world.AddScript(*boss, "", "Listener");
        MonoBehaviour* bossAI = world.AddScript(*boss, "Game", "BossAI");
        MonoBehaviour* bare = static_cast<MonoBehaviour*>(
            CreateObjectOfClass(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        boss->AddComponentInternal(*bare);

        const char* const toString = "TovakEngine.Object:ToString()";
        EXPECT_EQ(world.Call(toString, world.Wrap(ai)).String(), "Enemy (Game.EnemyAI)");
        EXPECT_EQ(world.Call(toString, world.Wrap(listener)).String(), "Boss (Listener)");
        // Without a script there is no managed instance to call through.
        EXPECT_EQ(world.Wrap(bare), nullptr);
        EXPECT_EQ(ObjectToString(bare), "Boss (TovakEngine.MonoBehaviour)");

        // By class name: a derived script answers for its base, in component order.
        const char* const byName = "TovakEngine.GameObject:GetComponent(string)";
        EXPECT_EQ(ScriptingObjectToObject(world.Call(byName, world.Wrap(boss), {world.String("EnemyAI")}).result),
                  bossAI);
        EXPECT_EQ(ScriptingObjectToObject(world.Call(byName, world.Wrap(boss), {world.String("Listener")}).result),
                  listener);
        EXPECT_EQ(world.Call(byName, world.Wrap(enemy), {world.String("Listener")}).result, nullptr);
        EXPECT_EQ(world.Call(byName, world.Wrap(enemy), {world.String("Unknown")}).result, nullptr);

        // By type, the same match.
        Outcome byType = world.Call("TovakEngine.GameObject:GetComponent(System.Type)", world.Wrap(boss),
                                    {world.ScriptType("Game", "EnemyAI")});
        EXPECT_EQ(ScriptingObjectToObject(byType.result), bossAI);
    });
}

// Newer objects have lower instance IDs here, so CachedSettings comes before Settings and the
// prefab's script before the listener. Asking for the base type also returns objects of the
// derived one, but not the reverse.
TEST(ScriptObjectBindings, FinderKeepsScriptableObjectsAndLeavesPrefabsOutOfTheScene)
{
    // Persistence is set on the prefab and on its script separately, since each is an object the
    // finder judges by itself. The game object search is checked by counting two known objects, so
    // others in the result do not matter.
    EXPECT_IN_FRESH_PROCESS({
        ScriptWorld world;
        ASSERT_TRUE(world.Ready());
        MonoBehaviour* settings = world.Script().NewBehaviour("Settings");
        MonoBehaviour* cached = world.Script().NewBehaviour("CachedSettings");
        Tovak::GameObject* scene = world.MakeGameObject("Scene");
        MonoBehaviour* listener = world.AddScript(*scene, "", "Listener");
        // A prefab asset: persistent, inactive, with a script.
        Tovak::GameObject* prefab = world.MakeGameObject("Prefab");
        MonoBehaviour* prefabScript = world.AddScript(*prefab, "", "Listener");
        prefab->Deactivate(kNormalDeactivate);
        prefab->SetPersistent(true);
        prefabScript->SetPersistent(true);

        auto find = [&](const char* member, MonoReflectionType* type) {
            // The finders are static, so self is null, and the member name is completed with the
            // parameter type to select the overload.
            Outcome found = world.Call(std::string("TovakEngine.Object:") + member + "(System.Type)", nullptr, {type});
            // An expectation rather than an assertion, because the lambda returns a value and a
            // fatal assertion needs a function returning void.
            EXPECT_FALSE(found.Raised()) << member << " " << found.raised;
            return ObjectsOf(found.Array());
        };
        // Ascending instance IDs: newer objects first.
        EXPECT_EQ(find("FindObjectsOfType", world.ScriptType("", "Settings")), (std::vector<Object*>{cached, settings}));
        EXPECT_EQ(find("FindObjectsOfType", world.ScriptType("", "CachedSettings")), (std::vector<Object*>{cached}));
        EXPECT_EQ(find("FindObjectsOfType", world.ScriptType("", "Listener")), (std::vector<Object*>{listener}));
        EXPECT_EQ(find("FindObjectsOfTypeIncludingAssets", world.ScriptType("", "Listener")),
                  (std::vector<Object*>{prefabScript, listener}));
        MonoReflectionType* gameObjectType = world.TypeOf(
            mono_class_from_name(world.Script().Player().Manager().GetImages()[0], "TovakEngine", "GameObject"));
        std::vector<Object*> gameObjects = find("FindObjectsOfType", gameObjectType);
        EXPECT_EQ(std::count(gameObjects.begin(), gameObjects.end(), prefab), 0);
        EXPECT_EQ(std::count(gameObjects.begin(), gameObjects.end(), scene), 1);
        // A hidden scriptable object is left out.
        cached->SetHideFlags(4);
        EXPECT_EQ(find("FindObjectsOfType", world.ScriptType("", "Settings")), (std::vector<Object*>{settings}));
    });
}

// The cube derives from the test asset natively, which is asserted first, so a search by native
// class alone would return both objects for TestNamedAsset. The expected result holds only the
// asset, because the managed Cubemap does not derive from the managed TestNamedAsset.
TEST(ScriptObjectBindings, ClassEightyNineNeedsAWrapperOfTheAskedType)
{
    EXPECT_IN_FRESH_PROCESS({
        ScriptWorld world;
        ASSERT_TRUE(world.Ready());
        // Each object bound to a managed class of its own name; the cube's managed class does not
        // derive from its native base's.
        auto make = [&](int classID, const char* managedClass) {
            Object* object = CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault);
            // This only allocates the managed object and runs no constructor, so the link to the
            // native object has to be made by hand below.
            MonoObject* wrapper =
                mono_object_new(world.Domain(), world.Script().Class("TovakEngine", managedClass));
            // The second argument asks for a pinned handle, which keeps the wrapper alive and at
            // the same address. The handle is not stored, so the pin lasts as long as the test's
            // process.
            mono_gchandle_new(wrapper, 1);
            BindScriptingWrapper(wrapper, *object);
            return object;
        };
        Object* asset = make(TestNamedAsset::GetClassIDStatic(), "TestNamedAsset");
        Object* cube = make(TestCubemap::GetClassIDStatic(), "Cubemap");
        ASSERT_TRUE(cube->IsDerivedFrom(TestNamedAsset::GetClassIDStatic()));

        auto findAll = [&](const char* managedClass) {
            // Calls the native finder directly with its all-objects mode, so the result does not
            // pass through the managed FindObjectsOfType methods.
            return ObjectsOf(FindAllObjectsOfType(world.ScriptType("TovakEngine", managedClass), kFindAllObjects));
        };
        EXPECT_EQ(findAll("TestNamedAsset"), (std::vector<Object*>{asset}));
        EXPECT_EQ(findAll("Cubemap"), (std::vector<Object*>{cube}));
    });
}
} // namespace
