// The managed colliders and physic materials against the engine, over the recording kit.
#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/CapsuleCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/ExportGenerated/ColliderBindings.h"
#include "Runtime/ExportGenerated/PhysicMaterialBindings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "tests/Runtime/Mono/MonoBehaviourTestSupport.h"
#include "tests/Runtime/Mono/PhysicsScriptingSupport.h"
#include "tests/TestSupport/FreshProcess.h"

using MonoBehaviourTesting::Scripts;

namespace
{
// Exercises colliders and physic materials from a script and compares what it reads back. Driver
// sits on the same game object as one collider of each tested kind, finds them with GetComponent
// and returns one string per scenario, so the statements and their order decide the expected text.
// ColliderWorld sets up the kit, the scripts and that object, and a test then invokes one Driver
// method and checks the native side. In the Destroyed scenario the helper Nre yields "N" for a
// null reference with an empty message, "M" for one with a message and "-" for none.
const char* kColliderSource = R"(
using TovakEngine;
public class Driver : MonoBehaviour
{
    static string Say(bool value) { return value ? "T" : "F"; }
    static string V(Vector3 v) { return v.x + "," + v.y + "," + v.z; }
    static string Nre(System.Action action)
    {
        try { action(); return "-"; }
        catch (System.NullReferenceException e) { return e.Message == "" || e.Message == null ? "N" : "M"; }
    }
    public string Materials()
    {
        BoxCollider box = GetComponent<BoxCollider>();
        string r = Say(box.sharedMaterial == null);
        PhysicMaterial own = box.material;
        r += own.name + "|" + Say(box.sharedMaterial == own) + Say(box.material == own) + ",";
        box.material = null;
        r += Say(box.sharedMaterial == null) + ",";
        PhysicMaterial ice = new PhysicMaterial("Ice");
        ice.dynamicFriction = 0.1f;
        box.sharedMaterial = ice;
        PhysicMaterial copy = box.material;
        r += copy.name + "|" + copy.dynamicFriction + Say(box.sharedMaterial == copy) + ",";
        PhysicMaterial plain = new PhysicMaterial();
        r += "[" + plain.name + "]" + plain.dynamicFriction + "/" + plain.staticFriction + "/" + plain.bounciness + "/" +
             (int)plain.frictionCombine + (int)plain.bounceCombine + ",";
        plain.bouncyness = 0.5f;
        plain.frictionDirection = new Vector3(0, 2, 0);
        plain.bounceCombine = PhysicMaterialCombine.Maximum;
        r += plain.bounciness + "|" + V(plain.frictionDirection2) + "|" + plain.bounceCombine + ",";
        box.sharedMaterial = null;
        return r;
    }
    public string Shapes()
    {
        BoxCollider box = GetComponent<BoxCollider>();
        box.size = new Vector3(2, 4, 6);
        string r = V(box.extents) + "|";
        box.extents = new Vector3(1, 1, 1);
        r += V(box.size) + "|";
        box.center = new Vector3(0, 1, 0);
        r += V(box.center) + "|" + V(box.bounds.center) + "|" + V(box.ClosestPointOnBounds(new Vector3(5, 1, 0))) + "|";
        Collider asCollider = box;
        r += Say(asCollider.enabled) + Say(asCollider.isTrigger) + Say(asCollider.attachedRigidbody == null) + "|";
        RaycastHit hit;
        r += Say(box.Raycast(new Ray(new Vector3(0, 1, -5), new Vector3(0, 0, 1)), out hit, 100)) +
             Say(hit.collider == box) + hit.distance + "|";
        box.enabled = false;
        r += Say(box.Raycast(new Ray(new Vector3(0, 1, -5), new Vector3(0, 0, 1)), out hit, 100)) +
             Say(hit.collider == null) + "|";
        box.enabled = true;
        CapsuleCollider capsule = GetComponent<CapsuleCollider>();
        capsule.direction = 5;
        capsule.radius = -1;
        capsule.height = 3;
        capsule.center = new Vector3(1, 2, 3);
        r += capsule.direction + "/" + capsule.radius + "/" + capsule.height + "/" + V(capsule.center) + "|";
        SphereCollider sphere = GetComponent<SphereCollider>();
        sphere.radius = 2;
        sphere.center = new Vector3(0, 0, 1);
        r += sphere.radius + "/" + V(sphere.center) + "|";
        RaycastCollider ray = GetComponent<RaycastCollider>();
        ray.length = 3;
        ray.center = new Vector3(0, 1, 0);
        r += ray.length + "/" + V(ray.center) + "|";
        MeshCollider mesh = GetComponent<MeshCollider>();
        Mesh shared = mesh.sharedMesh;
        r += Say(shared != null) + Say(mesh.mesh == shared);
        mesh.mesh = null;
        r += Say(mesh.sharedMesh == null);
        mesh.sharedMesh = shared;
        r += Say(mesh.mesh == shared);
        mesh.convex = true;
        mesh.smoothSphereCollisions = true;
        r += Say(mesh.convex) + Say(mesh.smoothSphereCollisions);
        return r;
    }
    public string Destroyed()
    {
        BoxCollider box = GetComponent<BoxCollider>();
        MeshCollider mesh = GetComponent<MeshCollider>();
        CapsuleCollider capsule = GetComponent<CapsuleCollider>();
        SphereCollider sphere = GetComponent<SphereCollider>();
        RaycastCollider ray = GetComponent<RaycastCollider>();
        PhysicMaterial material = new PhysicMaterial();
        Object.DestroyImmediate(box);
        Object.DestroyImmediate(mesh);
        Object.DestroyImmediate(capsule);
        Object.DestroyImmediate(sphere);
        Object.DestroyImmediate(ray);
        Object.DestroyImmediate(material);
        RaycastHit hit;
        string r = "";
        r += Nre(() => { bool e = box.enabled; }) + Nre(() => box.enabled = true) + Nre(() => { bool t = box.isTrigger; });
        r += Nre(() => box.isTrigger = true) + Nre(() => { PhysicMaterial m = box.material; });
        r += Nre(() => box.material = null) + Nre(() => { PhysicMaterial m = box.sharedMaterial; });
        r += Nre(() => box.sharedMaterial = null) + Nre(() => { Bounds b = box.bounds; });
        r += Nre(() => box.ClosestPointOnBounds(Vector3.zero)) + Nre(() => box.Raycast(new Ray(), out hit, 1));
        r += Nre(() => { Rigidbody b = box.attachedRigidbody; }) + ",";
        r += Nre(() => { Vector3 c = box.center; }) + Nre(() => box.size = Vector3.zero) + Nre(() => { Vector3 e = box.extents; });
        r += Nre(() => { Mesh m = mesh.sharedMesh; }) + Nre(() => mesh.mesh = null) + Nre(() => { bool c = mesh.convex; });
        r += Nre(() => mesh.smoothSphereCollisions = true) + Nre(() => { int d = capsule.direction; });
        r += Nre(() => capsule.height = 1) + Nre(() => { float s = sphere.radius; }) + Nre(() => sphere.center = Vector3.zero);
        r += Nre(() => { float l = ray.length; }) + Nre(() => ray.center = Vector3.zero) + ",";
        r += Nre(() => { float f = material.dynamicFriction; }) + Nre(() => material.bounciness = 1);
        r += Nre(() => { Vector3 d = material.frictionDirection2; }) + Nre(() => material.bounceCombine = 0);
        return r;
    }
}
)";

