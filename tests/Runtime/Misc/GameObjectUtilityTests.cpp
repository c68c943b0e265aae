/*
 * Tests adding, removing and destroying components and game objects, the finders and the
 * broadcast, against stub classes under the engine's names and IDs. InitializeStubClasses comes
 * first in a case, as the later calls look classes up in the registry it fills. A case then
 * creates objects, calls the utility and reads back the component list through ClassIDs, the
 * messages through LogCapture or an error string, and what survived through instance IDs. Hooks on
 * the stubs re-enter destruction while it is under way, and RecordPrepared writes the order of
 * teardown to the list behind s_Prepared.
 */
#include "Runtime/Misc/GameObjectUtility.h"

#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/GameObjectUtilityHooks.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform.h"
#include "TestSupport/FakeScriptingHost.h"
#include "TestSupport/FreshProcess.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/StubClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Stand-ins for the engine's component classes, registered under their own names and IDs. The
// requirement tables are built once per process from whatever is registered, and other suites
// register a different class 114, so every case runs in a fresh process.
namespace
{
// Base of the behaviour stubs. A case sets onDeactivate to run its own code in the middle of a
// teardown, which is how the re-entrant destruction cases are built.
class StubBehaviour : public Behaviour
{
public:
    StubBehaviour(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}
    void Deactivate(int mode) override
    {
        // The hook may destroy this behaviour.
        const int instanceID = GetInstanceID();
        if (onDeactivate)
            onDeactivate(*this);
        // If the hook destroyed this object, the lookup no longer yields this pointer and the base
        // call, which would work on freed memory, is left out. The ID is copied before the hook
        // for the same reason: afterwards the member may be gone.
        if (FindObjectByInstanceId(instanceID) == this)
            Behaviour::Deactivate(mode);
    }
    std::function<void(StubBehaviour&)> onDeactivate;
};

// Each line gives a class, its base and its class ID, and a base must stand above the classes
// derived from it.
STUB_CLASS(Camera, StubBehaviour, 20)
STUB_CLASS(Renderer, RecordingComponent, 25)
STUB_CLASS(MeshRenderer, Renderer, 23)
STUB_CLASS(Rigidbody, RecordingComponent, 54)
STUB_CLASS(Collider, RecordingComponent, 56)
STUB_CLASS(BoxCollider, Collider, 65)
STUB_CLASS(Joint, RecordingComponent, 57)
STUB_CLASS(HingeJoint, Joint, 59)
STUB_CLASS(SpringJoint, Joint, 145)
STUB_CLASS(AudioBehaviour, StubBehaviour, 180)
STUB_CLASS(AudioListener, AudioBehaviour, 81)
STUB_CLASS(AudioSource, AudioBehaviour, 82)
STUB_CLASS(AudioLowPassFilter, StubBehaviour, 169)
STUB_CLASS(MonoBehaviour, StubBehaviour, 114)

template <class T, bool Abstract, void (*RegisterBase)()>
void RegisterStub()
{
    // The base's register function is a template argument, so each instantiation is a plain
    // function that fits the callback table. The chain runs up to an engine class: MeshRenderer
    // names Renderer's function, which names RegisterComponentClass.
    RegisterClassAfterBase<T>(RegisterBase, Abstract);
}

// The stubs are registered before the two initialise calls, so that what is built from the
// registry includes them. The boolean marks a class as abstract: Renderer, Collider, Joint and
// AudioBehaviour are, which is why adding class 56 is refused and why a need for class 180 is not
// filled automatically.
void InitializeStubClasses()
{
    ReplaceClassCallbacks(20, &RegisterStub<Camera, false, &RegisterBehaviourClass>, nullptr, nullptr);
    RegisterClassCallbacks(25, &RegisterStub<Renderer, true, &RegisterComponentClass>, nullptr, nullptr);
    // The base argument must be the same instantiation that is registered for 25, abstract flag
    // included; with false in its place it would be another function, one that registers Renderer
    // as concrete.
    ReplaceClassCallbacks(23, &RegisterStub<MeshRenderer, false, &RegisterStub<Renderer, true, &RegisterComponentClass>>,
                           nullptr, nullptr);
    ReplaceClassCallbacks(54, &RegisterStub<Rigidbody, false, &RegisterComponentClass>, nullptr, nullptr);
    ReplaceClassCallbacks(56, &RegisterStub<Collider, true, &RegisterComponentClass>, nullptr, nullptr);
    ReplaceClassCallbacks(65, &RegisterStub<BoxCollider, false, &RegisterStub<Collider, true, &RegisterComponentClass>>,
                           nullptr, nullptr);
    ReplaceClassCallbacks(57, &RegisterStub<Joint, true, &RegisterComponentClass>, nullptr, nullptr);
    ReplaceClassCallbacks(59, &RegisterStub<HingeJoint, false, &RegisterStub<Joint, true, &RegisterComponentClass>>,
                           nullptr, nullptr);
    ReplaceClassCallbacks(145, &RegisterStub<SpringJoint, false, &RegisterStub<Joint, true, &RegisterComponentClass>>,
                           nullptr, nullptr);
    using RegisterAudioBehaviour = void (*)();
    // Has to be constexpr, because the two derived classes below use it as a template argument.
    constexpr RegisterAudioBehaviour audio = &RegisterStub<AudioBehaviour, true, &RegisterBehaviourClass>;
    RegisterClassCallbacks(180, audio, nullptr, nullptr);
    RegisterClassCallbacks(81, &RegisterStub<AudioListener, false, audio>, nullptr, nullptr);
    RegisterClassCallbacks(82, &RegisterStub<AudioSource, false, audio>, nullptr, nullptr);
    // Derives from Behaviour and not from AudioBehaviour, so the filter does not meet its own
    // requirement of class 180.
    RegisterClassCallbacks(169, &RegisterStub<AudioLowPassFilter, false, &RegisterBehaviourClass>, nullptr, nullptr);
    ReplaceClassCallbacks(114, &RegisterStub<MonoBehaviour, false, &RegisterBehaviourClass>, nullptr, nullptr);
    EnsureGameObjectTestsInitialized();
    Transform::InitializeClass();
}

// The list holds just the terminating null, so the object starts without components, not even a
// Transform. What ClassIDs reports later was added by the calls under test.
GameObject* Bare(const char* name)
{
    const char* const none[] = {nullptr};
    return CreateGameObject(name, none);
}

// Keeps the order of the component list, on which the cases depend: a required component stands
// before the one that asked for it, as in {4, 54, 59}.
std::vector<int> ClassIDs(GameObject& gameObject)
{
    std::vector<int> ids;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        ids.push_back(gameObject.GetComponentClassIDAtIndex(i));
    return ids;
}

bool Logged(LogCapture& log, const std::string& message)
{
    return log.Count(message) == 1;
}
} // namespace

