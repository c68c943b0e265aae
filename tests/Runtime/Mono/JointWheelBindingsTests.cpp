// The managed joints and wheel collider against the engine over the recording kit: record
// copies, the freeSpin slot, connected bodies, ground hits and destroyed components; and the
// registered names against the managed externs.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <algorithm>
#include <any>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "Classes/RegisterAllInternalCalls.h"
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/Fake/FakeWheelShape.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Runtime/ExportGenerated/JointBindings.h"
#include "Runtime/ExportGenerated/WheelColliderBindings.h"
#include "tests/Runtime/ExportGenerated/BindingTableTestSupport.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/Runtime/Mono/PhysicsScriptingSupport.h"
#include "tests/TestSupport/FreshProcess.h"

using MonoBehaviourTesting::Scripts;

namespace
{
// Each public method of Driver is one scripted scenario that packs what it read back into a
// string, so a test can compare a whole sequence at once. Say turns a bool into T or F. Nre runs
// an action and gives N only for a NullReferenceException: a call that passes gives "no", and an
// exception of another kind leaves the method. A changed separator, or a read moved within a
// method, also changes the expected literal in the C++ test.
const char* kSource = R"(
using TovakEngine;
public class Driver : MonoBehaviour
{
    static string Say(bool value) { return value ? "T" : "F"; }
    static string Nre(System.Action action)
    {
        try { action(); return "no"; }
        catch (System.NullReferenceException) { return "N"; }
    }
    public Rigidbody other;
    public string Hinges()
    {
        HingeJoint hinge = GetComponent<HingeJoint>();
        string r = Say(hinge.breakForce == float.PositiveInfinity) + ",";
        JointLimits limits = hinge.limits;
        limits.min = 60;
        limits.max = 20;
        hinge.limits = limits;
        r += hinge.limits.min + "/" + hinge.limits.max + ",";
        JointMotor motor = hinge.motor;
        motor.freeSpin = true;
        motor.force = 3;
        hinge.motor = motor;
        r += Say(hinge.motor.freeSpin) + hinge.motor.force + ",";
        hinge.connectedBody = other;
        r += Say(hinge.connectedBody == other) + ",";
        Object.DestroyImmediate(other);
        r += Say(hinge.connectedBody == null) + ",";
        hinge.connectedBody = null;
        hinge.anchor = new Vector3(0, 2, 0);
        hinge.useSpring = true;
        r += hinge.anchor.y + Say(hinge.useSpring) + Say(hinge.useMotor) + ",";
        return r;
    }
    public string FreeSpinOff()
    {
        HingeJoint hinge = GetComponent<HingeJoint>();
        JointMotor motor = hinge.motor;
        motor.freeSpin = false;
        hinge.motor = motor;
        return Say(hinge.motor.freeSpin);
    }
    public string Springs()
    {
        SpringJoint spring = GetComponent<SpringJoint>();
        spring.minDistance = 2;
        spring.damper = 4;
        return spring.minDistance + "/" + spring.damper;
    }
    public string Wheels()
    {
        WheelCollider wheel = GetComponent<WheelCollider>();
        string r = wheel.radius + "/" + wheel.suspensionDistance + "/" + wheel.suspensionSpring.spring + "/" +
                   wheel.forwardFriction.extremumValue + ",";
        wheel.steerAngle = 30;
        wheel.motorTorque = 5;
        wheel.mass = 0;
        r += wheel.steerAngle + "/" + wheel.motorTorque + "/" + wheel.mass + ",";
        WheelHit hit = new WheelHit();
        hit.force = 42;
        r += Say(wheel.GetGroundHit(out hit)) + hit.force + Say(wheel.isGrounded) + ",";
        return r;
    }
    public string Grounded()
    {
        WheelCollider wheel = GetComponent<WheelCollider>();
        WheelHit hit;
        bool grounded = wheel.GetGroundHit(out hit);
        return Say(grounded) + hit.force + "/" + hit.forwardSlip + "/" + hit.point.z + "/" + hit.collider.name + "/" +
               wheel.rpm;
    }
    public string Character()
    {
        CharacterJoint joint = GetComponent<CharacterJoint>();
        SoftJointLimit low = joint.lowTwistLimit;
        low.limit = -200;
        low.bouncyness = 0.5f;
        joint.lowTwistLimit = low;
        Quaternion before = joint.targetRotation;
        joint.targetRotation = new Quaternion(0, 0.6f, 0, 0.8f);
        return joint.lowTwistLimit.limit + "/" + joint.lowTwistLimit.bounciness + "/" +
               Say(joint.targetRotation.y == before.y);
    }
    public string Configurable()
    {
        ConfigurableJoint joint = GetComponent<ConfigurableJoint>();
        joint.swapBodies = true;
        joint.swapBodies = true;
        joint.angularXMotion = ConfigurableJointMotion.Limited;
        JointDrive drive = joint.slerpDrive;
        drive.mode = JointDriveMode.Velocity;
        drive.maximumForce = 7;
        joint.slerpDrive = drive;
        joint.projectionAngle = 5;
        return Say(joint.swapBodies) + (int)joint.angularXMotion + "/" + (int)joint.slerpDrive.mode + "/" +
               joint.slerpDrive.maximumForce + "/" + joint.projectionAngle;
    }
    public string Destroyed()
    {
        HingeJoint hinge = GetComponent<HingeJoint>();
        WheelCollider wheel = GetComponent<WheelCollider>();
        ConfigurableJoint joint = GetComponent<ConfigurableJoint>();
        Object.DestroyImmediate(hinge);
        Object.DestroyImmediate(wheel);
        Object.DestroyImmediate(joint);
        WheelHit hit;
        string r = Nre(() => { float f = hinge.breakForce; }) + Nre(() => hinge.axis = new Vector3(1, 0, 0));
        r += Nre(() => { JointLimits l = hinge.limits; }) + Nre(() => hinge.useMotor = true);
        r += Nre(() => { float f = wheel.rpm; }) + Nre(() => wheel.radius = 1) + Nre(() => wheel.GetGroundHit(out hit));
        r += Nre(() => { Vector3 c = wheel.center; }) + Nre(() => joint.swapBodies = true);
        r += Nre(() => { SoftJointLimit l = joint.linearLimit; });
        return r;
    }
}
)";

