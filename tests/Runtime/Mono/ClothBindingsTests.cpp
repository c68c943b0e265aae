// The managed cloth classes against the cloth components over the recording kit.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "Classes/RegisterAllInternalCalls.h"
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/InteractiveCloth.h"
#include "Runtime/Dynamics/SkinnedCloth.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/Runtime/Mono/PhysicsScriptingSupport.h"
#include "tests/TestSupport/FreshProcess.h"
#include "tests/TestSupport/LogCapture.h"

using MonoBehaviourTesting::Scripts;

namespace
{
// Drives cloth components from C# and checks what reaches the native side. The script's static
// methods take one cloth, use its members and append what they read back to a string, so one
// native comparison covers a whole sequence and the order of the statements is part of the
// expected text. The native tests build a game object over the recording kit, pass the component's
// wrapper to a script method through Invoke, then inspect the component, the recorded kit calls or
// the log. The last test needs no script: it walks the internal call tables and counts entries per
// class.
const char* kSource = R"(
using TovakEngine;
public static class ClothChecks
{
    static string Say(bool value) { return value ? "T" : "F"; }
    public static string Interactive(InteractiveCloth c)
    {
        string r = "";
        // Tearable: room for as many torn vertices as welded ones, zero until tearing.
        Vector3[] v = c.vertices;
        r += v.Length + "/" + c.normals.Length + Say(v[7].x == 0 && v[7].y == 0 && v[7].z == 0) + ",";
        c.AttachToCollider(null);
        c.AttachToCollider(null, true);
        c.DetachFromCollider(null);
        c.AddForceAtPosition(new Vector3(0, 1, 0), new Vector3(0, 0, 0), 2);
        c.useGravity = false;
        c.externalAcceleration = new Vector3(1, 2, 3);
        c.friction = 0.25f;
        r += Say(c.useGravity) + c.externalAcceleration.y + "/" + c.friction + Say(c.isTeared) + ",";
        r += Say(c.mesh != null);
        return r;
    }
    public static string Skinned(SkinnedCloth s)
    {
        string r = "";
        ClothSkinningCoefficient[] k = s.coefficients;
        r += k.Length + "/" + k[0].maxDistance + "/" + k[0].collisionSphereRadius + ",";
        s.coefficients = new ClothSkinningCoefficient[1];
        s.coefficients = null;
        k[0].maxDistance = 0.25f;
        s.coefficients = k;
        r += s.coefficients[0].maxDistance + ",";
        s.SetEnabledFading(false);
        r += Say(s.enabled) + ",";
        s.enabled = false;
        r += Say(s.enabled);
        return r;
    }
    public static string Dead(Cloth c)
    {
        try { float x = c.damping; return "no exception " + x; }
        catch (System.NullReferenceException) { return "NRE"; }
    }
}
)";

// A square of two triangles, four distinct vertices, normals up.
Mesh* NewQuadMesh()
{
    // The new object gets its defaults before any geometry is set, so the vertices, normals and
    // triangles below are what remains. The raw pointer goes straight to the cloth or renderer
    // under test.
    auto* mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetDefaults();
    const Vector3f points[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    const Vector3f up[4] = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    // Both triangles wind so that their edge cross product points along +y, matching the normals.
    // For 0, 2, 1 the edges are (0,0,1) and (1,0,0), whose cross product is (0,1,0). They share
    // the edge between vertices 1 and 2, so four vertices serve six indices, and the tests'
    // expected counts of 4 and 8 follow from those four.
    const uint16_t triangles[6] = {0, 2, 1, 1, 2, 3};
    mesh->SetVertices(points, 4);
    mesh->SetNormals(up, 4);
    mesh->SetTrianglesU16(triangles, 6, 0, false);
    return mesh;
}

// Runs a one-argument static method of ClothChecks on a live native object and returns its string.
// The wrapper is looked up from the native pointer, so this cannot be used once the object has
// been destroyed.
std::string Invoke(Scripts& scripts, const char* method, Object* argument)
{
    // The lookup goes by name and parameter count, so a script method called from here must keep
    // exactly one parameter.
    MonoMethod* found = mono_class_get_method_from_name(scripts.Class("", "ClothChecks"), method, 1);
    // For a reference type Mono expects the object pointer itself in the argument array, not the
    // address of a variable holding it.
    void* args[1] = {ToMonoObject(GetOrCreateScriptingWrapper(argument))};
    // Passing this slot makes Mono hand a managed exception back here instead of letting it leave
    // the invoke call.
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(found, nullptr, args, &exception);
    // Printing comes first so that the managed stack trace is in the output beside the failed
    // expectation, which by itself would show only a pointer.
    if (exception != nullptr)
        mono_print_unhandled_exception(exception);
    EXPECT_EQ(exception, nullptr);
    return ManagedString(result);
}
} // namespace