// A requirement on a base class holds for the derived class: 59 needs 54 through Joint. Permission
// for several components is not shared that way: 59 has it, while its base 57 and its sibling 145
// do not. The abstract 180 is listed for 169 as it is; whether an object meets it is decided when
// the filter is added.
TEST(GameObjectUtility, RequirementTablesInheritAndListMultiples)
{
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        EXPECT_EQ(FindRequiredComponentClasses(23), std::vector<int>{4});  // from Renderer
        EXPECT_EQ(FindRequiredComponentClasses(59), std::vector<int>{54}); // from Joint
        EXPECT_EQ(FindRequiredComponentClasses(65), std::vector<int>{4});  // from Collider
        EXPECT_EQ(FindRequiredComponentClasses(169), std::vector<int>{180});
        EXPECT_TRUE(FindRequiredComponentClasses(4).empty());
        for (int id : {59, 82, 114})
            EXPECT_TRUE(AllowsMultipleComponents(id)) << id;
        for (int id : {57, 145, 65, 4, 180})
            EXPECT_FALSE(AllowsMultipleComponents(id)) << id;
    });
}

// Requirements are added first, and recursively: 59 on an empty object needs 54, which needs 4,
// giving {4, 54, 59}. A second 59 finds both in place and adds just itself, while a second 145 or
// 65 is refused with a message naming the class and the object.
TEST(GameObjectUtility, AddComponentAddsRequiredComponentsAndRefusesDuplicates)
{
    // Refusals differ in what they leave behind. Class 169 without an audio component adds
    // nothing, so Moat stays empty. Class 56 gets its Transform first and is then refused as
    // abstract, so Moat ends with {4}. The prefab's persistent mark is taken off again once its
    // refusal has been checked.
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        LogCapture log;
        GameObject* castle = Bare("Castle");
        ASSERT_NE(AddComponent(*castle, 23, nullptr, nullptr), nullptr);
        EXPECT_EQ(ClassIDs(*castle), (std::vector<int>{4, 23}));

        GameObject* gate = Bare("Gate");
        std::string error;
        EXPECT_NE(AddComponent(*gate, 59, nullptr, &error), nullptr);
        EXPECT_NE(AddComponent(*gate, 59, nullptr, &error), nullptr);
        EXPECT_EQ(ClassIDs(*gate), (std::vector<int>{4, 54, 59, 59}));
        EXPECT_NE(AddComponent(*gate, 145, nullptr, &error), nullptr);
        EXPECT_EQ(AddComponent(*gate, 145, nullptr, &error), nullptr);
        EXPECT_EQ(error, "Can't add component 'SpringJoint' to Gate because such a component is already added to "
                         "the game object!");
        EXPECT_NE(AddComponent(*gate, 65, nullptr, &error), nullptr);
        EXPECT_EQ(AddComponent(*gate, 65, nullptr, &error), nullptr);
        EXPECT_EQ(error, "Can't add component 'BoxCollider' to Gate because such a component is already added to "
                         "the game object!");

        // An abstract requirement with no concrete component present: nothing is added.
        GameObject* moat = Bare("Moat");
        EXPECT_EQ(AddComponent(*moat, 169, nullptr, &error), nullptr);
        EXPECT_TRUE(Logged(log, "Adding component failed. Add required component of type 'AudioListener' or "
                                "'AudioSource' to the game object 'Moat' first."));
        EXPECT_TRUE(ClassIDs(*moat).empty());

        // Required components added before a later refusal stay.
        EXPECT_EQ(AddComponent(*moat, 56, nullptr, &error), nullptr);
        EXPECT_EQ(error, "Cannot add component of type 'Collider' because it is abstract. Add component of type that "
                         "is derived from 'Collider' instead.");
        EXPECT_EQ(ClassIDs(*moat), std::vector<int>{4});
        EXPECT_EQ(AddComponent(*moat, 1, nullptr, &error), nullptr);
        EXPECT_EQ(error, "Can't add component because 'GameObject' is not derived from Component.");

        // Generated prefabs are read-only.
        GameObject* prefab = Bare("Prefab");
        prefab->SetPersistent(true);
        prefab->SetHideFlags(8);
        EXPECT_EQ(AddComponent(*prefab, 54, nullptr, &error), nullptr);
        EXPECT_EQ(error, "Can't add component 'Rigidbody' to Prefab because the game object is a generated prefab "
                         "and can only be modified through an AssetPostprocessor.");
        prefab->SetPersistent(false);
    });
}

