// The managed physics classes against the engine: collisions delivered to scripts, and the
// queries of TovakEngine.Physics with their records, over the recording kit.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <deque>
#include <limits>
#include <memory>
#include <string>

#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/Runtime/Mono/PhysicsScriptingSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

using MonoBehaviourTesting::Scripts;

namespace
{
// Probe and Other both append the Collision they receive to Probe.seen, and only Probe traces it,
// so the list counts receivers while the trace describes each Probe's view. Checks.Run joins its
// results with commas into one string that the C++ test compares whole, so adding, removing or
// moving a step changes the expected text. Later steps reuse hit: the ray along z is cast again
// before the texture coordinates are read, because the earlier miss left hit without a collider.
// The collider is destroyed last because the earlier queries still need it.
const char* kPhysicsSource = R"(
using TovakEngine;
using System.Collections;
public class Probe : MonoBehaviour
{
    public static ArrayList seen = new ArrayList();
    public static bool destroyOther;
    void OnCollisionEnter(Collision c)
    {
        seen.Add(c);
        ContactPoint p = c.contacts[0];
        Trace.Add(name + ":" + (c.rigidbody == null ? "static" : c.rigidbody.name) + ":" + c.collider.name + ":" +
                  c.gameObject.name + ":" + c.transform.name + ":" + c.other.name + ":" + p.normal.y + ":" +
                  c.relativeVelocity.y + ":" + p.thisCollider.name + ":" + p.otherCollider.name);
        if (destroyOther)
        {
            DestroyImmediate(c.collider);
            Destroy(c.collider);
        }
    }
    public static bool Distinct() { return seen.Count == 2 && !object.ReferenceEquals(seen[0], seen[1]); }
}
public class Other : MonoBehaviour
{
    void OnCollisionEnter(Collision c) { Probe.seen.Add(c); }
}
public static class Checks
{
    static string Say(bool value) { return value ? "T" : "F"; }
    public static string Run()
    {
        string r = "";
        Vector3 o = new Vector3(0, 0, 0);
        RaycastHit hit;
        // A zero direction: false, no kit call; any length: the same hit.
        r += Say(Physics.Raycast(o, new Vector3(0, 0, 0))) + Say(Physics.Raycast(o, new Vector3(0, 0, 0), out hit));
        r += Say(Physics.RaycastAll(o, new Vector3(0, 0, 0)).Length == 0) + ",";
        Physics.Raycast(o, new Vector3(0, 0, 1), out hit);
        float unit = hit.distance;
        Physics.Raycast(o, new Vector3(0, 0, 7), out hit);
        r += Say(hit.distance == unit && unit > 0) + hit.collider.name + hit.transform.name + ",";
        // Fresh arrays on every call.
        RaycastHit[] a = Physics.RaycastAll(o, new Vector3(0, 0, 1));
        RaycastHit[] b = Physics.RaycastAll(o, new Vector3(0, 0, 1));
        r += a.Length + Say(!object.ReferenceEquals(a, b)) + a[0].collider.name + ",";
        // A miss leaves the collider null.
        r += Say(Physics.Raycast(o, new Vector3(0, 0, -1), out hit)) + Say(hit.collider == null) + ",";
        // Layer 2 is skipped by default, except by OverlapSphere.
        Vector3 hidden = new Vector3(50, 0, 0);
        r += Say(Physics.Raycast(o, new Vector3(1, 0, 0))) + Say(Physics.Raycast(o, new Vector3(1, 0, 0), 100, -1));
        r += Say(Physics.CheckSphere(hidden, 1)) + Physics.OverlapSphere(hidden, 1).Length + ",";
        r += Say(Physics.Linecast(o, o)) + Say(Physics.Linecast(o, new Vector3(0, 0, 20))) + ",";
        RaycastHit made = new RaycastHit();
        made.barycentricCoordinate = new Vector3(0.25f, 0.5f, 9);
        Vector3 bary = made.barycentricCoordinate;
        r += bary.x + "/" + bary.y + "/" + bary.z + ",";
        Physics.Raycast(o, new Vector3(0, 0, 1), out hit);
        r += Say(hit.lightmapCoord == hit.textureCoord2) + hit.textureCoord.x + ",";
        Physics.penetrationPenaltyForce = 5;
        r += Physics.penetrationPenaltyForce + ",";
        Physics.gravity = new Vector3(0, -3, 0);
        Physics.bounceTreshold = 4;
        Physics.solverIterationCount = 250;
        r += Physics.gravity.y + "/" + Physics.bounceThreshold + "/" + Physics.solverIterationCount + ",";
        Physics.IgnoreLayerCollision(3, 4);
        r += Say(Physics.GetIgnoreLayerCollision(4, 3)) + ",";
        try { Physics.IgnoreCollision(null, hit.collider); r += "no exception"; }
        catch (System.NullReferenceException) { r += "NRE"; }
        r += ",";
        // The hit outlives its collider: no transform then.
        Object.DestroyImmediate(hit.collider);
        r += Say(hit.transform == null) + Say(hit.collider == null) + hit.textureCoord.y;
        return r;
    }
}
)";

