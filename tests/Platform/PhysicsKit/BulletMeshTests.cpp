// Cooking and the mesh shapes of the Bullet kit.
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Platform/PhysicsKit/BulletSceneTest.h"
#include "Platform/PhysicsKit/KitCooking.h"
#include "Runtime/Dynamics/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace
{
// Cooks small meshes into memory streams, builds SDK meshes from those streams and puts them on
// actors to check counts, mass, sharing, ray hits and resting contact. The data takes one path: a
// descriptor over static arrays is cooked to bytes, and the SDK reads the same stream back into a
// mesh. The fixture's helpers cover that path and return null when either half refuses, so tests
// assert on the mesh before using it. Damaged streams and bad descriptors go down the same path
// and are judged by the null result and the codes in the report stream.
const float kCubePoints[24] = {-1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1, 1, 1, -1, 1, 1, 1, 1, -1, 1, 1};
const uint16_t kCubeTriangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                     2, 3, 7, 2, 7, 6, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};

NxTriangleMeshDesc CubeTriangles()
{
    NxTriangleMeshDesc desc;
    desc.numVertices = 8;
    desc.numTriangles = 12;
    desc.points = kCubePoints;
    desc.triangles = kCubeTriangles;
    // Three 16-bit indices make 6 bytes. This stride and the 16-bit flag below must agree, or the
    // cooker would step wrongly through the index array.
    desc.triangleStrideBytes = 6;
    desc.flags = NX_MF_16_BIT_INDICES;
    return desc;
}

NxConvexMeshDesc CubeHull()
{
    NxConvexMeshDesc desc;
    desc.numVertices = 8;
    desc.points = kCubePoints;
    // Only points are given, so the cooker has to find the hull's faces itself.
    desc.flags = NX_CF_COMPUTE_CONVEX;
    return desc;
}

std::vector<uint8_t> Bytes(const MemoryStream& stream)
{
    // Copies up to the write position, which is the cooked data itself, and the copy stays usable
    // after the stream is gone.
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetWritePosition());
}

class BulletMeshes : public BulletSceneTest
{
protected:
    // Cooks into an empty stream and creates the mesh from that same stream with no rewind in
    // between. Null means that either the cooking or the creation refused.
    NxTriangleMesh* CookedTriangles(const NxTriangleMeshDesc& desc)
    {
        MemoryStream stream(nullptr, 0);
        if (!m_Kit.CookTriangleMesh(desc, stream))
            return nullptr;
        return m_SDK->createTriangleMesh(stream);
    }
    NxConvexMesh* CookedHull(const NxConvexMeshDesc& desc)
    {
        MemoryStream stream(nullptr, 0);
        if (!m_Kit.CookConvexMesh(desc, stream))
            return nullptr;
        return m_SDK->createConvexMesh(stream);
    }
    NxActor* StaticMesh(NxTriangleMesh& mesh, const NxVec3& position)
    {
        // The descriptors live only for this call, but the mesh is shared by pointer and must
        // outlast the actor. With no body set the actor is static.
        NxTriangleMeshShapeDesc shape;
        shape.meshData = &mesh;
        NxActorDesc desc;
        desc.globalPose.t = position;
        desc.shapes.push_back(&shape);
        return m_Scene->createActor(desc);
    }
};