// The engine and scripting set-up of one test. A test checks ready before it calls Make, because
// Make creates its driver from the scripts loaded here.
struct JointWheelWorld
{
    JointWheelWorld()
    {
        // The recording kit goes in first, ahead of StartPhysicsForScripts, so that the calls
        // physics makes from its start can be recorded and answered by it.
        kit.Install();
        scripts = std::make_unique<Scripts>();
        // A constructor returns nothing, so the fatal gtest assertions cannot be used in it. The
        // result of the load is kept for the test body to assert on.
        ready = scripts->Load(kSource);
        manager = StartPhysicsForScripts();
    }
    // A body with a box, the driver and the components the test adds before activation.
    MonoBehaviour* Make(const char* name, const std::function<void(Tovak::GameObject&)>& add = {}, bool activate = true)
    {
        // The order matters: driver, body and box are on the object before add runs, so a joint or
        // wheel added by the test finds its Rigidbody in place, and activation comes last with the
        // whole set of components present.
        Tovak::GameObject* gameObject = NewGameObjectAt(name, Vector3f(0, 0, 0));
        MonoBehaviour* driver = scripts->NewBehaviour("Driver");
        gameObject->AddComponentInternal(*driver);
        AddResetComponent<Rigidbody>(*gameObject);
        AddResetComponent<BoxCollider>(*gameObject);
        // An empty std::function throws when called, and empty is the default here, so it is
        // tested first.
        if (add)
            add(*gameObject);
        // With activate false the object stays inactive and the caller activates it later. The
        // spring test relies on this to write members while no kit joint exists yet.
        if (activate)
            gameObject->Activate();
        return driver;
    }
    // Assigns a reference field of the managed driver from native code, as a scene reference would
    // be. The field name must exist on the script class, since the lookup result goes straight
    // into the write.
    void SetField(MonoBehaviour& driver, const char* field, Object* value)
    {
        MonoObject* instance = driver.GetInstance();
        MonoClassField* found = mono_class_get_field_from_name(mono_object_get_class(instance), field);
        // For a field of reference type, Mono takes the object pointer itself as the value and not
        // the address of a variable holding it. A null value therefore clears the field.
        mono_field_set_value(instance, found, value != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(value)) : nullptr);
    }
    // Declared first and so destroyed last: the scripts below are torn down while the kit object
    // still exists.
    FakePhysicsKit kit;
    // Held by pointer so that its construction can wait until the constructor body has installed
    // the kit. A plain member would be built before that body runs.
    std::unique_ptr<Scripts> scripts;
    PhysicsManager* manager = nullptr;
    bool ready = false;
};