// Brings up the kit, the scripts and the physics manager in the order they depend on one another.
// It changes process-wide state such as the manager table, which is why the tests create it inside
// a fresh process.
struct PhysicsScripting
{
    PhysicsScripting()
    {
        // The kit has to be installed before StartPhysicsForScripts, whose InitializePhysics call
        // would otherwise run without the recording kit in place.
        kit.Install();
        scripts = std::make_unique<Scripts>();
        // The result is kept instead of asserted here because a fatal gtest assertion cannot be
        // used in a constructor; each test asserts on ready before it makes objects.
        ready = scripts->Load(kPhysicsSource);
        // Runs after Load because StartPhysicsForScripts builds the message tables again and
        // expects the script classes to be loaded by then.
        manager = StartPhysicsForScripts();
    }

    // A game object with a box collider (and a body), its scripts first; active.
    Tovak::GameObject* Make(const char* name, const Vector3f& position, bool withBody,
                            std::initializer_list<const char*> behaviours = {})
    {
        Tovak::GameObject* gameObject = NewGameObjectAt(name, position);
        // Each name must be a behaviour class in kPhysicsSource. The order of the list is the
        // order in which the scripts are attached.
        for (const char* behaviour : behaviours)
            gameObject->AddComponentInternal(*scripts->NewBehaviour(behaviour));
        // Without a body the collider is static, and scripts then see a null Collision.rigidbody.
        // The body is attached ahead of the box, so it is already there when the collider joins
        // the object.
        if (withBody)
        {
            auto* body = static_cast<Rigidbody*>(
                CreateObjectOfClass(Rigidbody::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            gameObject->AddComponentInternal(*body);
            body->ResetDefaults();
        }
        auto* box = static_cast<BoxCollider*>(
            CreateObjectOfClass(BoxCollider::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        gameObject->AddComponentInternal(*box);
        box->ResetDefaults();
        // Activation waits until every component is attached and reset, so that none of them goes
        // live with the others still missing.
        gameObject->Activate();
        return gameObject;
    }
    // The cast is unchecked and holds only while the fake kit supplies the scene, which the
    // constructor arranges.
    FakeScene& Scene() { return *static_cast<FakeScene*>(GetPhysicsScene()); }

    // Declared first so that it is destroyed last: members go in reverse order, and the scripts
    // are torn down while the kit still exists.
    FakePhysicsKit kit;
    std::unique_ptr<Scripts> scripts;
    PhysicsManager* manager = nullptr;
    bool ready = false;
};

// Gives null when the object has no such component, which the collision test uses to see that a
// collider is really gone.
template <class T>
T* ComponentOf(Tovak::GameObject& gameObject)
{
    return static_cast<T*>(gameObject.QueryComponentByClassID(T::GetClassIDStatic()));
}

// Runs a static managed method without parameters from the global namespace. An exception is
// printed and fails the test, but the helper still returns, since EXPECT_EQ does not stop the
// caller. Value results come back boxed, so a bool has to be unboxed by the caller.
MonoObject* InvokeStatic(Scripts& scripts, const char* className, const char* method)
{
    MonoMethod* found = mono_class_get_method_from_name(scripts.Class("", className), method, 0);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, nullptr, &exception);
    if (exception != nullptr)
        mono_print_unhandled_exception(exception);
    EXPECT_EQ(exception, nullptr);
    return result;
}
} // namespace

// Queues one touching pair by hand and lets a fixed step deliver it to both objects. The same pair
// is queued a second time with destroyOther set, to check what scripts may destroy during the
// callback.
TEST(PhysicsBindings, EachReceiverGetsItsOwnCollisionSeenFromItsSide)
{
    // The crate moves at -2 and the floor at 0, so the crate reads a relative velocity of 0 - (-2)
    // = 2 and the floor reads -2. Three scripts receive the contact, giving three entries in seen;
    // removing entry 0, the crate's, leaves the floor's two for Distinct. In the second step only
    // the two Probe scripts destroy anything, each the other object's collider, hence two log
    // messages. Both colliders survive until RunDelayedCalls carries out the Destroy requests.
    EXPECT_IN_FRESH_PROCESS({
        PhysicsScripting world;
        ASSERT_TRUE(world.ready);
        Tovak::GameObject* body = world.Make("Crate", Vector3f(0, 1, 0), true, {"Probe"});
        Tovak::GameObject* ground = world.Make("Floor", Vector3f(0, 0, 0), false, {"Probe", "Other"});
        ComponentOf<Rigidbody>(*body)->SetVelocity(Vector3f(0, -2, 0));
        NxContactPoint point;
        point.shapes[0] = ComponentOf<BoxCollider>(*body)->GetShape();
        point.shapes[1] = ComponentOf<BoxCollider>(*ground)->GetShape();
        point.normal = NxVec3(0, 1, 0);
        NxContactPair pair;
        pair.actors[0] = &point.shapes[0]->getActor();
        pair.actors[1] = &point.shapes[1]->getActor();
        pair.points = &point;
        pair.pointCount = 1;
        world.Scene().QueueContact(pair, NX_NOTIFY_ON_START_TOUCH);
        world.manager->FixedSimulationStep();
        // The crate sees the static floor (no body; the collider's object), the floor the crate;
        // normals and velocities are each other's negated.
        EXPECT_EQ(world.scripts->Trace(), "Crate:static:Floor:Floor:Floor:Floor:1:2:Crate:Floor;"
                                          "Floor:Crate:Crate:Crate:Crate:Crate:-1:-2:Floor:Crate;");
        // The floor's two scripts got two Collision objects (the crate's is the first entry).
        MonoClass* probe = world.scripts->Class("", "Probe");
        MonoClassField* seenField = mono_class_get_field_from_name(probe, "seen");
        MonoObject* seen = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), probe), seenField, &seen);
        ASSERT_NE(seen, nullptr);
        MonoMethod* removeAt = mono_class_get_method_from_name(mono_object_get_class(seen), "RemoveAt", 1);
        int first = 0;
        void* args[1] = {&first};
        mono_runtime_invoke(removeAt, seen, args, nullptr);
        EXPECT_TRUE(*static_cast<MonoBoolean*>(mono_object_unbox(InvokeStatic(*world.scripts, "Probe", "Distinct"))));

        // Immediate destruction is refused inside the callbacks; delayed destruction goes ahead.
        MonoClassField* destroyField = mono_class_get_field_from_name(probe, "destroyOther");
        MonoBoolean yes = 1;
        mono_field_static_set_value(mono_class_vtable(mono_domain_get(), probe), destroyField, &yes);
        LogCapture log;
        world.Scene().QueueContact(pair, NX_NOTIFY_ON_START_TOUCH);
        world.manager->FixedSimulationStep();
        world.scripts->Trace();
        EXPECT_EQ(log.Count("Destroying object immediately is not permitted during physics trigger and contact "
                            "callbacks. You must use Destroy instead."),
                  2u);
        EXPECT_NE(ComponentOf<BoxCollider>(*ground), nullptr);
        world.scripts->RunDelayedCalls();
        EXPECT_EQ(ComponentOf<BoxCollider>(*ground), nullptr);
        EXPECT_EQ(ComponentOf<BoxCollider>(*body), nullptr);
    });
}

