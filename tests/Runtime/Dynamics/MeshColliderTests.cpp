// Mesh and raycast colliders over the recording kit, and the cooking stream.
#include "Platform/PhysicsKit/Fake/FakeMeshes.h"
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/NxConversions.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/LogCapture.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Counts by stepping from begin to end, so the list type needs iterators but no size method; an
// empty list gives 0. The collider tests use it on a mesh's object users, to see how many
// colliders are still registered there.
template <class List>
size_t CountListNodes(const List& users)
{
    // The list walks only non-const.
    List& list = const_cast<List&>(users);
    size_t count = 0;
    for (auto it = list.begin(); it != list.end(); ++it)
        ++count;
    return count;
}

TEST(MemoryStream, GrowthTypedRoundTripsAndReadsPastTheEnd)
{
    MemoryStream stream(nullptr, 0);
    const uint8_t ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The first store into an empty stream allocates 4096 bytes although only 10 are needed, so
    // small writes that follow do not reallocate.
    stream.storeBuffer(ten, 10);
    EXPECT_EQ(stream.GetCapacity(), 4096u);
    std::vector<uint8_t> more(5000, 7);
    // 10 + 5000 = 5010 bytes no longer fit in 4096, so this store has to grow the buffer. The
    // expected 14096 equals 4096 + 2 * 5000, and the write position counts just the bytes stored,
    // not the capacity.
    stream.storeBuffer(more.data(), 5000);
    EXPECT_EQ(stream.GetCapacity(), 14096u);
    EXPECT_EQ(stream.GetWritePosition(), 5010u);
    // Checked after the growth, so the 16-byte alignment must also hold for a reallocated block,
    // not just for the first one.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.GetBuffer()) % 16, 0u);

    MemoryStream typed(nullptr, 0);
    // Values are packed without padding or type tags, 1 + 2 + 4 + 4 + 8 = 19 bytes. The reads
    // below must therefore use the same widths in the same order. Reading has its own position,
    // which starts at 0 whatever has been written.
    typed.storeByte(0xab).storeWord(0xbeef).storeDword(0xdeadbeefu).storeFloat(1.5f).storeDouble(-2.25);
    EXPECT_EQ(typed.GetWritePosition(), 1u + 2 + 4 + 4 + 8);
    EXPECT_EQ(typed.readByte(), 0xab);
    EXPECT_EQ(typed.readWord(), 0xbeef);
    EXPECT_EQ(typed.readDword(), 0xdeadbeefu);
    EXPECT_EQ(typed.readFloat(), 1.5f);
    EXPECT_EQ(typed.readDouble(), -2.25);
    // Past the written bytes (the capacity is far larger): zero, and the position stays.
    const uint32_t at = typed.GetReadPosition();
    EXPECT_EQ(typed.readDword(), 0u);
    EXPECT_EQ(typed.readDouble(), 0.0);
    EXPECT_EQ(typed.readByte(), 0u);
    EXPECT_EQ(typed.GetReadPosition(), at);
    EXPECT_EQ(typed.getRemainingBytes(), 0u);
}

TEST(MemoryStream, ABorrowedBufferIsReadAndNeverFreed)
{
    // The stream's own allocator would fault on a block it did not make; a stack buffer shows it.
    uint8_t bytes[8];
    const uint32_t value = 0x01020304u;
    std::memcpy(bytes, &value, 4);
    std::memcpy(bytes + 4, &value, 4);
    {
        // A stream over a given block treats its 8 bytes as already written: two dwords can be
        // read at once and the third read finds nothing. The inner scope makes the destructor run
        // before the last check on the stack buffer.
        MemoryStream stream(bytes, sizeof(bytes));
        EXPECT_FALSE(stream.OwnsBuffer());
        EXPECT_EQ(stream.readDword(), value);
        EXPECT_EQ(stream.readDword(), value);
        EXPECT_EQ(stream.readDword(), 0u);
        // Writing moves the data into a buffer of its own.
        stream.storeByte(9);
        EXPECT_TRUE(stream.OwnsBuffer());
        EXPECT_NE(stream.GetBuffer(), bytes);
        // The 8 borrowed bytes were carried over and the new one appended: 8 + 1 = 9.
        EXPECT_EQ(stream.GetWritePosition(), 9u);
    }
    // 4 is the low byte of 0x01020304, first in memory on a little-endian machine. It shows that
    // neither the write nor the destruction of the stream changed the caller's buffer.
    EXPECT_EQ(bytes[0], 4);
}

TEST(MemoryStream, FixedStepGrowthKeepsThePartsSteps)
{
    MemoryStream stream(nullptr, 0);
    // The mode is chosen while the stream is still empty, so the whole growth of this buffer
    // follows it. The 4096 single-byte stores then end at a capacity of 8192.
    stream.SetGrowth(MemoryStream::Growth::kFixedStep);
    const uint8_t byte = 1;
    for (int i = 0; i < 4096; ++i)
        stream.storeBuffer(&byte, 1);
    EXPECT_EQ(stream.GetCapacity(), 8192u);
}