TEST_F(BulletMeshes, ACookedCubeRoundTripsAsTrianglesAndAsItsHull)
{
    NxTriangleMesh* triangles = CookedTriangles(CubeTriangles());
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles->getCount(0, NX_ARRAY_VERTICES), 8u);
    EXPECT_EQ(triangles->getCount(0, NX_ARRAY_TRIANGLES), 12u);
    NxConvexMesh* hull = CookedHull(CubeHull());
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->getCount(0, NX_ARRAY_VERTICES), 8u);
    // The hull counts whole polygons, so the cube has 6 square faces here against 12 triangles in
    // the mesh above.
    EXPECT_EQ(hull->getCount(0, NX_ARRAY_TRIANGLES), 6u);

    // The flip flag reverses each triangle's winding in the cooked order.
    MemoryStream plain(nullptr, 0), flipped(nullptr, 0);
    NxTriangleMeshDesc flip = CubeTriangles();
    flip.flags |= NX_MF_FLIPNORMALS;
    ASSERT_TRUE(m_Kit.CookTriangleMesh(CubeTriangles(), plain));
    ASSERT_TRUE(m_Kit.CookTriangleMesh(flip, flipped));
    CookedTriangleMesh a, b;
    ASSERT_TRUE(ReadCookedTriangleMesh(plain, a, KitReporter()));
    ASSERT_TRUE(ReadCookedTriangleMesh(flipped, b, KitReporter()));
    // The first triangle is given as 0, 2, 1. Flipped it reads 0, 1, 2: the last two indices trade
    // places, and the points stay as they were.
    EXPECT_EQ(a.triangles[0], 0u);
    EXPECT_EQ(a.triangles[1], 2u);
    EXPECT_EQ(b.triangles[1], 1u);
    EXPECT_EQ(b.triangles[2], 2u);
    EXPECT_EQ(a.points, b.points);

    // The hull gives its volume (8) to the body's mass; a triangle mesh carries none.
    NxConvexShapeDesc convex;
    convex.meshData = hull;
    NxBodyDesc body;
    NxActorDesc desc;
    desc.body = &body;
    desc.shapes.push_back(&convex);
    NxActor* actor = m_Scene->createActor(desc);
    ASSERT_NE(actor, nullptr);
    // The first argument is the density and the second a total mass left at 0. The cube has sides
    // of 2, so its volume is 8 and its mass 2 x 8 = 16.
    ASSERT_TRUE(actor->updateMassFromShapes(2.0f, 0.0f));
    EXPECT_NEAR(actor->getMass(), 16.0f, 1e-3f);
    NxTriangleMeshShapeDesc meshShape;
    meshShape.meshData = triangles;
    // The descriptor keeps its body, so this second actor is dynamic too and differs only in its
    // shape. The refusal to compute a mass shows in the return value alone, without a report.
    desc.shapes = {&meshShape};
    NxActor* hollow = m_Scene->createActor(desc);
    ASSERT_NE(hollow, nullptr);
    EXPECT_FALSE(hollow->updateMassFromShapes(2.0f, 0.0f));
    EXPECT_TRUE(m_Stream.codes.empty());
}