// The registration callback is a plain function with no context argument, so its counts need
// static storage. They outlive a single test, and a user clears them before counting.
std::map<std::string, int>& StartUpCounts()
{
    static std::map<std::string, int> counts;
    return counts;
}

// Counts names instead of collecting them in a set, so that a name registered twice shows up as 2
// and does not vanish as a duplicate.
void CountRegistration(const char* name, const void*)
{
    ++StartUpCounts()[name];
}
} // namespace

// Checks the tables from three sides: the distinct names in each table, the externs the managed
// class declares, and what start-up really registers. A call added to one side alone makes one of
// the comparisons fail.
TEST(JointWheelBindingTables, TheCallsMatchTheExternsAndRegisterOnceAtStartUp)
{
    ASSERT_TRUE(MonoTestRuntime::Get().Error().empty()) << MonoTestRuntime::Get().Error();
    struct Case
    {
        const char* className;
        std::span<const ScriptingInternalCall> calls;
        size_t count;
    };
    // The counts are written out by hand, so adding or removing an extern together with its table
    // entry still fails here until the number is changed as well.
    const Case cases[] = {
        {"Joint", GetJointInternalCalls(), 10},
        {"HingeJoint", GetHingeJointInternalCalls(), 14},
        {"SpringJoint", GetSpringJointInternalCalls(), 8},
        {"WheelCollider", GetWheelColliderInternalCalls(), 23},
        {"CharacterJoint", GetCharacterJointInternalCalls(), 16},
        {"ConfigurableJoint", GetConfigurableJointInternalCalls(), 56},
    };
    // The map is static and may hold counts from an earlier registration, which would be added to
    // the sums below.
    StartUpCounts().clear();
    RegisterAllInternalCalls(&CountRegistration);
    for (const Case& c : cases)
    {
        // The names arrive as a set, so a duplicate within a table collapses and leaves fewer
        // names than the expected count.
        const std::set<std::string> names = RegisteredInternalCallNames(c.calls);
        EXPECT_EQ(names.size(), c.count) << c.className;
        EXPECT_EQ(names, ExternMembersOf({c.className})) << c.className;
        // The closing "::" ends the class name, so "TovakEngine.Joint::" matches the members of
        // Joint and not those of a class whose name merely begins with Joint.
        const std::string prefix = std::string("TovakEngine.") + c.className + "::";
        int started = 0;
        for (const auto& [name, count] : StartUpCounts())
            if (name.rfind(prefix, 0) == 0)
                started += count;
        // This sums registrations, not distinct names. With the 10 calls of Joint, one of them
        // registered twice gives 11 and fails, although the set of names would still be right.
        EXPECT_EQ(started, static_cast<int>(c.count)) << c.className;
    }
    // FixedJoint declares no externs, which is why it has no row in the cases above.
    EXPECT_TRUE(ExternMembersOf({"FixedJoint"}).empty());
    // The records keep the native widths.
    const std::pair<const char*, int> sizes[] = {{"JointSpring", 12},    {"JointMotor", 12}, {"JointLimits", 24},
                                                 {"WheelFrictionCurve", 20}, {"SoftJointLimit", 16},
                                                 {"JointDrive", 16}};
    // The size Mono reports for a value type leaves out the object header, so it can be held
    // against the width of the native record. A managed field added, dropped or changed in width
    // moves these numbers, and copies of the record would then go wrong.
    for (const auto& [name, size] : sizes)
    {
        MonoClass* klass = MonoTestRuntime::Get().FindClass(name);
        ASSERT_NE(klass, nullptr) << name;
        EXPECT_EQ(mono_class_value_size(klass, nullptr), size) << name;
    }
}