// A unit cube's 8 corners and 12 triangles, and a quad in the XY plane with two UV sets.
void FillCube(Mesh& mesh)
{
    // Corners 0 to 3 go round the face at z = -0.5 and corners 4 to 7 round the one at z = 0.5, in
    // the same order, so corner i + 4 lies straight across from corner i.
    const Vector3f corners[8] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f},
                                 {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {0.5f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f}};
    // Two triangles for a face, six faces: 6 * 2 * 3 = 36 indices. The first six, (0, 2, 1) and
    // (0, 3, 2), cover the face at z = -0.5. The tests rely on the counts of 8 points and 12
    // triangles.
    const uint16_t triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                    2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    mesh.SetVertices(corners, 8);
    mesh.SetTrianglesU16(triangles, 36, 0, false);
}

class MeshColliderTest : public PhysicsComponentTest
{
protected:
    void SetUp() override
    {
        // The base has to be set up first, since Make and the kit it works with belong to it. A
        // new cube is made for each test, so a mesh cooked in one test is not found already shared
        // in the next.
        PhysicsComponentTest::SetUp();
        m_Cube = Make<Mesh>();
        m_Cube->ResetDefaults();
        FillCube(*m_Cube);
    }
    Transform* Object(const char* name, const Vector3f& scale = Vector3f(1, 1, 1), Transform* parent = nullptr)
    {
        Transform* transform = MakeTransform(name, parent);
        // The scale is set before a collider is attached, so the first shape is already built for
        // it and tests can count cooking without an extra rebuild.
        transform->SetLocalScale(scale);
        return transform;
    }
    // Activates the game object last, after the defaults and the mesh are in place, so that the
    // shape is built once from the final fields. Pass false for activate to leave the object as it
    // is. The mesh pointer is stored as a reference only; the collider does not become its owner,
    // as the sharing test shows.
    MeshCollider* AddMeshCollider(Transform& transform, Mesh* mesh, bool activate = true)
    {
        auto* collider = Attach<MeshCollider>(*transform.GetGameObject());
        collider->ResetDefaults();
        collider->SetSharedMesh(mesh);
        if (activate)
            transform.GetGameObject()->Activate();
        return collider;
    }
    FakeSDK& SDK() { return *static_cast<FakeSDK*>(GetPhysicsSDK()); }
    // Adds both kinds of cooking, so that a test expecting 0 notices a hull as well as a triangle
    // mesh. Like the other counts it starts again at ClearCalls.
    int Cooked() const { return m_Kit.Count("CookTriangleMesh") + m_Kit.Count("CookConvexMesh"); }

    Mesh* m_Cube = nullptr;
};

TEST_F(MeshColliderTest, UnscaledCollidersShareTheMeshsKitMeshWhichOutlivesThem)
{
    MeshCollider* a = AddMeshCollider(*Object("a"), m_Cube);
    MeshCollider* b = AddMeshCollider(*Object("b"), m_Cube);
    ASSERT_NE(a->GetShape(), nullptr);
    ASSERT_NE(b->GetShape(), nullptr);
    ASSERT_NE(a->GetShape()->isTriangleMesh(), nullptr);
    EXPECT_TRUE(a->UsesSharedMeshData());
    // Addresses are compared, not contents: two separately cooked copies of the cube would hold
    // equal data and still fail here.
    EXPECT_EQ(&a->GetShape()->isTriangleMesh()->getTriangleMesh(), &b->GetShape()->isTriangleMesh()->getTriangleMesh());
    EXPECT_EQ(m_Kit.Count("CookTriangleMesh"), 1);
    // The cooked record holds the cube as given: 8 points, 12 triangles, 16-bit input.
    auto& cooked = static_cast<FakeTriangleMesh&>(a->GetShape()->isTriangleMesh()->getTriangleMesh());
    EXPECT_EQ(cooked.data.VertexCount(), 8u);
    EXPECT_EQ(cooked.data.TriangleCount(), 12u);
    EXPECT_EQ(cooked.data.flags, static_cast<uint32_t>(NX_MF_16_BIT_INDICES));
    EXPECT_EQ(cooked.users, 2u);
    EXPECT_EQ(a->GetUsedMeshID(), m_Cube->GetInstanceID());
    EXPECT_EQ(CountListNodes(m_Cube->GetObjectUsers()), 2u);

    // Destroying one of the two users takes it off both counts, from 2 to 1, and must not release
    // the kit mesh, which the other collider still uses.
    DestroySingleObject(a);
    Forget(a);
    EXPECT_EQ(m_Kit.Count("NxPhysicsSDK::releaseTriangleMesh"), 0);
    EXPECT_EQ(SDK().GetNbTriangleMeshes(), 1u);
    EXPECT_EQ(cooked.users, 1u);
    EXPECT_EQ(CountListNodes(m_Cube->GetObjectUsers()), 1u);
    // The mesh owns it and gives it back when it goes, after its users let go.
    DestroySingleObject(m_Cube);
    Forget(m_Cube);
    // The remaining collider loses its shape although it was not destroyed itself. A shape left
    // behind would refer to a triangle mesh that the kit has already given up.
    EXPECT_EQ(b->GetShape(), nullptr);
    EXPECT_EQ(SDK().GetNbTriangleMeshes(), 0u);
}