// A lookup by name accepts the "TovakEngine." prefix and reports through the error string.
// Creating from a list of names logs a bad name against the new object and carries on, so "Moat",
// "MeshRenderer", "Drawbridge" give {4, 23} and two log lines. The names must end with nullptr,
// since a variadic call cannot tell their number.
TEST(GameObjectUtility, AddByNameAndCreateGameObject)
{
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        LogCapture log;
        GameObject* tower = Bare("Tower");
        std::string error;
        Component* rigidbody = AddComponentByName(*tower, "TovakEngine.Rigidbody", &error);
        ASSERT_NE(rigidbody, nullptr);
        EXPECT_EQ(rigidbody->GetClassID(), 54);
        EXPECT_EQ(AddComponentByName(*tower, "Drawbridge", &error), nullptr);
        EXPECT_EQ(error, "Can't add component because class 'Drawbridge' doesn't exist!");
        EXPECT_EQ(AddComponentByName(*tower, "TovakEngine.GameObject", &error), nullptr);
        EXPECT_EQ(error, "Can't add component because 'GameObject' is not derived from Component.");

        GameObject* keep = CreateGameObject("Keep", "Moat", "MeshRenderer", "Drawbridge", nullptr);
        ASSERT_NE(keep, nullptr);
        EXPECT_TRUE(keep->IsActive());
        EXPECT_LT(keep->GetInstanceID(), 0);
        EXPECT_STREQ(keep->GetName(), "Keep");
        EXPECT_EQ(ClassIDs(*keep), (std::vector<int>{4, 23}));
        // Components join an active game object, so they are awakened as activated.
        auto* renderer = static_cast<MeshRenderer*>(keep->GetComponentPtrAtIndex(1));
        EXPECT_EQ(renderer->afterLoadModes, (std::vector<int>{8, 4}));
        std::vector<int> lines;
        for (const LogCapture::Entry& entry : log.Entries())
            if (entry.message == "Can't add component because class 'Moat' doesn't exist!" ||
                entry.message == "Can't add component because class 'Drawbridge' doesn't exist!")
                lines.push_back(entry.objectInstanceID == keep->GetInstanceID() ? 1 : 0);
        EXPECT_EQ(lines, (std::vector<int>{1, 1}));

        GameObject* hidden = CreateGameObjectWithHideFlags("Hidden", false, 1, "Transform", nullptr);
        EXPECT_FALSE(hidden->IsActive());
        EXPECT_EQ(hidden->GetHideFlags(), 1);
        EXPECT_EQ(ClassIDs(*hidden), std::vector<int>{4});

        // The seam answers with the engine's utilities when no stand-in is installed.
        const char* const names[] = {"Transform", nullptr};
        GameObject* viaSeam = GetGameObjectUtilityHooks()->CreateGameObject("Seam", names);
        EXPECT_EQ(ClassIDs(*viaSeam), std::vector<int>{4});
    });
}