// Target lies on the z axis at 10 and Hidden on the x axis at 50 in layer 2, so each ray direction
// picks out one object. The recorded calls are cleared after the set-up because the checks index
// them from 0.
TEST(PhysicsBindings, ScriptQueriesNormaliseTheirDirectionsAndFillFreshRecords)
{
    // In the expected text FTF1 is Hidden missed by the default mask, hit with mask -1, missed by
    // CheckSphere and found by OverlapSphere. The barycentric value set as 0.25, 0.5, 9 reads back
    // with x = 1 - 0.25 - 0.5 = 0.25, followed by the two stored numbers. The iteration count of
    // 250 comes back as 100, and the penalty force as 0 whatever was set. The three any-shape
    // calls are the two rays along x and the Linecast to z 20; the Linecast from a point to itself
    // makes none. Mask 0xfffffffb has only bit 2 clear.
    EXPECT_IN_FRESH_PROCESS({
        PhysicsScripting world;
        ASSERT_TRUE(world.ready);
        world.Make("Target", Vector3f(0, 0, 10), false);
        world.Make("Hidden", Vector3f(50, 0, 0), false)->SetLayer(2);
        world.kit.ClearCalls();
        LogCapture log;
        const std::string result = ManagedString(InvokeStatic(*world.scripts, "Checks", "Run"));
        EXPECT_EQ(result, "FFT,TTargetTarget,1TTarget,FT,FTF1,FT,0.25/0.25/0.5,T0,0,-3/4/100,T,NRE,TT0");
        // The three zero-direction queries never reached the kit: the first call is the unit ray.
        const std::vector<FakePhysicsKit::Call> closest = world.kit.Calls("NxScene::raycastClosestShape");
        ASSERT_FALSE(closest.empty());
        EXPECT_EQ(closest[0].args[5], 1.0);
        // Any direction length reaches the kit as a unit vector with the distance unchanged.
        EXPECT_EQ(closest[1].args[5], 1.0);
        EXPECT_EQ(closest[1].args[7], static_cast<double>(std::numeric_limits<float>::max()));
        EXPECT_EQ(world.kit.Count("NxScene::raycastAnyShape"), 3);
        EXPECT_EQ(world.kit.Calls("NxScene::raycastAnyShape")[0].args[6], static_cast<double>(0xfffffffbu));
        EXPECT_EQ(log.Count(), 0u);
    });
}
