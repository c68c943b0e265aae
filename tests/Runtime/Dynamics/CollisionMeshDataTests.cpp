// A mesh's shared collision meshes and the cooking that makes them, over the recording kit
// (which keeps every cooking descriptor) and once over the Bullet kit.
#include "Platform/PhysicsKit/Fake/FakeMeshes.h"
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Runtime/Dynamics/MemoryStream.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Geometry/Ray.h"
#include "tests/Runtime/Dynamics/PhysicsTestSupport.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Fixture for the tests over the recording kit. Its helpers build small meshes and read back what
// the kit recorded. The record runs on until ClearCalls, so a test clears it just before the step
// whose calls it wants to judge.
class CollisionMeshDataTest : public PhysicsComponentTest
{
protected:
    // Leaves the usage flags at what ResetDefaults gives; a test that wants cooking on load sets
    // them itself. An empty index list skips SetTrianglesU16, and strip tells that call to read
    // the indices as one strip instead of separate triangles.
    Mesh* NewMesh(const std::vector<Vector3f>& points, const std::vector<uint16_t>& indices, bool strip = false)
    {
        Mesh* mesh = Make<Mesh>();
        mesh->ResetDefaults();
        mesh->SetVertices(points.data(), static_cast<uint32_t>(points.size()));
        if (!indices.empty())
        {
            EXPECT_TRUE(mesh->SetTrianglesU16(indices.data(), static_cast<uint32_t>(indices.size()), 0, strip));
        }
        return mesh;
    }
    // Four distinct corners and twelve indices, so welding has nothing to merge and the cooked
    // mesh keeps 4 triangles.
    Mesh* Tetrahedron()
    {
        return NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2});
    }
    // Loads the mesh as the loading thread and the main thread's after-load step do.
    void LoadOnTheLoadingThread(Mesh& mesh)
    {
        std::thread loader([&mesh] { mesh.AfterLoadOnLoadingThread(); });
        loader.join();
        mesh.AfterLoad(3);
    }
    // The recorded descriptor of the only cooking of that kind.
    template <class Desc>
    Desc CookedDesc(const char* name)
    {
        // Needs the record cleared since any earlier cooking of the same name. The count check
        // does not stop the test, so an empty record yields a default descriptor instead of
        // calling back() on an empty vector. Desc must be the exact recorded type, or any_cast
        // throws.
        const std::vector<FakePhysicsKit::Call> calls = m_Kit.Calls(name);
        EXPECT_EQ(calls.size(), 1u);
        return calls.empty() ? Desc() : std::any_cast<Desc>(calls.back().desc);
    }
    std::vector<std::string> SDKCalls() const
    {
        std::vector<std::string> names;
        // Keeps the recorded order and takes names by prefix, so cooking calls such as
        // CookTriangleMesh are left out. A test can then tell cooking from the making and
        // releasing of kit objects.
        for (const FakePhysicsKit::Call& call : m_Kit.Calls())
            if (call.name.rfind("NxPhysicsSDK::", 0) == 0)
                names.push_back(call.name);
        return names;
    }
    // The cast is unchecked and holds just for meshes made by the recording kit. The reference
    // points into the kit mesh, so it must not be used after the mesh is released.
    static FakeTriangleMesh& Cooked(NxTriangleMesh* mesh) { return *static_cast<FakeTriangleMesh*>(mesh); }
};