// Each row must be refused with its own message. The result depends on the last NewScript argument
// together with the class: 5 gives the interface message for IArcher but the abstract one for
// Archer, and 0 leads on to the checks for a missing or a generic class. Refusal comes before any
// change, so the object stays empty and no script is set.
TEST(GameObjectUtility, ScriptChecks)
{
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        LogCapture log;
        FakeScriptingHost host;
        GameObject* wall = Bare("Wall");
        ScriptingClassPtr klass = host.NewClass("Archer", false);
        ScriptingClassPtr iface = host.NewClass("IArcher", false);
        FakeScriptingHost::ClassOf(iface).interface = true;
        ScriptingClassPtr generic = host.NewClass("Archer`1", false);
        FakeScriptingHost::ClassOf(generic).generic = true;

        MonoScript* editorScript = host.NewScript("Inspector", klass, 3);
        FakeScriptingHost::ScriptOf(editorScript).editor = true;
        struct Case
        {
            MonoScript* script;
            const char* error;
        };
        const Case cases[] = {
            {nullptr, "Can't add script behaviour because the script couldn't be found."},
            {host.NewScript("Archer", klass, 4), "Can't add script behaviour Archer. The scripts file name does not "
                                                 "match the name of the class defined in the script!"},
            {editorScript, "Can't add script behaviour Inspector because it is an editor script. To attach a script "
                           "it needs to be outside the 'Editor' folder."},
            {host.NewScript("Archer", klass, -1), "Script Archer has not finished compilation yet. Please wait until "
                                                  "compilation of the script has finished and try again."},
            {host.NewScript("IArcher", iface, 5), "Can't add script behaviour IArcher. The script can't be an "
                                                  "interface!"},
            {host.NewScript("Archer", klass, 5), "Can't add script behaviour Archer. The script class can't be "
                                                 "abstract!"},
            {host.NewScript("Archer", klass, 2), "Can't add script behaviour Archer. The script needs to derive from "
                                                 "MonoBehaviour!"},
            {host.NewScript("Archer", nullptr, 0), "Can't add script behaviour 'Archer'. The script needs to derive "
                                                   "from MonoBehaviour!"},
            {host.NewScript("Archer", generic, 0), "Can't add script behaviour 'Archer'. Generic MonoBehaviours are "
                                                   "not supported."},
        };
        for (const Case& c : cases)
        {
            // Declared inside the loop, so a message left by the previous row cannot satisfy the
            // comparison.
            std::string error;
            EXPECT_EQ(AddComponent(*wall, 114, c.script, &error), nullptr);
            EXPECT_EQ(error, c.error);
        }
        EXPECT_TRUE(ClassIDs(*wall).empty());
        EXPECT_TRUE(host.setScriptCalls.empty());
    });
}

// Quiver asks for Archer in turn, so the requirements form a circle. The null type, the class
// without a script and the requests leading back to Archer are passed over without a log line. The
// list becomes {4, 54, 114, 114}: Quiver at index 2, then Archer, which asked for it.
TEST(GameObjectUtility, ScriptRequirementsAreAddedFirst)
{
    // Script requirements count on removal too: Archer holds both the Rigidbody and the single
    // Quiver. Once a second Quiver is attached the first may go, and the reason string is emptied,
    // so an old reason is not taken for a new one.
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        LogCapture log;
        FakeScriptingHost host;
        ScriptingClassPtr rigidbodyClass = host.NewClass("Rigidbody", true);
        FakeScriptingHost::ClassOf(rigidbodyClass).nameSpace = "tovakengine";
        host.commonClasses[54] = rigidbodyClass;
        ScriptingClassPtr archer = host.NewClass("Archer", false);
        ScriptingClassPtr quiver = host.NewClass("Quiver", false);
        ScriptingClassPtr unknown = host.NewClass("Unknown", false);
        MonoScript* archerScript = host.NewScript("Archer", archer);
        MonoScript* quiverScript = host.NewScript("Quiver", quiver);
        host.scripts[quiver] = quiverScript;
        // Unknown has no script and is skipped; Archer also asks for itself, which must not recurse.
        host.requiredComponents[archer] = {host.NewType(rigidbodyClass), nullptr, host.NewType(unknown),
                                           host.NewType(quiver), host.NewType(archer)};
        host.requiredComponents[quiver] = {host.NewType(archer)};

        GameObject* tower = Bare("Tower");
        std::string error;
        Component* component = AddComponent(*tower, 114, archerScript, &error);
        ASSERT_NE(component, nullptr) << error;
        EXPECT_EQ(ClassIDs(*tower), (std::vector<int>{4, 54, 114, 114}));
        EXPECT_EQ(host.GetScript(*component), archerScript);
        EXPECT_EQ(host.GetScript(*static_cast<Component*>(tower->GetComponentPtrAtIndex(2))), quiverScript);
        EXPECT_EQ(log.Count(), 0u);
        EXPECT_EQ(GetComponentOfClassOrScript(*tower, 114, quiverScript), tower->GetComponentPtrAtIndex(2));
        EXPECT_EQ(GetComponentTypeName(*component), "Archer (Script)");
        EXPECT_EQ(ObjectToDebugString(component), "Tower (Archer)");
        EXPECT_EQ(ObjectToDebugString(tower->GetComponentPtrAtIndex(1)), "Tower (TovakEngine.Rigidbody)");
        EXPECT_EQ(ObjectToDebugString(nullptr), "null");

        // The script depends on the Rigidbody and on Quiver; with a second Quiver one may go.
        std::string why;
        EXPECT_FALSE(CanRemoveComponent(*tower->GetComponentPtrAtIndex(1), &why));
        EXPECT_EQ(why, "Can't remove Rigidbody because Archer (Script) depends on it");
        Component* quiverComponent = tower->GetComponentPtrAtIndex(2);
        EXPECT_FALSE(CanRemoveComponent(*quiverComponent, &why));
        EXPECT_EQ(why, "Can't remove Quiver (Script) because Archer (Script) depends on it");
        ASSERT_NE(AddComponent(*tower, 114, quiverScript, &error), nullptr);
        EXPECT_TRUE(CanRemoveComponent(*quiverComponent, &why));
        EXPECT_EQ(why, "");
    });
}