TEST_F(MeshColliderTest, ScaledCollidersCookAPrivateCopyThatFollowsTheScale)
{
    Transform* t = Object("scaled", Vector3f(2, 2, 2));
    MeshCollider* collider = AddMeshCollider(*t, m_Cube);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->UsesSharedMeshData());
    // Kept as a pointer because a rescale replaces the kit mesh; it is fetched again after the
    // next scale change instead of being read through the old address.
    auto* cooked = &static_cast<FakeTriangleMesh&>(collider->GetShape()->isTriangleMesh()->getTriangleMesh());
    // Pre-scaled: the corners sit at +-1.
    EXPECT_FLOAT_EQ(cooked->Bounds().max.x, 1.0f);
    EXPECT_EQ(SDK().GetNbTriangleMeshes(), 1u);

    // A new scale re-creates and re-cooks; back to 1 takes the shared mesh.
    m_Kit.ClearCalls();
    t->SetLocalScale(Vector3f(3, 3, 3));
    ASSERT_NE(collider->GetShape(), nullptr);
    // One release and one cook belong together: the copy for scale 2 goes as the copy for scale 3
    // comes, so private meshes do not pile up. The corner moves to 0.5 * 3 = 1.5.
    EXPECT_EQ(m_Kit.Count("NxPhysicsSDK::releaseTriangleMesh"), 1);
    EXPECT_EQ(m_Kit.Count("CookTriangleMesh"), 1);
    cooked = &static_cast<FakeTriangleMesh&>(collider->GetShape()->isTriangleMesh()->getTriangleMesh());
    EXPECT_FLOAT_EQ(cooked->Bounds().max.x, 1.5f);
    t->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_TRUE(collider->UsesSharedMeshData());
    // The one mesh left is the shared one, cooked for the unscaled cube. The private copy for
    // scale 3 must be gone by now.
    EXPECT_EQ(SDK().GetNbTriangleMeshes(), 1u);

    // Negative scale flips the winding of a private copy.
    m_Kit.ClearCalls();
    t->SetLocalScale(Vector3f(-1, 1, 1));
    ASSERT_EQ(m_Kit.Calls("CookTriangleMesh").size(), 1u);
    // Mirroring along one axis reverses the order in which a triangle's corners turn, so without
    // the flip flag the faces would point inwards. Argument 2 of the recorded call holds the mesh
    // flags.
    EXPECT_EQ(m_Kit.Calls("CookTriangleMesh")[0].args[2], double(NX_MF_16_BIT_INDICES | NX_MF_FLIPNORMALS));

    m_Kit.ClearCalls();
    collider->Cleanup();
    // Just the private copy for the mirrored scale is released here. The shared mesh still belongs
    // to m_Cube, so a count of 2 would mean that the collider gave back something it does not own.
    EXPECT_EQ(m_Kit.Count("NxPhysicsSDK::releaseTriangleMesh"), 1);
    EXPECT_EQ(CountListNodes(m_Cube->GetObjectUsers()), 0u);
}