TEST_F(CollisionMeshDataTest, LoadingThreadCookingBecomesTheSharedMeshesInTheAfterLoadStep)
{
    Mesh* mesh = Tetrahedron();
    // With 6 both the triangle and the convex mesh are cooked on load; the tests that pass 4 get
    // the triangle mesh alone.
    mesh->SetMeshUsageFlags(6);
    m_Kit.ClearCalls();
    std::thread loader([mesh] { mesh->AfterLoadOnLoadingThread(); });
    // Joining first means the record is read after the loading thread has finished writing to it.
    loader.join();
    // Cooked, but no kit object exists before the main thread's step.
    EXPECT_EQ(m_Kit.Count("CookTriangleMesh"), 1);
    EXPECT_EQ(m_Kit.Count("CookConvexMesh"), 1);
    EXPECT_TRUE(SDKCalls().empty());
    mesh->AfterLoad(3);
    EXPECT_EQ(SDKCalls(), (std::vector<std::string>{"NxPhysicsSDK::createTriangleMesh", "NxPhysicsSDK::createConvexMesh"}));
    EXPECT_FALSE(mesh->GetCollisionMeshData().HasPendingStreams());
    EXPECT_FALSE(mesh->GetCollisionMeshData().IsDirty());

    // The getters hand out what was loaded without cooking again.
    m_Kit.ClearCalls();
    NxTriangleMesh* triangles = mesh->GetTriangleCollisionMesh();
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(Cooked(triangles).data.TriangleCount(), 4u);
    EXPECT_NE(mesh->GetConvexCollisionMesh(), nullptr);
    EXPECT_EQ(mesh->GetSharedNxTriangleMesh(), triangles);
    EXPECT_TRUE(m_Kit.Calls().empty());

    // Changed positions leave the shared meshes stale, for good.
    const Vector3f moved[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}};
    // The vertex count stays at 4, so the existing indices remain valid and the positions are the
    // sole change.
    mesh->SetVertices(moved, 4);
    EXPECT_TRUE(mesh->GetCollisionMeshData().IsDirty());

    // Destroying the mesh gives the triangle mesh back first.
    m_Kit.ClearCalls();
    Forget(mesh);
    DestroySingleObject(mesh);
    EXPECT_EQ(SDKCalls(), (std::vector<std::string>{"NxPhysicsSDK::releaseTriangleMesh", "NxPhysicsSDK::releaseConvexMesh"}));
}

TEST_F(CollisionMeshDataTest, PendingStreamsAreNeverTakenForKitMeshes)
{
    // Destroyed between the loading thread's cooking and the after-load step: the streams are
    // deleted without any kit call.
    Mesh* doomed = Tetrahedron();
    doomed->SetMeshUsageFlags(6);
    doomed->AfterLoadOnLoadingThread();
    EXPECT_TRUE(doomed->GetCollisionMeshData().HasPendingStreams());
    m_Kit.ClearCalls();
    Forget(doomed);
    DestroySingleObject(doomed);
    EXPECT_TRUE(SDKCalls().empty());

    // A getter called in between makes the kit mesh from the waiting stream.
    Mesh* early = Tetrahedron();
    // One stream waits here, so a single create call accounts for it.
    early->SetMeshUsageFlags(4);
    early->AfterLoadOnLoadingThread();
    m_Kit.ClearCalls();
    NxTriangleMesh* triangles = early->GetTriangleCollisionMesh();
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(SDKCalls(), (std::vector<std::string>{"NxPhysicsSDK::createTriangleMesh"}));
    EXPECT_EQ(m_Kit.Count("CookTriangleMesh"), 0);
    // The getter has already used up the stream, so this step must neither make a second mesh nor
    // replace the first. The record was not cleared in between, which is why the total below is
    // still one call.
    early->AfterLoad(3);
    EXPECT_EQ(early->GetTriangleCollisionMesh(), triangles);
    EXPECT_EQ(SDKCalls().size(), 1u);

    // A failed cooking keeps its stream; the kit then refuses it and no mesh results.
    m_Kit.failCooking = true;
    Mesh* failed = Tetrahedron();
    failed->SetMeshUsageFlags(4);
    failed->AfterLoadOnLoadingThread();
    EXPECT_TRUE(failed->GetCollisionMeshData().HasPendingStreams());
    failed->AfterLoad(3);
    // The after-load step uses up the stream even though no mesh came of it, so a failure does not
    // leave it pending.
    EXPECT_FALSE(failed->GetCollisionMeshData().HasPendingStreams());
    // Switched back on before the next part, which needs a convex cooking that succeeds.
    m_Kit.failCooking = false;

    // Collision data that exists when a mesh made by code runs its after-load step is stale.
    Mesh* made = Tetrahedron();
    EXPECT_NE(made->GetConvexCollisionMesh(), nullptr);
    // Checked before AfterLoad so that the change to dirty can be put down to that step.
    EXPECT_FALSE(made->GetCollisionMeshData().IsDirty());
    made->AfterLoad(0);
    EXPECT_TRUE(made->GetCollisionMeshData().IsDirty());
}