// DestroyObjectImmediate applies the rule of CanRemoveComponent: on refusal it logs the reason and
// leaves the component in place, so the pointer stays valid. Passing true as the second argument
// skips the rule; the Rigidbody then goes although HingeJoint needs it, leaving {4, 59}.
TEST(GameObjectUtility, RemovalRules)
{
    // The dependency check compares with the class that is listed. The filter names 180 and the
    // source is an 82, so the source may go, even though an audio component was needed to add the
    // filter.
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        LogCapture log;
        GameObject* gate = Bare("Gate");
        AddComponent(*gate, 59, nullptr, nullptr);
        Component* rigidbody = gate->QueryComponentByClassID(54);
        std::string error;
        EXPECT_FALSE(CanRemoveComponent(*rigidbody, &error));
        EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint depends on it");
        DestroyObjectImmediate(rigidbody);
        EXPECT_EQ(log.Count("Can't remove Rigidbody because HingeJoint depends on it"), 1u);
        EXPECT_EQ(gate->QueryComponentByClassID(54), rigidbody);

        Component* transform = gate->QueryComponentByClassID(4);
        EXPECT_FALSE(CanRemoveComponent(*transform, &error));
        EXPECT_EQ(error, "Can't destroy Transform component. If you want to destroy the game object please call "
                         "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
        DestroyObjectImmediate(transform);
        EXPECT_EQ(gate->QueryComponentByClassID(4), transform);

        // The filter requires the abstract AudioBehaviour, not the AudioSource itself.
        GameObject* hall = Bare("Hall");
        Component* source = AddComponent(*hall, 82, nullptr, nullptr);
        ASSERT_NE(AddComponent(*hall, 169, nullptr, nullptr), nullptr);
        EXPECT_TRUE(CanRemoveComponent(*source, &error));
        const int sourceID = source->GetInstanceID();
        DestroyObjectImmediate(source);
        EXPECT_EQ(FindObjectByInstanceId(sourceID), nullptr);
        EXPECT_EQ(ClassIDs(*hall), (std::vector<int>{4, 169}));

        // Forced: the rule is skipped.
        const int rigidbodyID = rigidbody->GetInstanceID();
        DestroyObjectImmediate(rigidbody, true);
        EXPECT_EQ(FindObjectByInstanceId(rigidbodyID), nullptr);
        EXPECT_EQ(ClassIDs(*gate), (std::vector<int>{4, 59}));
    });
}