// Expected text "8/4T,F2/0.25F,T": 8 vertices for a tearable cloth of 4, 4 normals and a zero last
// vertex; gravity off, acceleration y of 2, friction 0.25 and not torn; then a mesh that is
// present.
TEST(ClothBindings, InteractiveClothMembersReachTheComponentAndNullCollidersDoNothing)
{
    // The mesh and tear factor are set before Activate, since the kit cloth is expected right
    // after it. Recorded calls are cleared before the script runs, so the counts cover the script
    // alone: none for the null colliders, one for the force. The wrapper for the destroyed case is
    // fetched while the cloth still lives, and Dead is invoked directly because Invoke would need
    // the native object. The script catches the exception itself, so the native slot stays null.
    EXPECT_IN_FRESH_PROCESS({
        FakePhysicsKit kit;
        kit.Install();
        auto scripts = std::make_unique<Scripts>();
        ASSERT_TRUE(scripts->Load(kSource));
        StartPhysicsForScripts();
        Tovak::GameObject* gameObject = NewGameObjectAt("Banner", Vector3f(0, 0, 0));
        auto* cloth = AddResetComponent<Tovak::InteractiveCloth>(*gameObject);
        cloth->m_Mesh = NewQuadMesh();
        cloth->m_TearFactor = 0.5f;
        gameObject->Activate();
        ASSERT_NE(cloth->GetKitCloth(), nullptr);
        kit.ClearCalls();
        EXPECT_EQ(Invoke(*scripts, "Interactive", cloth), "8/4T,F2/0.25F,T");
        EXPECT_EQ(kit.Count("NxCloth::attachToShape"), 0);
        EXPECT_EQ(kit.Count("NxCloth::detachFromShape"), 0);
        ASSERT_EQ(kit.Count("NxCloth::addDirectedForceAtPos"), 1);
        EXPECT_EQ(kit.Calls("NxCloth::addDirectedForceAtPos")[0].args[7], 0.0);
        EXPECT_FALSE(cloth->GetUseGravity());

        // A destroyed cloth behind a live wrapper raises NullReferenceException.
        MonoObject* wrapper = ToMonoObject(GetOrCreateScriptingWrapper(cloth));
        DestroyObjectImmediate(cloth);
        MonoMethod* dead = mono_class_get_method_from_name(scripts->Class("", "ClothChecks"), "Dead", 1);
        void* args[1] = {wrapper};
        MonoObject* exception = nullptr;
        EXPECT_EQ(ManagedString(mono_runtime_invoke(dead, nullptr, args, &exception)), "NRE");
        EXPECT_EQ(exception, nullptr);
    });
}