// The shared setting for the tests that run scripts. It is created inside the fresh process of
// each such test, which checks ready first and then calls Make once.
struct ColliderWorld
{
    // The kit is installed before the scripts load and physics starts, so that the physics started
    // here runs over the recording kit.
    ColliderWorld()
    {
        kit.Install();
        scripts = std::make_unique<Scripts>();
        // Only stored, because gtest's fatal assertions cannot be used in a constructor. The test
        // asserts it before going on.
        ready = scripts->Load(kColliderSource);
        manager = StartPhysicsForScripts();
    }
    // Builds the object with the driver and the colliders and returns the driver for the test to
    // invoke. Call it after ready has been checked, since it creates a behaviour from the loaded
    // script class.
    MonoBehaviour* Make()
    {
        Tovak::GameObject* gameObject = NewGameObjectAt("Colliders", Vector3f(0, 0, 0));
        MonoBehaviour* driver = scripts->NewBehaviour("Driver");
        // The driver must be on the same object as the colliders, because the script reaches them
        // with GetComponent on itself.
        gameObject->AddComponentInternal(*driver);
        // Kept in a member because the material test looks at this collider's shape after the
        // script has finished.
        box = AddResetComponent<BoxCollider>(*gameObject);
        AddResetComponent<CapsuleCollider>(*gameObject);
        AddResetComponent<SphereCollider>(*gameObject);
        AddResetComponent<RaycastCollider>(*gameObject);
        mesh = static_cast<Mesh*>(CreateObjectOfClass(Mesh::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        mesh->ResetDefaults();
        // A tetrahedron: its hull has volume, so the convex form gets a shape too.
        const Vector3f corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
        // Four faces of three indices, wound so that the edge cross products point outwards. For
        // 0, 1, 2 the edges are +x and +z, which gives -y, away from the corner at the top.
        const uint16_t triangles[12] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
        mesh->SetVertices(corners, 4);
        mesh->SetTrianglesU16(triangles, 12, 0, false);
        // The mesh is complete before the collider gets it, and the collider has it before
        // activation.
        AddResetComponent<MeshCollider>(*gameObject)->SetSharedMesh(mesh);
        // Comes last, so the components are in place with their data when the object becomes
        // active.
        gameObject->Activate();
        return driver;
    }
    // Declared before the scripts, so it is destroyed after them: members go in reverse order, and
    // the kit outlives the script host.
    FakePhysicsKit kit;
    // Held by pointer so that it is built in the constructor body, after the kit has been
    // installed.
    std::unique_ptr<Scripts> scripts;
    PhysicsManager* manager = nullptr;
    // Not owned. It is null until Make has run, and it belongs to the game object made there.
    BoxCollider* box = nullptr;
    Mesh* mesh = nullptr;
    bool ready = false;
};

// Counts the entries whose name begins with the class name and "::". The separator is part of the
// prefix so that a class whose name merely starts the same way is not counted with it.
int CallsOf(std::span<const ScriptingInternalCall> calls, const std::string& managedClass)
{
    int count = 0;
    // Searching backwards from position 0 can match only at the very start, which makes rfind a
    // prefix test without scanning the rest of the name.
    for (const ScriptingInternalCall& call : calls)
        if (std::string(call.name).rfind(managedClass + "::", 0) == 0)
            ++count;
    return count;
}
} // namespace

// Reads only the registration tables, so it needs neither a script nor a fresh process. The counts
// for these classes also appear in the physics area test in ClothBindingsTests.cpp, and a new
// internal call has to be entered in both places.
TEST(ColliderBindings, EachClassRegistersItsInternalCalls)
{
    const std::span<const ScriptingInternalCall> colliders = GetColliderInternalCalls();
    EXPECT_EQ(CallsOf(colliders, "TovakEngine.Collider"), 12);
    EXPECT_EQ(CallsOf(colliders, "TovakEngine.BoxCollider"), 4);
    EXPECT_EQ(CallsOf(colliders, "TovakEngine.SphereCollider"), 4);
    EXPECT_EQ(CallsOf(colliders, "TovakEngine.MeshCollider"), 6);
    EXPECT_EQ(CallsOf(colliders, "TovakEngine.CapsuleCollider"), 8);
    EXPECT_EQ(CallsOf(colliders, "TovakEngine.RaycastCollider"), 4);
    // Physic materials have a table of their own, separate from the one the collider classes
    // share.
    EXPECT_EQ(CallsOf(GetPhysicMaterialInternalCalls(), "TovakEngine.PhysicMaterial"), 17);
}

// Reading material gives the box its own copy, named after the source with " (Instance)" added,
// and from then on sharedMaterial returns that same copy. Without a shared material the copy is
// called "Default (Instance)"; after ice is assigned it is "Ice (Instance)" and keeps the friction
// of 0.1.
TEST(ColliderBindings, MaterialCopiesAndScriptMadeMaterials)
{
    // A new material reads 0.4, 0.4 and 0 with both combine modes 0. Writing bouncyness then shows
    // up in bounciness, and writing frictionDirection shows up in frictionDirection2. The script
    // ends by clearing sharedMaterial, which is why the shape's material index must be 0
    // afterwards.
    EXPECT_IN_FRESH_PROCESS({
        ColliderWorld world;
        ASSERT_TRUE(world.ready);
        MonoBehaviour* driver = world.Make();
        EXPECT_EQ(InvokeForString(*driver, "Materials"),
                  "TDefault (Instance)|TT,T,Ice (Instance)|0.1T,[]0.4/0.4/0/00,0.5|0,2,0|Maximum,");
        // Null left the shape on the scene's default material.
        EXPECT_EQ(world.box->GetShape()->getMaterial(), 0);
        // The script's materials own their kit materials.
        std::vector<Object*> materials;
        Object::FindAllDerivedObjectPointers(PhysicMaterial::GetClassIDStatic(), &materials, false);
        int scriptMade = 0;
        for (Object* object : materials)
        {
            auto* material = static_cast<PhysicMaterial*>(object);
            // Picks out the two materials the script made with new: the unnamed one and Ice. The
            // copies carry " (Instance)" in their names and are passed over.
            if (std::string(material->GetName()).empty() || std::string(material->GetName()) == "Ice")
            {
                ++scriptMade;
                EXPECT_NE(material->GetKitMaterial(), nullptr);
                // Index 0 is what a shape without a material reports, so a material with its own
                // kit material must have a higher one.
                EXPECT_GT(material->GetMaterialIndex(), 0);
            }
        }
        EXPECT_EQ(scriptMade, 2);
    });
}

// Size and extents are two views of one value: a size of 2,4,6 reads as extents 1,2,3, and extents
// of 1 read as size 2,2,2. The point (5,1,0) is pulled to x = 1 on the bounds. A ray from z = -5
// meets the face at z = -1, hence the distance 4, and misses once the box is disabled.
TEST(ColliderBindings, MembersReachTheNativeColliders)
{
    // The capsule's direction 5 and radius -1 read back as they were written. The final six T
    // cover the mesh collider: the mesh is found, equal through both properties, cleared,
    // restored, and the two flags hold. As convex is set last but one, the native shape must then
    // be a convex mesh.
    EXPECT_IN_FRESH_PROCESS({
        ColliderWorld world;
        ASSERT_TRUE(world.ready);
        MonoBehaviour* driver = world.Make();
        EXPECT_EQ(InvokeForString(*driver, "Shapes"), "1,2,3|2,2,2|0,1,0|0,1,0|1,1,0|TFT|TT4|FT|5/-1/3/1,2,3|2/0,0,1|3/0,1,0|TTTTTT");
        auto* mesh = static_cast<MeshCollider*>(driver->GetGameObject()->QueryComponentByClassID(64));
        ASSERT_NE(mesh->GetShape(), nullptr);
        EXPECT_NE(mesh->GetShape()->isConvexMesh(), nullptr);
    });
}

// The script keeps its references while the native objects are destroyed, then touches getters,
// setters and methods through them. None may run on the dead object or pass silently.
TEST(ColliderBindings, DestroyedObjectsRaiseAnEmptyNullReference)
{
    // Twelve N for the members common to colliders, thirteen for those of the single collider
    // classes and four for the material. The position of a differing letter tells which access
    // behaved differently.
    EXPECT_IN_FRESH_PROCESS({
        ColliderWorld world;
        ASSERT_TRUE(world.ready);
        MonoBehaviour* driver = world.Make();
        EXPECT_EQ(InvokeForString(*driver, "Destroyed"), "NNNNNNNNNNNN,NNNNNNNNNNNNN,NNNN");
    });
}