// Takes one good stream and damages a copy of it in one way per case. The byte offsets used here
// follow the cooked layout, so a change of that layout must be carried over to them.
TEST_F(BulletMeshes, BadStreamsAndBadIndicesAreRefusedWithAReport)
{
    MemoryStream good(nullptr, 0);
    ASSERT_TRUE(m_Kit.CookTriangleMesh(CubeTriangles(), good));
    const std::vector<uint8_t> bytes = Bytes(good);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> data;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2)});
    cases.push_back({"no end mark", std::vector<uint8_t>(bytes.begin(), bytes.end() - 4)});
    Case magic{"wrong magic", bytes};
    magic.data[0] ^= 0xff;
    cases.push_back(magic);
    Case version{"wrong version", bytes};
    version.data[4] = 9;
    cases.push_back(version);
    Case huge{"huge count", bytes};
    // This count overflows a 32-bit size: 0x40000000 points of 12 bytes need 0x300000000 bytes,
    // whose low 32 bits are 0. A reader that multiplied in 32 bits would take the stream as long
    // enough.
    const uint32_t many = 0x40000000u;
    std::memcpy(&huge.data[8], &many, 4);
    cases.push_back(huge);
    Case index{"index past the points", bytes};
    // The cube's points are numbered 0 to 7, so 8 is the first index out of range.
    const uint32_t past = 8;
    // The points start at byte 20 and take 8 x 12 = 96 bytes, which puts the first index at byte
    // 116. Cooked indices are 32 bits wide even when the descriptor's were 16.
    std::memcpy(&index.data[20 + 8 * 12], &past, 4);
    cases.push_back(index);
    for (Case& c : cases)
    {
        // Cleared for each case, so the comparison below demands exactly one report from the
        // triangle mesh alone.
        m_Stream.codes.clear();
        MemoryStream stream(c.data.data(), static_cast<uint32_t>(c.data.size()));
        EXPECT_EQ(m_SDK->createTriangleMesh(stream), nullptr) << c.name;
        EXPECT_EQ(m_Stream.codes, std::vector<int>{NXE_INVALID_PARAMETER}) << c.name;
        // The first attempt may have moved its stream's read position, so the hull attempt gets a
        // fresh one over the same bytes.
        MemoryStream again(c.data.data(), static_cast<uint32_t>(c.data.size()));
        EXPECT_EQ(m_SDK->createConvexMesh(again), nullptr) << c.name;
    }

    // Cooking refuses an index past the vertices instead of wrapping it.
    m_Stream.codes.clear();
    uint16_t bad[3] = {0, 1, 8};
    NxTriangleMeshDesc desc = CubeTriangles();
    // One triangle only, since the array above holds just three indices.
    desc.numTriangles = 1;
    desc.triangles = bad;
    MemoryStream out(nullptr, 0);
    EXPECT_FALSE(m_Kit.CookTriangleMesh(desc, out));
    EXPECT_EQ(m_Stream.codes, std::vector<int>{NXE_INVALID_PARAMETER});
    // A refused descriptor leaves the stream empty, so no half-written mesh can be read from it.
    EXPECT_EQ(out.GetWritePosition(), 0u);
    NxConvexMeshDesc flat = CubeHull();
    // Three points span no volume, so no hull can come of them.
    flat.numVertices = 3;
    EXPECT_EQ(CookedHull(flat), nullptr);
}

TEST_F(BulletMeshes, CookingOnAWorkerThreadWritesTheSameBytes)
{
    MemoryStream here(nullptr, 0), hereHull(nullptr, 0);
    ASSERT_TRUE(m_Kit.CookTriangleMesh(CubeTriangles(), here));
    ASSERT_TRUE(m_Kit.CookConvexMesh(CubeHull(), hereHull));
    std::vector<uint8_t> there, thereHull;
    // The worker makes no assertions. If cooking fails there, its vector stays empty and the
    // comparison after the join fails instead.
    std::thread worker([&] {
        MemoryStream stream(nullptr, 0), hull(nullptr, 0);
        if (m_Kit.CookTriangleMesh(CubeTriangles(), stream))
            there = Bytes(stream);
        if (m_Kit.CookConvexMesh(CubeHull(), hull))
            thereHull = Bytes(hull);
    });
    // The vectors are captured by reference and written by the worker, so they may be read only
    // after this join.
    worker.join();
    EXPECT_EQ(there, Bytes(here));
    EXPECT_EQ(thereHull, Bytes(hereHull));
}