// Covers two ways in which a component asks for its own destruction while being deactivated. The
// script is marked as being destroyed, so the inner call is refused with one log line and the
// outer one finishes. The camera's inner call may go through, and the outer one must then notice
// that the object is gone, or it would be freed twice.
TEST(GameObjectUtility, DestroyingFromOnDisableHappensOnce)
{
    // In the last part immediate destruction is blocked: the call logs a message and the tower
    // survives. The block is lifted straight after the call, because it would refuse later ones
    // too.
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        LogCapture log;
        FakeScriptingHost host;
        ScriptingClassPtr klass = host.NewClass("Archer", false);
        GameObject* tower = Bare("Tower");
        auto* script = static_cast<MonoBehaviour*>(AddComponent(*tower, 114, host.NewScript("Archer", klass), nullptr));
        ASSERT_NE(script, nullptr);
        script->onDeactivate = [&host](StubBehaviour& self) {
            // The mark must be set before the inner call, which is refused because of it, and
            // removed afterwards so that it covers just the hook. The refusal also means that the
            // script is still alive when the hook returns.
            host.destroying.insert(&self);
            DestroyObjectImmediate(&self);
            host.destroying.erase(&self);
        };
        const int scriptID = script->GetInstanceID();
        DestroyObjectImmediate(script);
        EXPECT_EQ(log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                            "OnDisable or OnDestroy."),
                  1u);
        EXPECT_EQ(FindObjectByInstanceId(scriptID), nullptr);
        EXPECT_TRUE(ClassIDs(*tower).empty());

        // A native component that destroys itself while deactivated is not destroyed again (the
        // Transform it required stays).
        auto* camera = static_cast<Camera*>(AddComponent(*tower, 20, nullptr, nullptr));
        bool once = false;
        camera->onDeactivate = [&once](StubBehaviour& self) {
            if (!once)
            {
                // Set before the inner call, not after it: destroying the camera may deactivate it
                // again and lead back here, and the second entry must then do nothing for the
                // nesting to end.
                once = true;
                DestroyObjectImmediate(&self);
            }
        };
        const int cameraID = camera->GetInstanceID();
        DestroyObjectImmediate(camera);
        EXPECT_EQ(FindObjectByInstanceId(cameraID), nullptr);
        EXPECT_EQ(ClassIDs(*tower), std::vector<int>{4});

        SetImmediateDestructionBlocked(1);
        DestroyObjectImmediate(tower);
        SetImmediateDestructionBlocked(0);
        EXPECT_EQ(log.Count("Destroying object immediately is not permitted during physics trigger and contact "
                            "callbacks. You must use Destroy instead."),
                  1u);
        EXPECT_NE(FindObjectByInstanceId(tower->GetInstanceID()), nullptr);
    });
}

namespace
{
// The destroy hook is a plain function that cannot capture, so it finds its list here. The pointer
// leads to a local vector of the case: set it before installing the hook, and remove the hook
// before the vector goes, as RecordPrepared does not check it.
std::vector<std::string>* s_Prepared = nullptr;
void RecordPrepared(GameObject& gameObject)
{
    s_Prepared->push_back(gameObject.GetName());
}
} // namespace

// Destroying Wing takes Tower along, and the hook sees the parent before the child. The IDs are
// collected beforehand because the pointers cannot be used afterwards; they cover game objects, a
// Transform and a Rigidbody. Wing must also leave Root's child list, which then holds just Gate.
TEST(GameObjectUtility, DestroyingAHierarchy)
{
    // In the second half the camera's hook asks for Root's destruction while that is under way.
    // The inner request is refused with one log line, and the outer call completes and takes Gate
    // along.
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        LogCapture log;
        auto make = [](const char* name, Transform* parent) {
            // Transform is named first, so the Rigidbody lands at index 1, where the ID list below
            // looks for it.
            GameObject* gameObject = CreateGameObject(name, "Transform", "Rigidbody", nullptr);
            Transform* transform = GetTransformOf(*gameObject);
            if (parent != nullptr)
                transform->SetParent(parent, kKeepLocalValues);
            return transform;
        };
        Transform* root = make("Root", nullptr);
        Transform* wing = make("Wing", root);
        Transform* tower = make("Tower", wing);
        Transform* gate = make("Gate", root);
        const int rootID = root->GetGameObjectInstanceID();
        const std::vector<int> ids = {wing->GetGameObjectInstanceID(), tower->GetGameObjectInstanceID(),
                                      tower->GetInstanceID(), tower->GetGameObject()->GetComponentPtrAtIndex(1)->GetInstanceID()};

        std::vector<std::string> prepared;
        s_Prepared = &prepared;
        SetGameObjectDestroyHook(&RecordPrepared);
        DestroyObjectImmediate(wing->GetGameObject());
        EXPECT_EQ(prepared, (std::vector<std::string>{"Wing", "Tower"}));
        for (int id : ids)
            EXPECT_EQ(FindObjectByInstanceId(id), nullptr) << id;
        ASSERT_EQ(root->GetChildrenCount(), 1);
        EXPECT_EQ(root->GetChild(0), gate);

        SetGameObjectDestroyHook(nullptr);

        // A component that destroys its game object again while being deactivated is refused.
        GameObject* rootObject = root->GetGameObject();
        const int gateID = gate->GetInstanceID();
        auto* camera = static_cast<Camera*>(AddComponent(*rootObject, 20, nullptr, nullptr));
        camera->onDeactivate = [rootObject](StubBehaviour&) { DestroyObjectImmediate(rootObject); };
        DestroyObjectImmediate(rootObject);
        EXPECT_EQ(log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                            "OnDisable or OnDestroy."),
                  1u);
        EXPECT_EQ(FindObjectByInstanceId(rootID), nullptr);
        EXPECT_EQ(FindObjectByInstanceId(gateID), nullptr);
    });
}