TEST_F(CollisionMeshDataTest, CookingInputFollowsTheMesh)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    // The first three members after the name are the input; vertices and triangles are what the
    // cooking should receive and produce.
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points;
        std::vector<uint16_t> indices;
        bool strip;
        uint32_t vertices;
        std::vector<uint32_t> triangles;
    };
    // In the weld case point 3 equals point 0, so 3, 2, 1 becomes 0, 2, 1 and three vertices
    // remain. The strip 0, 1, 2, 2, 3, 4 has four windows: 0 1 2 is kept, 1 2 2 and 2 2 3 repeat
    // an index and drop out, and 2 3 4, an odd window, has its first two indices swapped to 3 2 4
    // to keep the winding.
    const Case cases[] = {
        {"one triangle is given twice", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, false, 3, {0, 1, 2, 0, 1, 2}},
        {"equal positions weld", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}}, {0, 1, 2, 3, 2, 1}, false, 3,
         {0, 1, 2, 0, 2, 1}},
        {"strips cook as their triangles", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {0, 1, 2, 2, 3, 4},
         true, 5, {0, 1, 2, 3, 2, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh* mesh = NewMesh(c.points, c.indices, c.strip);
        m_Kit.ClearCalls();
        const CollisionKitMesh kitMesh = CreateCollisionKitMesh(*mesh, false, identity, NoScaleTransform);
        ASSERT_NE(kitMesh.triangle, nullptr);
        const NxTriangleMeshDesc desc = CookedDesc<NxTriangleMeshDesc>("CookTriangleMesh");
        EXPECT_EQ(desc.numVertices, c.vertices);
        EXPECT_EQ(desc.numTriangles, c.triangles.size() / 3);
        // Tightly packed input: three floats make 12 bytes a point, three 16-bit indices make 6
        // bytes a triangle.
        EXPECT_EQ(desc.pointStrideBytes, 12u);
        EXPECT_EQ(desc.triangleStrideBytes, 6u);
        EXPECT_EQ(desc.flags, static_cast<uint32_t>(NX_MF_16_BIT_INDICES));
        // Read from the finished kit mesh, so this also covers the trip through the cooked stream.
        EXPECT_EQ(Cooked(kitMesh.triangle).data.triangles, c.triangles);
        ReleaseCollisionKitMesh(kitMesh);
    }

    // A mesh without vertices cooks nothing.
    Mesh* empty = Make<Mesh>();
    empty->ResetDefaults();
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices, remap;
    EXPECT_FALSE(ExtractCollisionTriangles(*empty, positions, indices, remap));
    m_Kit.ClearCalls();
    EXPECT_TRUE(CreateCollisionKitMesh(*empty, false, identity, NoScaleTransform).IsNull());
    EXPECT_EQ(m_Kit.Count("CookTriangleMesh"), 0);
}