TEST_F(MeshColliderTest, MeshAssignmentOnlyRebuildsForAnotherMeshAndKeepsTheLastOne)
{
    // Holds the same geometry as m_Cube but has its own instance ID, so the test tells the two
    // apart by identity and not by their data.
    Mesh* other = Make<Mesh>();
    other->ResetDefaults();
    FillCube(*other);
    Transform* t = Object("owner");
    MeshCollider* collider = AddMeshCollider(*t, m_Cube);
    NxShape* shape = collider->GetShape();
    ASSERT_NE(shape, nullptr);
    m_Kit.ClearCalls();
    // Assigning the mesh already in use has to be a no-op: the shape keeps its address and no
    // actor is created. A rebuild would throw away the shape other code may be holding.
    collider->SetSharedMesh(m_Cube);
    EXPECT_EQ(collider->GetShape(), shape);
    EXPECT_EQ(m_Kit.Count("NxScene::createActor"), 0);

    // Inactive: A -> B is stored only; A again must not be dropped as "the mesh in use".
    t->GetGameObject()->Deactivate(0);
    collider->SetSharedMesh(other);
    EXPECT_EQ(collider->GetSharedMesh(), PPtr<Mesh>(other));
    collider->SetSharedMesh(m_Cube);
    EXPECT_EQ(collider->GetSharedMesh(), PPtr<Mesh>(m_Cube));
    collider->SetSharedMesh(other);
    // Activation builds from the mesh stored last, so the used ID becomes that of the other mesh.
    // Until then the used ID and the stored mesh may differ, which is why the inactive setter
    // cannot compare against the used one.
    t->GetGameObject()->Activate();
    EXPECT_EQ(collider->GetUsedMeshID(), other->GetInstanceID());
    collider->SetSharedMesh(m_Cube);
    EXPECT_EQ(collider->GetUsedMeshID(), m_Cube->GetInstanceID());

    // No mesh, or an empty one: no shape and no message; the tried mesh is recorded.
    LogCapture log;
    collider->SetSharedMesh(nullptr);
    EXPECT_EQ(collider->GetShape(), nullptr);
    // With no mesh the used ID goes back to 0, so it does not go on naming the mesh whose shape
    // was just dropped.
    EXPECT_EQ(collider->GetUsedMeshID(), 0);
    Mesh* empty = Make<Mesh>();
    empty->ResetDefaults();
    collider->SetSharedMesh(empty);
    EXPECT_EQ(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetUsedMeshID(), empty->GetInstanceID());
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(MeshColliderTest, ConvexAndSmoothFlagsPickTheShapeAndItsMeshFlags)
{
    MeshCollider* collider = AddMeshCollider(*Object("owner"), m_Cube);
    ASSERT_NE(collider->GetShape()->isTriangleMesh(), nullptr);
    // Switching the flag on a live collider replaces the shape at once, so pointers to the earlier
    // triangle shape must not be used from here on.
    collider->SetConvex(true);
    ASSERT_NE(collider->GetShape(), nullptr);
    NxConvexShape* convex = collider->GetShape()->isConvexMesh();
    ASSERT_NE(convex, nullptr);
    // The hull of the cube: 8 points, 6 faces.
    EXPECT_EQ(convex->getConvexMesh().getCount(0, NX_ARRAY_VERTICES), 8u);
    // Faces are polygons here: the cube gives 6, not the 12 triangles it was built from.
    EXPECT_EQ(convex->getConvexMesh().getCount(0, NX_ARRAY_TRIANGLES), 6u);
    // The points alone: the kit computes the hull.
    EXPECT_EQ(m_Kit.Calls("CookConvexMesh").at(0).args[2], double(NX_CF_COMPUTE_CONVEX));
    collider->SetSmoothSphereCollisions(true);
    NxConvexShapeDesc desc;
    collider->GetShape()->isConvexMesh()->saveToDesc(desc);
    EXPECT_EQ(desc.meshFlags, static_cast<uint32_t>(NX_MESH_SMOOTH_SPHERE_COLLISIONS));
    // The smooth setting was made while the collider was convex and has to survive the change back
    // to a triangle mesh, where it shows up in the mesh flags of the new shape.
    collider->SetConvex(false);
    NxTriangleMeshShapeDesc triangles;
    ASSERT_NE(collider->GetShape()->isTriangleMesh(), nullptr);
    collider->GetShape()->isTriangleMesh()->saveToDesc(triangles);
    EXPECT_EQ(triangles.meshFlags, 1u);
    EXPECT_EQ(triangles.meshPagingMode, 0u);
}

TEST_F(MeshColliderTest, LoadedFieldsReachTheShapeInTheAfterLoadStep)
{
    Mesh* other = Make<Mesh>();
    other->ResetDefaults();
    FillCube(*other);
    Transform* t = Object("loaded");
    MeshCollider* live = AddMeshCollider(*t, m_Cube);
    ASSERT_NE(live->GetShape()->isTriangleMesh(), nullptr);
    // The same fields as stored by another collider of the game object: convex, smooth, other mesh.
    auto* stored = Attach<MeshCollider>(*t->GetGameObject());
    stored->ResetDefaults();
    stored->SetConvex(true);
    stored->SetSmoothSphereCollisions(true);
    stored->SetSharedMesh(other);
    // Writes the stored collider's fields to bytes and reads them into the live one. This replaces
    // fields only: the live shape is still the old triangle mesh on the next line, and AfterLoad
    // is the step that brings it into line.
    ReadObject(WriteObject(*stored), *live);
    EXPECT_NE(live->GetShape()->isTriangleMesh(), nullptr);
    live->AfterLoad(1);
    ASSERT_NE(live->GetShape(), nullptr);
    NxConvexShape* convex = live->GetShape()->isConvexMesh();
    ASSERT_NE(convex, nullptr);
    NxConvexShapeDesc desc;
    convex->saveToDesc(desc);
    EXPECT_EQ(desc.meshFlags, static_cast<uint32_t>(NX_MESH_SMOOTH_SPHERE_COLLISIONS));
    // The used mesh ID changes along with the shape, so a later assignment of the other mesh would
    // be recognised as the one in use.
    EXPECT_EQ(live->GetUsedMeshID(), other->GetInstanceID());
    // Nothing changed since: the after-load step builds nothing.
    m_Kit.ClearCalls();
    live->AfterLoad(1);
    EXPECT_EQ(m_Kit.Count("NxActor::createShape") + m_Kit.Count("NxScene::createActor"), 0);
}

TEST_F(MeshColliderTest, StaleCollisionDataMakesAPrivateCopy)
{
    // This first collider is needed to get the shared mesh cooked; only data that already exists
    // can become stale.
    MeshCollider* first = AddMeshCollider(*Object("first"), m_Cube);
    ASSERT_TRUE(first->UsesSharedMeshData());
    // Moving a vertex marks the shared meshes stale: the next collider cooks its own.
    std::vector<Vector3f> corners(8);
    // The vertices are written as plain floats starting at the first x, so the vector must already
    // have its 8 elements, room for 24 floats.
    m_Cube->GetVertices(&corners[0].x);
    corners[0].x = -2.0f;
    m_Cube->SetVertices(corners.data(), 8);
    EXPECT_TRUE(m_Cube->GetCollisionMeshData().IsDirty());
    m_Kit.ClearCalls();
    MeshCollider* second = AddMeshCollider(*Object("second"), m_Cube);
    ASSERT_NE(second->GetShape(), nullptr);
    EXPECT_FALSE(second->UsesSharedMeshData());
    EXPECT_EQ(m_Kit.Count("CookTriangleMesh"), 1);
    // The lowest x is -2 instead of -0.5, which proves that the private copy was cooked from the
    // changed vertices and not taken from the stale shared mesh.
    EXPECT_FLOAT_EQ(static_cast<FakeTriangleMesh&>(second->GetShape()->isTriangleMesh()->getTriangleMesh()).Bounds().min.x,
                    -2.0f);
}

TEST_F(MeshColliderTest, ReattachmentReusesThePrivateKitMeshWithoutCooking)
{
    Transform* parent = Object("parent");
    auto* body = Attach<Rigidbody>(*parent->GetGameObject());
    body->ResetDefaults();
    parent->GetGameObject()->Activate();
    // The scale of 2 forces a private kit mesh. Only then does reuse matter here, since an
    // unscaled collider would get the shared mesh again without cooking anyway.
    Transform* child = Object("child", Vector3f(2, 2, 2), parent);
    MeshCollider* collider = AddMeshCollider(*child, m_Cube);
    ASSERT_NE(collider->GetShape(), nullptr);
    EXPECT_EQ(collider->GetRigidbody(), body);
    EXPECT_FALSE(collider->UsesSharedMeshData());
    NxTriangleMesh* kitMesh = &collider->GetShape()->isTriangleMesh()->getTriangleMesh();
    // A new detection mode re-attaches every shape of the body; no CCD skeleton for meshes.
    m_Kit.ClearCalls();
    body->SetCollisionDetectionMode(kContinuousCollision);
    ASSERT_NE(collider->GetShape(), nullptr);
    // An equal address alone could also come from a new mesh placed in freed memory. Together with
    // no cooking and no release it shows that the same mesh was handed from the old shape to the
    // new one.
    EXPECT_EQ(&collider->GetShape()->isTriangleMesh()->getTriangleMesh(), kitMesh);
    EXPECT_EQ(collider->GetShape()->getCCDSkeleton(), nullptr);
    EXPECT_EQ(Cooked(), 0);
    EXPECT_EQ(m_Kit.Count("NxPhysicsSDK::releaseTriangleMesh"), 0);
    // The collider leaves and joins the body but must remain on the mesh's user list exactly once;
    // a second entry would notify it twice.
    EXPECT_EQ(CountListNodes(m_Cube->GetObjectUsers()), 1u);
}

TEST_F(MeshColliderTest, ResetTakesTheMeshFiltersMeshAndTheTypeTreeHasItsFields)
{
    Transform* t = Object("filtered");
    auto* filter = Attach<MeshFilter>(*t->GetGameObject());
    // The filter needs its mesh before the collider is reset, because ResetDefaults copies the
    // mesh from the filter on the same game object. The object is active by then, so a shape
    // exists right after the reset.
    filter->SetSharedMesh(m_Cube);
    t->GetGameObject()->Activate();
    auto* collider = Attach<MeshCollider>(*t->GetGameObject());
    collider->ResetDefaults();
    EXPECT_EQ(collider->GetSharedMesh(), PPtr<Mesh>(m_Cube));
    EXPECT_NE(collider->GetShape(), nullptr);
    EXPECT_FALSE(collider->GetConvex());
    EXPECT_FALSE(collider->GetSmoothSphereCollisions());

    TypeTree root;
    GenerateTypeTree(*collider, root);
    std::vector<std::string> names;
    for (const TypeTree& field : root.m_Children)
        names.push_back(field.m_Name);
    // The list is compared in order, because the fields are stored one after another in this
    // sequence and a swap would change the layout of saved data.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Material", "m_IsTrigger", "m_Enabled",
                                               "m_SmoothSphereCollisions", "m_Convex", "m_Mesh"}));
    EXPECT_EQ(root.m_Version, 2);
    EXPECT_EQ(TypeTree::FindChildByPath(root, "m_Mesh")->m_Type, "PPtr<Mesh>");
    EXPECT_EQ(TypeTree::FindChildByPath(root, "m_SmoothSphereCollisions")->m_MetaFlag, 0);
}