TEST_F(BulletMeshes, SharedMeshesGiveEachShapeItsOwnBulletShapeAndOutliveThem)
{
    NxTriangleMesh* mesh = CookedTriangles(CubeTriangles());
    ASSERT_NE(mesh, nullptr);
    NxActor* a = StaticMesh(*mesh, NxVec3(0, 0, 0));
    NxActor* b = StaticMesh(*mesh, NxVec3(10, 0, 0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Only the two shapes are counted; the creator's own pointer adds no reference.
    EXPECT_EQ(mesh->getReferenceCount(), 2u);
    EXPECT_NE(a->getShapes()[0], b->getShapes()[0]);
    m_SDK->releaseTriangleMesh(*mesh);
    // Releasing a mesh that shapes still use is refused with a report and leaves it alive, which
    // the later count and the second release depend on.
    EXPECT_EQ(m_Stream.codes, std::vector<int>{NXE_INVALID_OPERATION});
    m_Scene->releaseActor(*a);
    m_Scene->releaseActor(*b);
    EXPECT_EQ(mesh->getReferenceCount(), 0u);
    m_Stream.codes.clear();
    m_SDK->releaseTriangleMesh(*mesh);
    EXPECT_TRUE(m_Stream.codes.empty());
}

TEST_F(BulletMeshes, RaysReportTheTriangleAndWhereOnItAndBoxesRestOnMeshes)
{
    // Two triangles of a quad in the XZ plane at y = 0: (0,0,0) (4,0,0) (4,0,4) and (0,0,0) (4,0,4) (0,0,4).
    const float points[12] = {0, 0, 0, 4, 0, 0, 4, 0, 4, 0, 0, 4};
    const uint32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    // No flags or strides are set, so the defaults must describe tightly packed points and 32-bit
    // indices.
    NxTriangleMeshDesc desc;
    desc.numVertices = 4;
    desc.numTriangles = 2;
    desc.points = points;
    desc.triangles = triangles;
    NxTriangleMesh* mesh = CookedTriangles(desc);
    ASSERT_NE(mesh, nullptr);
    NxActor* floor = StaticMesh(*mesh, NxVec3(0, 0, 0));
    ASSERT_NE(floor, nullptr);

    NxRay ray;
    // The quad is split along x = z. At x = 1, z = 3 the ray comes down on the z > x side, which
    // is the second triangle, index 1.
    ray.orig = NxVec3(1, 5, 3);
    ray.dir = NxVec3(0, -1, 0);
    NxRaycastHit hit;
    ASSERT_NE(m_Scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 0xffffffffu, 100.0f, 0xffffffffu), nullptr);
    EXPECT_EQ(hit.shape, floor->getShapes()[0]);
    EXPECT_EQ(hit.faceID, 1u);
    // (1, 0, 3) = (1 - u - v) V0 + u V2' + v V3' on triangle (0, 2, 3): u = 0.25, v = 0.5.
    EXPECT_NEAR(hit.u, 0.25f, 1e-4f);
    EXPECT_NEAR(hit.v, 0.5f, 1e-4f);
    EXPECT_NEAR(hit.distance, 5.0f, 1e-4f);
    NxRaycastHit alone;
    // Asking the shape directly must give the same triangle and coordinates as the query through
    // the scene.
    ASSERT_TRUE(floor->getShapes()[0]->raycast(ray, 100.0f, 0, alone, false));
    EXPECT_EQ(alone.faceID, 1u);
    EXPECT_NEAR(alone.u, 0.25f, 1e-4f);
    // Now x = 3 is greater than z = 1, so the ray meets the first triangle.
    ray.orig = NxVec3(3, 5, 1);
    ASSERT_NE(m_Scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit, 0xffffffffu, 100.0f, 0xffffffffu), nullptr);
    EXPECT_EQ(hit.faceID, 0u);

    // A box dropped onto the mesh comes to rest on it, and touches it.
    NxBoxShapeDesc box;
    box.dimensions = NxVec3(0.5f, 0.5f, 0.5f);
    NxBodyDesc body;
    body.mass = 1;
    body.massSpaceInertia = NxVec3(1, 1, 1);
    NxActorDesc dropped;
    dropped.body = &body;
    // The box's underside starts 1.5 above the mesh, a fall of about 0.55 s, and its centre is
    // right over the edge shared by both triangles. The 150 steps below make 3 s, which leaves
    // time to settle.
    dropped.globalPose.t = NxVec3(2, 2, 2);
    dropped.shapes.push_back(&box);
    NxActor* falling = m_Scene->createActor(dropped);
    ASSERT_NE(falling, nullptr);
    m_Scene->setTiming(0.02f, 8, NX_TIMESTEP_FIXED);
    for (int i = 0; i < 150; ++i)
    {
        m_Scene->simulate(0.02f);
        m_Scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    }
    // At rest the centre is one half height, 0.5, above the mesh at y = 0.
    EXPECT_NEAR(falling->getGlobalPosition().y, 0.5f, 0.1f);
}
} // namespace
