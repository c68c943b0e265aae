// The managed Rigidbody, ConstantForce and CharacterController against the engine, over the
// recording kit.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <memory>
#include <string>

#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/Runtime/Mono/PhysicsScriptingSupport.h"
#include "tests/TestSupport/FreshProcess.h"

using MonoBehaviourTesting::Scripts;

namespace
{
// Each method packs its findings into one string, so the C++ side compares a single value: T and F
// are booleans, N is a caught NullReferenceException and "no" means nothing was raised. Destroyed
// fetches its components into locals first, because it must go on calling them after their native
// objects are gone. The log field is static, so hits from several messages add up and can be read
// without an instance.
const char* kRigidbodySource = R"(
using TovakEngine;
public class Driver : MonoBehaviour
{
    static string Say(bool value) { return value ? "T" : "F"; }
    static string Nre(System.Action action)
    {
        try { action(); return "no"; }
        catch (System.NullReferenceException) { return "N"; }
    }
    public string Bodies()
    {
        Rigidbody body = rigidbody;
        string r = "";
        body.AddForce(1, 2, 3);
        body.AddExplosionForce(5, new Vector3(0.5f, -3, 0), 8);
        body.AddExplosionForce(5, new Vector3(0.5f, -3, 0), 8, 0.0f, ForceMode.Force);
        RaycastHit hit;
        r += Say(body.SweepTest(new Vector3(0, 0, 0), out hit)) + Say(hit.collider == null);
        r += body.SweepTestAll(new Vector3(0, 0, 0)).Length + ",";
        body.SweepTest(new Vector3(0, 0, 2), out hit);
        body.collisionDetectionMode = CollisionDetectionMode.Continuous;
        r += (int)body.collisionDetectionMode + ",";
        body.SetDensity(2);
        r += Say(body.mass > 0) + ",";
        constantForce.force = new Vector3(0, 7, 0);
        r += constantForce.force.y + ",";
        return r;
    }
    public string Destroyed()
    {
        Rigidbody body = rigidbody;
        CharacterController controller = collider as CharacterController;
        ConstantForce push = constantForce;
        Object.DestroyImmediate(push);
        Object.DestroyImmediate(body);
        Object.DestroyImmediate(controller);
        RaycastHit hit;
        string r = Say(body.SweepTest(new Vector3(0, 0, 0), out hit)) + body.SweepTestAll(new Vector3(0, 0, 0)).Length;
        r += Nre(() => body.AddForce(1, 0, 0)) + Nre(() => { float m = body.mass; }) + Nre(() => body.mass = 1);
        r += Nre(() => { Vector3 v = body.velocity; }) + Nre(() => body.SweepTest(new Vector3(0, 0, 1), out hit));
        r += Nre(() => controller.Move(new Vector3(1, 0, 0))) + Nre(() => { bool g = controller.isGrounded; });
        r += Nre(() => controller.center = new Vector3(0, 0, 0)) + Nre(() => push.force = new Vector3(0, 0, 0));
        Rigidbody none = null;
        r += Nre(() => { float m = none.mass; });
        return r;
    }
    public string Controller()
    {
        CharacterController controller = collider as CharacterController;
        string r = "";
        controller.radius = 2;
        controller.slopeLimit = 30;
        controller.stepOffset = 0.5f;
        r += controller.radius + "/" + controller.slopeLimit + "/" + controller.stepOffset + ",";
        CollisionFlags flags = controller.Move(new Vector3(1, 0, 0));
        r += (int)flags + Say(controller.isGrounded) + (int)controller.collisionFlags + ",";
        return r;
    }
    public static string log = "";
    void OnControllerColliderHit(ControllerColliderHit hit)
    {
        log += hit.controller.name + ":" + hit.collider.name + ":" + hit.point.x + ":" + hit.normal.x + ":" +
               hit.moveDirection.x + ":" + hit.moveLength + ";";
    }
}
)";

struct RigidbodyWorld
{
    // The order matters: the fake kit is installed first so that physics starts on it, and the
    // scripts are loaded before physics is started for them. The load result goes into ready,
    // since a constructor cannot hold a fatal assertion; each test checks it before using the
    // world.
    RigidbodyWorld()
    {
        kit.Install();
        scripts = std::make_unique<Scripts>();
        ready = scripts->Load(kRigidbodySource);
        manager = StartPhysicsForScripts();
    }
    // Builds an object at the origin carrying the Driver script and the requested components. With
    // body set it gets a Rigidbody, a BoxCollider and a ConstantForce together, as the Bodies
    // script uses the force component as well.
    MonoBehaviour* Make(const char* name, bool body, bool controller)
    {
        Tovak::GameObject* gameObject = NewGameObjectAt(name, Vector3f(0, 0, 0));
        MonoBehaviour* driver = scripts->NewBehaviour("Driver");
        gameObject->AddComponentInternal(*driver);
        if (body)
        {
            AddResetComponent<Rigidbody>(*gameObject);
            AddResetComponent<BoxCollider>(*gameObject);
            AddResetComponent<ConstantForce>(*gameObject);
        }
        if (controller)
            AddResetComponent<CharacterController>(*gameObject);
        // Activation comes last, so the object wakes with its full set of components and not with
        // the script alone.
        gameObject->Activate();
        return driver;
    }
    // Declared first and therefore destroyed last, so the kit outlives the scripts held below it.
    FakePhysicsKit kit;
    // Held by pointer so that it can be built after the kit is installed; a plain member would be
    // constructed before the constructor's body runs.
    std::unique_ptr<Scripts> scripts;
    PhysicsManager* manager = nullptr;
    bool ready = false;
};
} // namespace