TEST_F(MeshColliderTest, RaycastColliderIsAThinSweptCapsuleOfTheScaledLength)
{
    struct Case
    {
        float length;
        bool trigger;
        float height;
        float radius;
    };
    // Height is length times the y scale: 2 * 3 = 6. A length of 0 is raised to 0.00001 so that
    // the capsule never has zero height. The trigger case differs in its radius, 0.05 instead of
    // 0.00001.
    for (const Case& c : {Case{2, false, 6, 0.00001f}, Case{2, true, 6, 0.05f}, Case{0, false, 0.00001f, 0.00001f}})
    {
        Transform* t = Object("ray", Vector3f(1, 3, 1));
        auto* ray = Attach<RaycastCollider>(*t->GetGameObject());
        ray->ResetDefaults();
        ray->SetLength(c.length);
        ray->SetIsTrigger(c.trigger);
        t->GetGameObject()->Activate();
        ASSERT_NE(ray->GetShape(), nullptr);
        NxCapsuleShape* capsule = ray->GetShape()->isCapsule();
        EXPECT_FLOAT_EQ(capsule->getHeight(), c.height) << c.length;
        EXPECT_FLOAT_EQ(capsule->getRadius(), c.radius) << c.length;
        // The whole flag word is compared, so the trigger case too must carry the swept flag and
        // nothing else.
        EXPECT_EQ(capsule->getFlags(), static_cast<uint32_t>(NX_SWEPT_SHAPE));
    }

    // The static actor sits half the (unscaled) length below the centre, turned upside down.
    Transform* t = Object("placed");
    t->SetPosition(Vector3f(1, 5, 0));
    auto* ray = Attach<RaycastCollider>(*t->GetGameObject());
    ray->ResetDefaults();
    ray->SetLength(2);
    t->GetGameObject()->Activate();
    NxActor& actor = ray->GetShape()->getActor();
    // Half of length 2 is 1, so the actor sits at 5 - 1 = 4. Moving the centre up by 1 below gives
    // 5 + 1 - 1 = 5 on the same actor.
    EXPECT_TRUE(Near(FromNx(actor.getGlobalPosition()), Vector3f(1, 4, 0)));
    EXPECT_TRUE(NearRotation(FromNx(actor.getGlobalOrientationQuat()),
                             AxisAngleToQuaternion(Vector3f(1, 0, 0), kPI)));
    ray->SetCenter(Vector3f(0, 1, 0));
    EXPECT_TRUE(Near(FromNx(actor.getGlobalPosition()), Vector3f(1, 5, 0)));
    ray->SetLength(4);
    EXPECT_FLOAT_EQ(ray->GetShape()->isCapsule()->getHeight(), 4.0f);
}