// A component's destructor that looks at its game object finds it (it outlives its components)
// listing only components not freed yet: on both teardown paths each component leaves the list
// before it is freed.
TEST(GameObjectUtility, TeardownNeverListsAFreedComponent)
{
    // Sends the same set of components through both teardown paths. Destroying gives the counts 2,
    // 1, 0: Rigidbody still sees BoxCollider and MeshRenderer, BoxCollider sees one, and
    // MeshRenderer none. Unloading gives 0 three times.
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        for (bool unload : {false, true})
        {
            SCOPED_TRACE(unload ? "unloaded" : "destroyed");
            GameObject* gameObject = CreateGameObject("Keep", "Transform", "Rigidbody", "BoxCollider", "MeshRenderer",
                                                      nullptr);
            const int count = gameObject->GetComponentCount();
            // The expected counts assume a Transform and three recording stubs, so any other
            // number stops the case here.
            ASSERT_EQ(count, 4);
            struct Seen
            {
                bool ownerFound;
                // Is -1 when the component found no owner, which keeps that apart from an owner
                // with an empty list.
                int listed;
            };
            std::vector<Seen> seen;
            // Starts at 1 because index 0 is the Transform, which is no RecordingComponent, so the
            // cast would be invalid. The hook compares the captured game object by address.
            for (int i = 1; i < count; ++i)
                static_cast<RecordingComponent*>(gameObject->GetComponentPtrAtIndex(i))->onDestroy =
                    [&seen, gameObject](RecordingComponent& self) {
                        GameObject* owner = self.GetGameObject();
                        seen.push_back({owner == gameObject, owner != nullptr ? owner->GetComponentCount() : -1});
                    };
            if (unload)
                DeleteGameObjectAndComponents(gameObject);
            else
                DestroyObjectImmediate(gameObject);
            ASSERT_EQ(seen.size(), 3u);
            for (size_t i = 0; i < seen.size(); ++i)
            {
                EXPECT_TRUE(seen[i].ownerFound) << i;
                // Destroyed in list order, each sees the ones after it; unloading detaches the list first.
                EXPECT_EQ(seen[i].listed, unload ? 0 : static_cast<int>(seen.size() - 1 - i)) << i;
            }
        }
    });
}

// A damaged file can list one child in two hierarchies, or name a parent that does not list the
// child: a hierarchy takes only the children that name it as their parent, and tearing down from
// the roots never reads a parent freed before.
TEST(GameObjectUtility, DamagedHierarchyLinksAtTeardown)
{
    // In the first mismatch Wall lists Gate, but Gate names Keep, so destroying Wall must prepare
    // Wall alone and leave Gate where it is. In the second, Tower names Keep, which does not list
    // it. Keep stands first in the ID list and goes together with Gate; when Tower's turn comes,
    // its parent link leads to freed memory and must not be followed.
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        auto make = [](const char* name) { return GetTransformOf(*CreateGameObject(name, "Transform", nullptr)); };
        Transform* keep = make("Keep");
        Transform* wall = make("Wall");
        Transform* gate = make("Gate");
        gate->SetParent(keep, kKeepLocalValues);
        wall->GetChildrenInternal().push_back(CachedPPtr<Transform>(gate));

        std::vector<std::string> prepared;
        s_Prepared = &prepared;
        SetGameObjectDestroyHook(&RecordPrepared);
        DestroyObjectImmediate(wall->GetGameObject());
        SetGameObjectDestroyHook(nullptr);
        EXPECT_EQ(prepared, (std::vector<std::string>{"Wall"}));
        ASSERT_EQ(keep->GetChildrenCount(), 1);
        EXPECT_EQ(keep->GetChild(0), gate);
        EXPECT_EQ(gate->GetParent(), keep);

        // The tower names the keep as its parent, which does not list it; the keep comes first.
        Transform* tower = make("Tower");
        tower->SetParentInternal(keep);
        const std::vector<int> ids = {keep->GetGameObjectInstanceID(), gate->GetGameObjectInstanceID(),
                                      tower->GetGameObjectInstanceID(), keep->GetInstanceID(), gate->GetInstanceID(),
                                      tower->GetInstanceID()};
        DestroyGameObjectsFromRoots({ids[0], ids[1], ids[2]}, true);
        for (int id : ids)
            EXPECT_EQ(FindObjectByInstanceId(id), nullptr) << id;
    });
}