TEST_F(CollisionMeshDataTest, ScaleMirrorAndConvexDescriptions)
{
    Mesh* mesh = Tetrahedron();
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(10, 20, 30));
    // The diagonal 2, 3, -1 has a negative product, so the matrix mirrors. Every case uses this
    // same matrix; what changes is the type passed with it.
    matrix.Get(0, 0) = 2.0f;
    matrix.Get(1, 1) = 3.0f;
    matrix.Get(2, 2) = -1.0f;
    struct Case
    {
        TransformType type;
        uint32_t flags;
        float xOfPointOne;
    };
    // The lowest flag bit follows OddNegativeScaleTransform in the type, not the sign of the
    // matrix: the second row mirrors too, yet expects 2. The last row sets the bit although its
    // points stay unscaled.
    const Case cases[] = {
        {NonUniformScaleTransform | OddNegativeScaleTransform, 3, 2.0f},
        {NonUniformScaleTransform, 2, 2.0f},
        {UniformScaleTransform, 2, 2.0f},
        // Without scale bits the matrix is not applied.
        {OddNegativeScaleTransform, 3, 1.0f},
    };
    for (const Case& c : cases)
    {
        m_Kit.ClearCalls();
        // Starts empty, is filled by the cooking and is then read by createTriangleMesh.
        MemoryStream stream(nullptr, 0);
        ASSERT_TRUE(CookCollisionMesh(*mesh, false, matrix, c.type, stream));
        EXPECT_EQ(CookedDesc<NxTriangleMeshDesc>("CookTriangleMesh").flags, c.flags);
        NxTriangleMesh* kitMesh = GetPhysicsSDK()->createTriangleMesh(stream);
        ASSERT_NE(kitMesh, nullptr);
        // Scaled by the 3x3 part only: the translation stays out.
        const std::vector<float>& points = Cooked(kitMesh).data.points;
        // Floats 3 and 4 are x and y of point 1, (1, 0, 0). Scaling gives 2 and 0; with the
        // translation they would be 12 and 20.
        EXPECT_EQ(points[3], c.xOfPointOne);
        EXPECT_EQ(points[4], 0.0f);
        // Float 11 is z of point 3, (0, 0, 1), which the scale of -1 turns into -1.
        EXPECT_EQ(points[11], (c.type & NonUniformScaleTransform) || (c.type & UniformScaleTransform) ? -1.0f : 1.0f);
        GetPhysicsSDK()->releaseTriangleMesh(*kitMesh);
    }

    m_Kit.ClearCalls();
    ASSERT_NE(mesh->GetConvexCollisionMesh(), nullptr);
    const NxConvexMeshDesc convex = CookedDesc<NxConvexMeshDesc>("CookConvexMesh");
    EXPECT_EQ(convex.numVertices, 4u);
    EXPECT_EQ(convex.pointStrideBytes, 12u);
    // The convex description passes points without triangles, and the flag leaves it to the kit to
    // compute the hull.
    EXPECT_EQ(convex.numTriangles, 0u);
    EXPECT_EQ(convex.triangles, nullptr);
    EXPECT_EQ(convex.flags, static_cast<uint32_t>(NX_CF_COMPUTE_CONVEX));
}

// The same base fixture, switched to the Bullet kit by the constructor argument. The recording
// fixture's helpers are not available here.
class BulletCollisionMeshDataTest : public PhysicsComponentTest
{
protected:
    BulletCollisionMeshDataTest() : PhysicsComponentTest(true) {}
};

TEST_F(BulletCollisionMeshDataTest, ALoadedTriangleMeshServesAMeshCollider)
{
    Mesh* mesh = Make<Mesh>();
    mesh->ResetDefaults();
    // A flat 4 by 4 square at height 0, split along the diagonal from (0, 0, 0) to (4, 0, 4).
    const Vector3f points[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh->SetVertices(points, 4);
    mesh->SetTrianglesU16(triangles, 6, 0, false);
    mesh->SetMeshUsageFlags(4);
    std::thread loader([mesh] { mesh->AfterLoadOnLoadingThread(); });
    loader.join();
    mesh->AfterLoad(3);
    EXPECT_FALSE(mesh->GetCollisionMeshData().HasPendingStreams());
    NxTriangleMesh* shared = mesh->GetTriangleCollisionMesh();
    ASSERT_NE(shared, nullptr);

    Transform* t = MakeTransform("ground");
    auto* collider = Attach<MeshCollider>(*t->GetGameObject());
    collider->ResetDefaults();
    // Assigned before Activate, so the shape looked up afterwards can already use this mesh.
    collider->SetSharedMesh(mesh);
    t->GetGameObject()->Activate();
    ASSERT_NE(collider->GetShape(), nullptr);
    // Compares addresses: the collider's shape must refer to the mesh's own shared kit mesh, not
    // to a second cooked one.
    EXPECT_EQ(&collider->GetShape()->isTriangleMesh()->getTriangleMesh(), shared);
    RaycastHit hit;
    // Straight down from (3, 5, 1): x is greater than z, so the ray meets the first triangle, at
    // (3, 0, 1) after 5 units, well inside the length of 100.
    ASSERT_TRUE(m_Manager->Raycast(Ray(Vector3f(3, 5, 1), Vector3f(0, -1, 0)), 100.0f, hit, 0xffffffffu));
    EXPECT_EQ(hit.collider, collider);
    EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
}
} // namespace