TEST_F(MeshColliderTest, ARaycastColliderKeepsItsBodyWhenMovedUnderAnother)
{
    Transform* first = Object("first");
    Transform* second = Object("second");
    for (Transform* t : {first, second})
    {
        auto* body = Attach<Rigidbody>(*t->GetGameObject());
        body->ResetDefaults();
        t->GetGameObject()->Activate();
    }
    Transform* child = Object("probe", Vector3f(1, 1, 1), first);
    auto* ray = Attach<RaycastCollider>(*child->GetGameObject());
    ray->ResetDefaults();
    // Without bounds to size it by: length 1 at the origin.
    ray->SetLength(5);
    // Length 5 is set first so that the reset visibly changes it back to 1.
    ray->ResetForOwner();
    EXPECT_EQ(ray->GetLength(), 1.0f);
    EXPECT_EQ(ray->GetCenter(), Vector3f(0, 0, 0));
    child->GetGameObject()->Activate();
    ASSERT_NE(ray->GetShape(), nullptr);
    Rigidbody* before = ray->GetRigidbody();
    ASSERT_NE(before, nullptr);
    child->SetParent(second, kWorldPositionStays);
    // Unlike the transform, the attachment does not follow the new parent: the collider still
    // belongs to the body under which it was activated.
    EXPECT_EQ(ray->GetRigidbody(), before);
}