// The string reads in the order of the script: T for an infinite break force, 60/20 for limits
// kept although min is above max, T3 for the free spin flag and force, T for the connected body, T
// for that body comparing equal to null once destroyed, then 2TF for the anchor's y, useSpring and
// useMotor. The last F shows that assigning a motor does not switch the motor on.
TEST(JointWheelBindings, HingeRecordsConnectedBodiesAndTheFreeSpinSlot)
{
    EXPECT_IN_FRESH_PROCESS({
        JointWheelWorld world;
        ASSERT_TRUE(world.ready);
        Tovak::HingeJoint* hinge = nullptr;
        MonoBehaviour* driver = world.Make("Hinged", [&](Tovak::GameObject& g) {
            hinge = AddResetComponent<Tovak::HingeJoint>(g);
            // The two hardness values differ from each other and are set natively before the
            // script runs. The script then reads the limits, changes min and max and writes the
            // record back, so a copy that dropped or swapped the other members would be seen in
            // the checks after it.
            JointLimits hard;
            hard.minHardness = 0.5f;
            hard.maxHardness = 0.25f;
            hinge->SetLimits(hard);
        });
        MonoBehaviour* other = world.Make("Other");
        world.SetField(*driver, "other", other->GetGameObject()->QueryComponent<Rigidbody>());
        EXPECT_EQ(InvokeForString(*driver, "Hinges"), "T,60/20,T3,T,T,2TF,");
        // Read back as set; the hardness members a script cannot reach survive its write-back.
        EXPECT_EQ(hinge->GetLimits().min, 60.0f);
        EXPECT_EQ(hinge->GetLimits().minHardness, 0.5f);
        EXPECT_EQ(hinge->GetLimits().maxHardness, 0.25f);
        EXPECT_EQ(hinge->GetMotor().freeSpin, 1);
        EXPECT_EQ(hinge->GetConnectedBody(), nullptr);
        EXPECT_EQ(InvokeForString(*driver, "FreeSpinOff"), "F");
        EXPECT_EQ(hinge->GetMotor().freeSpin, 0);
        // Any non-zero native value reads as true, and goes back as 1.
        JointMotor stray = hinge->GetMotor();
        stray.freeSpin = 256;
        hinge->SetMotor(stray);
        EXPECT_EQ(InvokeForString(*driver, "FreeSpinOff"), "F");
    });
}

// The spring starts inactive, so the script's writes reach only the component: no kit joint exists
// and none is created until Activate builds one from the stored values. The larger of the two
// distances is compared, so the check holds whichever end of the range carries the 2. For the
// character joint, -200 is kept without a clamp, bouncyness and bounciness reach the same value,
// and assigning targetRotation leaves its y as it was.
TEST(JointWheelBindings, SpringCharacterAndConfigurableMembers)
{
    EXPECT_IN_FRESH_PROCESS({
        JointWheelWorld world;
        ASSERT_TRUE(world.ready);
        Tovak::SpringJoint* spring = nullptr;
        MonoBehaviour* springs = world.Make("Spring", [&](Tovak::GameObject& g) { spring = AddResetComponent<Tovak::SpringJoint>(g); },
                                            false);
        world.kit.ClearCalls();
        EXPECT_EQ(InvokeForString(*springs, "Springs"), "2/4");
        EXPECT_EQ(spring->GetKitJoint(), nullptr);
        EXPECT_EQ(world.kit.Count("NxScene::createJoint"), 0);
        // The next descriptor carries them.
        springs->GetGameObject()->Activate();
        const auto created = world.kit.Calls("NxScene::createJoint");
        ASSERT_EQ(created.size(), 1u);
        const auto desc = std::any_cast<NxDistanceJointDesc>(created[0].desc);
        EXPECT_EQ(std::max(desc.minDistance, desc.maxDistance), 2.0f);
        EXPECT_EQ(desc.spring.damper, 4.0f);

        MonoBehaviour* character = world.Make("Character", [](Tovak::GameObject& g) { AddResetComponent<Tovak::CharacterJoint>(g); },
                                              false);
        EXPECT_EQ(InvokeForString(*character, "Character"), "-200/0.5/T");

        Tovak::ConfigurableJoint* configurable = nullptr;
        MonoBehaviour* driver = world.Make("Configurable", [&](Tovak::GameObject& g) {
            // This object is activated, so its kit joint exists before the script runs, and the
            // recorded calls are cleared after that. The 2 counted later thus belongs to the
            // script's five property assignments alone. The result T1/2/7/5 is swapBodies, Limited
            // as 1, Velocity as 2, the maximum force and the projection angle; GetMotion(3) is the
            // native reading of angularXMotion.
            configurable = AddResetComponent<Tovak::ConfigurableJoint>(g);
        });
        ASSERT_NE(configurable->GetKitJoint(), nullptr);
        world.kit.ClearCalls();
        EXPECT_EQ(InvokeForString(*driver, "Configurable"), "T1/2/7/5");
        EXPECT_EQ(world.kit.Count("NxScene::createJoint"), 2);
        EXPECT_EQ(configurable->GetMotion(3), 1);
        EXPECT_EQ(configurable->GetSlerpDrive().mode, 2);
    });
}