// The string "FT0,1,T,7," reads: the zero sweep misses, its hit has no collider, the zero
// sweep-all finds 0, the detection mode is 1, the mass is above 0 and the force's y is 7. Both
// explosions must record equal arguments, which proves that the short overload passes modifier 0
// and mode Force. The script asks for three sweeps and only the one along (0, 0, 2) may reach the
// kit.
TEST(RigidbodyControllerBindings, OverloadsPassTheirDefaultsAndZeroSweepsAskNothing)
{
    // Calls are cleared after setup so that index 0 is the script's own AddForce, and again before
    // the fixed update so that it is the constant force. Setting the force only stores it; the
    // update is what sends (0, 7, 0) to the actor.
    EXPECT_IN_FRESH_PROCESS({
        RigidbodyWorld world;
        ASSERT_TRUE(world.ready);
        MonoBehaviour* driver = world.Make("Body", true, false);
        world.kit.ClearCalls();
        EXPECT_EQ(InvokeForString(*driver, "Bodies"), "FT0,1,T,7,");
        // Three floats: mode 0.
        EXPECT_EQ(world.kit.Calls("NxActor::addForce").at(0).args, (std::vector<double>{1, 2, 3, 0, 1}));
        // The shortest explosion: upwards modifier 0.
        const std::vector<FakePhysicsKit::Call> explosions = world.kit.Calls("NxActor::addForceAtPos");
        ASSERT_EQ(explosions.size(), 2u);
        EXPECT_EQ(explosions[0].args, explosions[1].args);
        // Only the unit sweep reached the kit, over 1e6 for an unlimited distance.
        const std::vector<FakePhysicsKit::Call> sweeps = world.kit.Calls("NxActor::linearSweep");
        ASSERT_EQ(sweeps.size(), 1u);
        EXPECT_EQ(sweeps[0].args[2], 1e6);
        // The mode was stored before anything was applied; a property change acts at the next step.
        auto* force = static_cast<ConstantForce*>(driver->GetGameObject()->QueryComponentByClassID(75));
        EXPECT_EQ(force->m_Force, Vector3f(0, 7, 0));
        world.kit.ClearCalls();
        GetFixedBehaviourManager().Update();
        EXPECT_EQ(world.kit.Calls("NxActor::addForce").at(0).args, (std::vector<double>{0, 7, 0, 0, 1}));
    });
}

// Expects F and 0 first: a sweep with a zero direction is answered even on a destroyed body,
// whereas the unit sweep later raises. The ten N that follow are five body calls, two controller
// reads or moves, the controller's centre, the constant force, and a reference that was null from
// the start.
TEST(RigidbodyControllerBindings, DestroyedComponentsRaiseNullReference)
{
    EXPECT_IN_FRESH_PROCESS({
        RigidbodyWorld world;
        ASSERT_TRUE(world.ready);
        MonoBehaviour* driver = world.Make("Both", true, true);
        EXPECT_EQ(InvokeForString(*driver, "Destroyed"), "F0NNNNNNNNNN");
    });
}

// The kit is given two hits that differ only in length, 0.25 and 0.5. Both must arrive as separate
// messages, in order, so hits on the same collider are not merged. "Walker" comes from the
// controller and "Wall" from the box whose shape the records carry.
TEST(RigidbodyControllerBindings, ControllerMembersAndOneManagedHitPerRecord)
{
    // The hits and flags are scripted before the call, because Move consumes them. Flags of 5 come
    // back from Move and from collisionFlags and count as grounded, which gives "5T5" after the
    // three settings read back as 2/30/0.5. The log is a static field, so it is read through the
    // class's vtable and not from the driver object.
    EXPECT_IN_FRESH_PROCESS({
        RigidbodyWorld world;
        ASSERT_TRUE(world.ready);
        MonoBehaviour* wall = world.Make("Wall", true, false);
        MonoBehaviour* driver = world.Make("Walker", false, true);
        NxControllerShapeHit first;
        first.shape = static_cast<BoxCollider*>(wall->GetGameObject()->QueryComponentByClassID(65))->GetShape();
        first.worldPos = NxExtendedVec3(1.5, 0, 0);
        first.worldNormal = NxVec3(-1, 0, 0);
        first.dir = NxVec3(1, 0, 0);
        first.length = 0.25f;
        NxControllerShapeHit second = first;
        second.length = 0.5f;
        world.kit.scriptedMoveHits = {first, second};
        world.kit.scriptedMoveFlags = 5;
        EXPECT_EQ(InvokeForString(*driver, "Controller"), "2/30/0.5,5T5,");
        MonoClassField* logField = mono_class_get_field_from_name(world.scripts->Class("", "Driver"), "log");
        MonoObject* log = nullptr;
        mono_field_static_get_value(mono_class_vtable(mono_domain_get(), world.scripts->Class("", "Driver")), logField,
                                    &log);
        EXPECT_EQ(ManagedString(log), "Walker:Wall:1.5:-1:1:0.25;Walker:Wall:1.5:-1:1:0.5;");
    });
}