TEST_F(MeshColliderTest, RaycastCollidersNeverAskForTheBodysMass)
{
    Transform* t = Object("body");
    auto* body = Attach<Rigidbody>(*t->GetGameObject());
    body->ResetDefaults();
    auto* box = Attach<BoxCollider>(*t->GetGameObject());
    box->ResetDefaults();
    t->GetGameObject()->Activate();
    Transform* child = Object("wheel", Vector3f(1, 1, 1), t);
    auto* ray = Attach<RaycastCollider>(*child->GetGameObject());
    ray->ResetDefaults();
    // Cleared after the body and its box are active, as those may set the mass themselves. From
    // here on the activation, centre, length and scale changes of the ray must cause no mass
    // update.
    m_Kit.ClearCalls();
    child->GetGameObject()->Activate();
    ASSERT_NE(ray->GetShape(), nullptr);
    EXPECT_EQ(ray->GetRigidbody(), body);
    ray->SetCenter(Vector3f(0, 2, 0));
    ray->SetLength(3);
    child->SetLocalScale(Vector3f(1, 2, 1));
    EXPECT_EQ(m_Kit.Count("NxActor::updateMassFromShapes"), 0);
    // The last length and the last scale both count: 3 * 2 = 6.
    EXPECT_FLOAT_EQ(ray->GetShape()->isCapsule()->getHeight(), 6.0f);
}
} // namespace

namespace
{
// Unlike the tests above, these look at the results of ray casts and simulation steps, not at a
// list of recorded kit calls.
class BulletMeshColliderTest : public PhysicsComponentTest
{
protected:
    BulletMeshColliderTest() : PhysicsComponentTest(true) {}

    // A 4 x 4 quad in the XZ plane with UVs (x, z) / 4, and optionally second UVs (1 - x / 4, z / 4).
    Mesh* Quad(bool secondUVs)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->ResetDefaults();
        const Vector3f points[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
        const Vector2f uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        const Vector2f uv2[4] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
        // Both triangles share the diagonal from (0, 0) to (4, 4) in x and z. Triangle 0 covers
        // the side where x is greater than z, triangle 1 the side where z is greater.
        const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(points, 4);
        mesh->SetUV(0, uv, 4);
        if (secondUVs)
            mesh->SetUV(1, uv2, 4);
        mesh->SetTrianglesU16(triangles, 6, 0, false);
        return mesh;
    }
};

TEST_F(BulletMeshColliderTest, RayHitsOnAMeshColliderGiveTheTriangleAndItsTextureCoordinates)
{
    struct Case
    {
        bool secondUVs;
        Vector3f origin;
        uint32_t triangle;
        Vector2f first;
        Vector2f second;
    };
    // The point x = 3, z = 1 lies in triangle 0. Its corner weights are 0.25, 0.5 and 0.25, so the
    // first coordinates come to 0.5 * (1, 0) + 0.25 * (1, 1) = (0.75, 0.25). The expected points
    // stay clear of the diagonal, where either triangle could be hit.
    const Case cases[] = {
        {true, Vector3f(1, 5, 3), 1, Vector2f(0.25f, 0.75f), Vector2f(0.75f, 0.75f)},
        {true, Vector3f(3, 5, 1), 0, Vector2f(0.75f, 0.25f), Vector2f(0.25f, 0.25f)},
        // Without second coordinates channel 1 reads the first.
        {false, Vector3f(1, 5, 3), 1, Vector2f(0.25f, 0.75f), Vector2f(0.25f, 0.75f)},
    };
    for (const Case& c : cases)
    {
        Transform* t = MakeTransform("quad");
        auto* collider = Attach<MeshCollider>(*t->GetGameObject());
        collider->ResetDefaults();
        collider->SetSharedMesh(Quad(c.secondUVs));
        t->GetGameObject()->Activate();
        ASSERT_NE(collider->GetShape(), nullptr);
        RaycastHit hit;
        ASSERT_TRUE(m_Manager->Raycast(Ray(c.origin, Vector3f(0, -1, 0)), 100.0f, hit, 0xffffffffu));
        EXPECT_EQ(hit.collider, collider);
        EXPECT_EQ(hit.faceID, c.triangle);
        const Vector2f first = CalculateRaycastTexCoord(hit.collider, hit.u, hit.v, hit.point, hit.faceID, 0);
        const Vector2f second = CalculateRaycastTexCoord(hit.collider, hit.u, hit.v, hit.point, hit.faceID, 1);
        EXPECT_NEAR(first.x, c.first.x, 1e-4f);
        EXPECT_NEAR(first.y, c.first.y, 1e-4f);
        EXPECT_NEAR(second.x, c.second.x, 1e-4f);
        EXPECT_NEAR(second.y, c.second.y, 1e-4f);
        // An unknown triangle gives (0, 0).
        const Vector2f unknown = CalculateRaycastTexCoord(collider, 0.5f, 0.5f, hit.point, 7, 0);
        EXPECT_EQ(unknown.x, 0.0f);
        EXPECT_EQ(unknown.y, 0.0f);
        // The next quad is placed in the same spot, so this one must leave the scene or the next
        // ray might hit it instead.
        t->GetGameObject()->Deactivate(0);
    }

    // A box has no surface coordinates.
    Transform* t = MakeTransform("box");
    t->SetPosition(Vector3f(10, 0, 0));
    auto* box = Attach<BoxCollider>(*t->GetGameObject());
    box->ResetDefaults();
    t->GetGameObject()->Activate();
    RaycastHit hit;
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(10, 5, 0), Vector3f(0, -1, 0)), 100.0f, hit, 0xffffffffu));
    const Vector2f none = CalculateRaycastTexCoord(hit.collider, 0.3f, 0.3f, hit.point, hit.faceID, 0);
    EXPECT_EQ(none.x, 0.0f);
    EXPECT_EQ(none.y, 0.0f);
}