// In the chain A, B, C the middle Transform is removed by force, while its game object lives on
// without one. Both neighbours must be cut loose: A has no children left and C becomes a root.
// With a link left over, destroying A or C afterwards could reach the freed Transform.
TEST(GameObjectUtility, ForcedTransformRemovalUnlinksTheHierarchy)
{
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        GameObject* a = CreateGameObject("A", "Transform", nullptr);
        GameObject* b = CreateGameObject("B", "Transform", nullptr);
        GameObject* c = CreateGameObject("C", "Transform", nullptr);
        GetTransformOf(*b)->SetParent(GetTransformOf(*a), kKeepLocalValues);
        GetTransformOf(*c)->SetParent(GetTransformOf(*b), kKeepLocalValues);
        DestroyObjectImmediate(GetTransformOf(*b), true);
        EXPECT_EQ(GetTransformOf(*b), nullptr);
        EXPECT_EQ(GetTransformOf(*a)->GetChildrenCount(), 0);
        EXPECT_EQ(GetTransformOf(*c)->GetParent(), nullptr);
        DestroyObjectImmediate(a);
        DestroyObjectImmediate(c);
    });
}

// Tag 0 finds nothing although an object that was given no tag exists. FindMainCamera looks at the
// enabled state as well as the tag: with the first camera off it returns the second, and with both
// off it returns null.
TEST(GameObjectUtility, FindersAndBroadcast)
{
    // The broadcast follows instance IDs: negative run-time IDs in ascending order, then the
    // loaded objects. The listeners are attached in another order, with 1003 first, so the result
    // cannot come from the order of adding.
    EXPECT_IN_FRESH_PROCESS({
        InitializeStubClasses();
        const char* const none[] = {nullptr};
        GameObject* untagged = CreateGameObject("Untagged", none);
        EXPECT_EQ(FindGameObjectWithTag(0), nullptr);
        GameObject* first = CreateGameObject("FirstCamera", "Camera", nullptr);
        GameObject* second = CreateGameObject("SecondCamera", "Camera", nullptr);
        first->SetTag(kMainCameraTag);
        second->SetTag(kMainCameraTag);
        EXPECT_EQ(FindGameObjectWithTag(kMainCameraTag), first);
        std::vector<GameObject*> found;
        FindGameObjectsWithTag(kMainCameraTag, found);
        EXPECT_EQ(found, (std::vector<GameObject*>{first, second}));
        static_cast<Behaviour*>(first->QueryComponentByClassID(20))->SetEnabled(false);
        EXPECT_EQ(FindMainCamera(), second->QueryComponentByClassID(20));
        static_cast<Behaviour*>(second->QueryComponentByClassID(20))->SetEnabled(false);
        EXPECT_EQ(FindMainCamera(), nullptr);

        // Game objects loaded from files (positive IDs) are reached after the run-time ones; one
        // deactivated before its turn is skipped.
        auto loadedObject = [](int instanceID) {
            // The caller picks a positive ID, as a loaded object would have. Activation matters
            // because the broadcast goes to active objects: otherwise 1001 would be skipped for
            // the wrong reason and 1003 would be missing.
            auto* gameObject =
                static_cast<GameObject*>(CreateObjectOfClass(1, instanceID, kMemBaseObject, kCreateObjectDefault));
            gameObject->ResetDefaults();
            gameObject->Activate();
            return gameObject;
        };
        GameObject* skipped = loadedObject(1001);
        GameObject* loaded = loadedObject(1003);
        std::vector<int> order;
        for (GameObject* gameObject : {loaded, skipped, untagged, first})
        {
            auto* listener = static_cast<TestComponent*>(AddComponent(*gameObject, 217, nullptr, nullptr));
            listener->onMessage = [&order, skipped](RecordingComponent& self, int) {
                order.push_back(self.GetGameObjectInstanceID());
                // Runs on each message, but the first one already settles it: it reaches a
                // run-time object, so 1001 is inactive before its turn and stays out of the
                // expected list.
                skipped->Deactivate(kNormalDeactivate);
            };
        }
        MessageData data;
        SendMessageToEveryActiveGameObject(kOnLayersChanged, data);
        std::vector<int> expected = {untagged->GetInstanceID(), first->GetInstanceID()};
        std::sort(expected.begin(), expected.end());
        expected.push_back(1003);
        EXPECT_EQ(order, expected);
    });
}