// Expected text "4/0.05/0.5,0.25,T,F": four coefficients with their starting values, the first
// distance after a valid assignment, still enabled after a fade out was requested, and disabled
// once enabled is set to false.
TEST(ClothBindings, SkinnedClothCoefficientsAreCheckedAndFadingOutKeepsItEnabled)
{
    // The renderer gets its four-vertex mesh before the cloth is added and activated. Log capture
    // starts only after activation, so the two messages come from the script: one for the array of
    // length 1, one for null. Neither replaces the coefficients, and the array of four that
    // follows is accepted. The fade leaves a target of 0 and a time of 0.5, although the script
    // passes no time.
    EXPECT_IN_FRESH_PROCESS({
        FakePhysicsKit kit;
        kit.Install();
        auto scripts = std::make_unique<Scripts>();
        ASSERT_TRUE(scripts->Load(kSource));
        StartPhysicsForScripts();
        Tovak::GameObject* gameObject = NewGameObjectAt("Skin", Vector3f(0, 0, 0));
        auto* renderer = AddResetComponent<SkinnedMeshRenderer>(*gameObject);
        renderer->SetMesh(NewQuadMesh());
        auto* cloth = AddResetComponent<Tovak::SkinnedCloth>(*gameObject);
        gameObject->Activate();
        ASSERT_NE(cloth->GetKitCloth(), nullptr);
        LogCapture log;
        EXPECT_EQ(Invoke(*scripts, "Skinned", cloth), "4/0.05/0.5,0.25,T,F");
        EXPECT_EQ(log.Count("Number of coefficients must match number of vertices!"), 2u);
        EXPECT_EQ(cloth->m_Coefficients[0].maxDistance, 0.25f);
        EXPECT_EQ(cloth->m_FadeTime, 0.5f);
        EXPECT_EQ(cloth->m_FadeTarget, 0.0f);
    });
}

// With the cloth classes the physics area is complete: every class's count, each name once.
TEST(PhysicsBindingTables, ThePhysicsAreaRegistersEveryClassOnce)
{
    // Stays empty if no area is called "physics" or that area has no table function. The loop
    // below then does nothing and the comparison with the expected map fails, so a lost area
    // cannot pass unnoticed.
    std::span<const InternalCallEntry> calls;
    for (const InternalCallArea& area : GetInternalCallAreas())
        if (std::string(area.name) == "physics" && area.calls != nullptr)
            calls = area.calls();
    std::map<std::string, int> perClass;
    std::set<std::string> names;
    for (const InternalCallEntry& call : calls)
    {
        // Names have the form TovakEngine.Class::member. The prefix is 12 characters long, so for
        // the Cloth class the separator sits at 17 and substr(12, 5) yields "Cloth".
        const std::string name = call.name;
        // Both shape checks are fatal because the substring below relies on the prefix and the
        // separator being there.
        ASSERT_EQ(name.rfind("TovakEngine.", 0), 0u) << name;
        const size_t separator = name.find("::");
        ASSERT_NE(separator, std::string::npos) << name;
        ++perClass[name.substr(12, separator - 12)];
        // The insert reports false for a name already seen. A duplicate also raises its class
        // count, so it shows up in the map comparison too.
        EXPECT_TRUE(names.insert(name).second) << name << " registered twice";
        EXPECT_NE(call.function, nullptr) << name;
    }
    // Map equality works both ways: a class missing from the table fails, and so does one that is
    // registered but not listed here. Adding or removing an internal call means changing its class
    // count and the total below.
    const std::map<std::string, int> expected = {
        {"Rigidbody", 62},       {"ConfigurableJoint", 56}, {"Physics", 27},        {"WheelCollider", 23},
        {"InteractiveCloth", 20}, {"Cloth", 20},            {"PhysicMaterial", 17}, {"CharacterController", 17},
        {"CharacterJoint", 16},  {"HingeJoint", 14},        {"Collider", 12},       {"Joint", 10},
        {"SpringJoint", 8},      {"ConstantForce", 8},      {"CapsuleCollider", 8}, {"SkinnedCloth", 7},
        {"MeshCollider", 6},     {"SphereCollider", 4},     {"BoxCollider", 4},     {"RaycastCollider", 4},
        {"ClothRenderer", 2},    {"RaycastHit", 1}};
    EXPECT_EQ(perClass, expected);
    // The counts above add up to 346, so this many distinct names means that no entry repeats
    // another.
    EXPECT_EQ(names.size(), 346u);
}