TEST_F(BulletMeshColliderTest, RaycastCollidersLeaveTheBodysMassAndInertia)
{
    Transform* t = MakeTransform("body");
    auto* body = Attach<Rigidbody>(*t->GetGameObject());
    body->ResetDefaults();
    auto* box = Attach<BoxCollider>(*t->GetGameObject());
    box->ResetDefaults();
    // The offset moves the centre of mass away from the origin, so the comparison covers a value
    // that is not simply zero.
    box->SetCenter(Vector3f(0.2f, 0, 0));
    t->GetGameObject()->Activate();
    NxActor* actor = body->GetActor();
    ASSERT_NE(actor, nullptr);
    // Mass, inertia and centre are copied before the probe exists. The probe hangs 3 units below
    // the body, so counting it as a mass would shift at least the centre.
    const float mass = actor->getMass();
    const NxVec3 inertia = actor->getMassSpaceInertiaTensor();
    const NxVec3 centre = actor->getCMassLocalPosition();
    Transform* child = MakeTransform("probe", t);
    child->SetLocalPosition(Vector3f(0, -3, 0));
    auto* ray = Attach<RaycastCollider>(*child->GetGameObject());
    ray->ResetDefaults();
    ray->SetLength(2);
    child->GetGameObject()->Activate();
    ASSERT_NE(ray->GetShape(), nullptr);
    EXPECT_EQ(ray->GetRigidbody(), body);
    // Asks for a full recalculation, so the test does not pass merely because nothing had
    // recomputed the values since the probe was added.
    body->UpdateMassDistribution();
    EXPECT_EQ(actor->getMass(), mass);
    EXPECT_EQ(actor->getMassSpaceInertiaTensor(), inertia);
    EXPECT_EQ(actor->getCMassLocalPosition(), centre);
}
} // namespace

namespace
{
TEST_F(BulletMeshColliderTest, ABoxLandingOnAMeshColliderIsReportedAgainstIt)
{
    // Two mesh colliders on one static actor would be told apart by the hit triangle; here the
    // mesh is the only shape, next to a box on another actor.
    Transform* floor = MakeTransform("floor");
    // The quad runs from 0 to 4, so this offset centres it under the box: it covers -2 to 2 in x
    // and z at height 0.
    floor->SetPosition(Vector3f(-2, 0, -2));
    auto* mesh = Attach<MeshCollider>(*floor->GetGameObject());
    mesh->ResetDefaults();
    mesh->SetSharedMesh(Quad(false));
    floor->GetGameObject()->Activate();
    ASSERT_NE(mesh->GetShape(), nullptr);
    std::vector<int> others;
    onMessage = [&](RecordingComponent& self, int) {
        const MessageData& data = self.receivedData.back();
        if (data.type != kMessageDataCollision)
            return;
        const auto* record = static_cast<const CollisionRecord*>(data.GetPointer());
        // A contact names both colliders. The receiver picks the one on the opposite side, so
        // whichever party gets the message, the collected ID is that of what it touched.
        for (const ContactPointRecord& contact : record->contacts)
            others.push_back(record->receivingSide == 0 ? contact.collider1ID : contact.collider0ID);
    };
    Party box = MakeParty("Box", true, 1 | 2, nullptr, Vector3f(0, 1, 0), Vector3f(1, 1, 1), false);
    // Stops at the first report, with a limit of 100 steps so that a missing contact fails the
    // test instead of looping for ever.
    for (int i = 0; i < 100 && others.empty(); ++i)
        m_Manager->FixedSimulationStep();
    ASSERT_FALSE(others.empty());
    for (int id : others)
        EXPECT_EQ(id, mesh->GetInstanceID());
    for (int i = 0; i < 100; ++i)
        m_Manager->FixedSimulationStep();
    // After the extra steps the unit box rests with its centre half its height above the quad, at
    // 0.5. A box that sank through would be far lower.
    EXPECT_NEAR(box.transform->GetPosition().y, 0.5f, 0.05f);
}
} // namespace