// In the first string a mass of 0 comes back as 1E-05, the smallest value kept, and F42F shows
// that a miss leaves the caller's hit untouched, since the 42 put there beforehand survives the
// out parameter. The second needs a scripted contact with the box of the ground object, which is
// where the collider's name comes from. An axle speed of 2 pi radians per second is one turn per
// second, hence 60 rpm.
TEST(JointWheelBindings, WheelMembersAndGroundHits)
{
    EXPECT_IN_FRESH_PROCESS({
        JointWheelWorld world;
        ASSERT_TRUE(world.ready);
        WheelCollider* wheel = nullptr;
        MonoBehaviour* driver = world.Make("Wheel", [&](Tovak::GameObject& g) {
            // The pointer is kept for the checks after Make returns; the wheel has its shape only
            // after the activation that follows this callback, which the assertion below confirms.
            wheel = AddResetComponent<WheelCollider>(g);
            wheel->ResetForOwner();
        });
        ASSERT_NE(wheel->GetShape(), nullptr);
        EXPECT_EQ(InvokeForString(*driver, "Wheels"), "1/0.1/1/20000,30/5/1E-05,F42F,");
        EXPECT_EQ(wheel->GetMass(), 0.00001f);

        MonoBehaviour* ground = world.Make("Ground");
        auto& shape = dynamic_cast<FakeWheelShape&>(*wheel->GetShape());
        NxWheelContactData contact;
        contact.contactForce = 9;
        contact.longitudalSlip = 0.25f;
        contact.contactPoint = NxVec3(0, 0, 3);
        shape.ScriptContact(ground->GetGameObject()->QueryComponent<BoxCollider>()->GetShape(), contact);
        shape.setAxleSpeed(2.0f * 3.1415927f);
        EXPECT_EQ(InvokeForString(*driver, "Grounded"), "T9/0.25/3/Ground/60");
    });
}

// One N for each of the ten guarded calls: four on the hinge, four on the wheel and two on the
// configurable joint. They mix getters and setters, plain values, records and the out parameter of
// GetGroundHit, so each style of binding has to check its receiver. A call that did not raise
// would put "no" into the string.
TEST(JointWheelBindings, DestroyedComponentsRaiseNullReference)
{
    EXPECT_IN_FRESH_PROCESS({
        JointWheelWorld world;
        ASSERT_TRUE(world.ready);
        MonoBehaviour* driver = world.Make("Doomed", [](Tovak::GameObject& g) {
            // All three components sit on one object because the script fetches each of them first
            // and then destroys them, keeping the managed references for the calls.
            AddResetComponent<Tovak::HingeJoint>(g);
            AddResetComponent<WheelCollider>(g);
            AddResetComponent<Tovak::ConfigurableJoint>(g);
        });
        EXPECT_EQ(InvokeForString(*driver, "Destroyed"), "NNNNNNNNNN");
    });
}
