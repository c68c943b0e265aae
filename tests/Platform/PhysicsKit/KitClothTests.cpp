// Our cloth model in the Bullet kit, and the recording cloth of the fake kit.
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"
#include "Platform/PhysicsKit/BulletSceneTest.h"
#include "Platform/PhysicsKit/Fake/FakePhysicsKit.h"
#include "Platform/PhysicsKit/KitCloth.h"
#include "Runtime/Dynamics/MemoryStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// An n x n grid of points `spacing` apart in the plane y = height, corner at (x0, z0).
struct Grid
{
    std::vector<float> points;
    std::vector<uint16_t> triangles;
    uint32_t n = 0;
};

// Points are stored row by row, so the point at row r, column c has index r * n + c and lies at x0
// + c * spacing, z0 + r * spacing. Indices are 16 bits wide, so n may be at most 256.
Grid MakeGrid(uint32_t n, float spacing, float height, float x0 = 0.0f, float z0 = 0.0f)
{
    Grid grid;
    grid.n = n;
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t c = 0; c < n; ++c)
        {
            grid.points.push_back(x0 + spacing * static_cast<float>(c));
            grid.points.push_back(height);
            grid.points.push_back(z0 + spacing * static_cast<float>(r));
        }
    for (uint32_t r = 0; r + 1 < n; ++r)
        for (uint32_t c = 0; c + 1 < n; ++c)
        {
            // The four corners of one cell: a and b on row r, d and e on the row after it. For n =
            // 2 they are 0, 1, 2, 3, which gives the triangles (0, 2, 1) and (1, 2, 3) sharing the
            // diagonal 1-2.
            const uint16_t a = static_cast<uint16_t>(r * n + c), b = static_cast<uint16_t>(a + 1),
                           d = static_cast<uint16_t>(a + n), e = static_cast<uint16_t>(d + 1);
            grid.triangles.insert(grid.triangles.end(), {a, d, b, b, d, e});
        }
    return grid;
}

// Buffers lent to a cloth, with room for `multiplier` times the mesh.
struct Lent
{
    // The vector sizes are the maxima offered to the cloth, while the three counters start at 0
    // and are written by the cloth through pointers. A counter still at 0 therefore shows that no
    // results have arrived.
    std::vector<NxVec3> positions;
    std::vector<NxVec3> normals;
    std::vector<uint16_t> indices;
    std::vector<uint16_t> parents;
    uint32_t numVertices = 0, numIndices = 0, numParents = 0;

    // The result points into this object's vectors and counters, so the object must stay where it
    // is and its vectors must keep their size while a cloth uses the data. The strides are 12
    // bytes for three floats and 2 bytes for a 16-bit index.
    NxMeshData Data()
    {
        NxMeshData data;
        data.verticesPosBegin = positions.data();
        data.verticesNormalBegin = normals.data();
        data.verticesPosByteStride = data.verticesNormalByteStride = 12;
        data.maxVertices = static_cast<uint32_t>(positions.size());
        data.numVerticesPtr = &numVertices;
        data.indicesBegin = indices.data();
        data.indicesByteStride = 2;
        data.maxIndices = static_cast<uint32_t>(indices.size());
        data.numIndicesPtr = &numIndices;
        // Parent indices are offered only when there is a buffer for them, which LendFor allocates
        // from a multiplier of 2 up.
        if (!parents.empty())
        {
            data.parentIndicesBegin = parents.data();
            data.parentIndicesByteStride = 2;
            data.maxParentIndices = static_cast<uint32_t>(parents.size());
            data.numParentIndicesPtr = &numParents;
        }
        data.flags = NX_MDF_16_BIT_INDICES;
        return data;
    }
};

// A multiplier of 1 gives exactly the mesh's own size. Tearing adds vertices, so tearable cloths
// are lent 2: an 8 x 8 grid then has room for 128 vertices and as many parents.
Lent LendFor(const Grid& grid, uint32_t multiplier)
{
    Lent lent;
    const size_t vertices = grid.points.size() / 3 * multiplier;
    lent.positions.resize(vertices);
    lent.normals.resize(vertices);
    lent.indices.resize(grid.triangles.size() * multiplier);
    if (multiplier >= 2)
        lent.parents.resize(vertices);
    return lent;
}

// The descriptor borrows the grid's arrays, so the grid must outlive the cooking call. A triangle
// stride of 6 bytes is three 16-bit indices.
NxClothMeshDesc MeshDesc(const Grid& grid, bool tearable)
{
    NxClothMeshDesc desc;
    desc.numVertices = static_cast<uint32_t>(grid.points.size() / 3);
    desc.numTriangles = static_cast<uint32_t>(grid.triangles.size() / 3);
    desc.points = grid.points.data();
    desc.triangles = grid.triangles.data();
    desc.triangleStrideBytes = 6;
    desc.flags = NX_MF_16_BIT_INDICES | (tearable ? NX_CLOTH_MESH_TEARABLE : 0u);
    return desc;
}

float Distance(const NxVec3& a, const NxVec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

class BulletCloth : public BulletSceneTest
{
protected:
    // Cooks into a memory stream and creates the mesh by reading the same stream back. Gives null
    // when cooking is refused.
    NxClothMesh* Cooked(const Grid& grid, bool tearable)
    {
        MemoryStream stream(nullptr, 0);
        if (!m_Kit.CookClothMesh(MeshDesc(grid, tearable), stream))
            return nullptr;
        return m_SDK->createClothMesh(stream);
    }
    // The mesh is not returned; a test that needs it can ask the cloth. If cooking failed the
    // descriptor carries a null mesh, which createCloth refuses, so callers only have to check the
    // cloth.
    NxCloth* Cloth(const Grid& grid, Lent& lent, uint32_t flags = NX_CLF_GRAVITY, bool tearable = false)
    {
        NxClothDesc desc;
        desc.clothMesh = Cooked(grid, tearable);
        desc.meshData = lent.Data();
        desc.flags = flags;
        desc.thickness = 0.05f;
        desc.selfCollisionThickness = 0.05f;
        return m_Scene->createCloth(desc);
    }
    // A mass of 0 leaves out the body, which makes the box static. The shape and body descriptors
    // are locals that the actor descriptor points to, so they have to live until createActor
    // returns.
    NxActor* Box(const NxVec3& position, const NxVec3& half, float mass)
    {
        NxBoxShapeDesc box;
        box.dimensions = half;
        NxBodyDesc body;
        body.mass = mass;
        body.massSpaceInertia = NxVec3(mass, mass, mass);
        NxActorDesc desc;
        desc.body = mass > 0.0f ? &body : nullptr;
        desc.globalPose.t = position;
        desc.shapes.push_back(&box);
        return m_Scene->createActor(desc);
    }
    NxActor* Sphere(const NxVec3& position, float radius)
    {
        NxSphereShapeDesc sphere;
        sphere.radius = radius;
        NxActorDesc desc;
        desc.globalPose.t = position;
        desc.shapes.push_back(&sphere);
        return m_Scene->createActor(desc);
    }
    // Advances by count sixtieths of a second, so 60 steps are one second. The blocking
    // fetchResults in each round is what refreshes the lent buffers, so they hold the latest step
    // on return.
    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            m_Scene->simulate(1.0f / 60.0f);
            m_Scene->flushStream();
            m_Scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }
};
} // namespace

TEST_F(BulletCloth, CookedMeshesCarryEdgesAndBendingPairsAndBadStreamsAreRefused)
{
    const Grid grid = MakeGrid(2, 1.0f, 0.0f);
    MemoryStream stream(nullptr, 0);
    ASSERT_TRUE(m_Kit.CookClothMesh(MeshDesc(grid, true), stream));
    CookedClothMesh cooked;
    ASSERT_TRUE(ReadCookedClothMesh(stream, cooked, KitReporter()));
    EXPECT_EQ(cooked.VertexCount(), 4u);
    EXPECT_EQ(cooked.TriangleCount(), 2u);
    EXPECT_EQ(cooked.edges.size(), 10u); // five edges, the diagonal shared
    // One bending pair, stored as two entries: the corners 0 and 3, which face each other across
    // the shared diagonal 1-2. Their order within the pair is left open, hence the min and max.
    ASSERT_EQ(cooked.bendingPairs.size(), 2u);
    EXPECT_EQ(std::min(cooked.bendingPairs[0], cooked.bendingPairs[1]), 0u);
    EXPECT_EQ(std::max(cooked.bendingPairs[0], cooked.bendingPairs[1]), 3u);
    EXPECT_TRUE(cooked.IsTearable());

    // Cut short, and an index past the points.
    MemoryStream whole(nullptr, 0);
    ASSERT_TRUE(m_Kit.CookClothMesh(MeshDesc(grid, false), whole));
    // Wraps the first bytes of the cooked mesh, all but the last four, without copying them, so
    // the full stream has to stay alive while this one is read.
    MemoryStream cut(const_cast<uint8_t*>(whole.GetBuffer()), whole.GetWritePosition() - 4);
    EXPECT_EQ(m_SDK->createClothMesh(cut), nullptr);
    Grid bad = grid;
    // The grid has four points, so valid indices run from 0 to 3.
    bad.triangles[0] = 9;
    MemoryStream refused(nullptr, 0);
    EXPECT_FALSE(m_Kit.CookClothMesh(MeshDesc(bad, false), refused));
    EXPECT_FALSE(m_Stream.codes.empty());
}

// Runs a table of edits, each on a fresh copy of one accepted descriptor, so a refusal comes from
// the edit alone. Afterwards it checks that a mesh cannot be released while a cloth still refers
// to it.
TEST_F(BulletCloth, DescriptorsAreCheckedAndAMeshInUseIsNotReleased)
{
    const Grid grid = MakeGrid(3, 0.5f, 1.0f);
    Lent lent = LendFor(grid, 1);
    NxClothDesc desc;
    desc.clothMesh = Cooked(grid, false);
    ASSERT_NE(desc.clothMesh, nullptr);
    desc.meshData = lent.Data();
    struct Case
    {
        const char* what;
        void (*edit)(NxClothDesc&);
        bool accepted;
    };
    const Case cases[] = {
        {"defaults", [](NxClothDesc&) {}, true},
        {"thickness 0", [](NxClothDesc& d) { d.thickness = 0.0f; }, true},
        {"bending 2", [](NxClothDesc& d) { d.bendingStiffness = 2.0f; }, false},
        {"stretching -1", [](NxClothDesc& d) { d.stretchingStiffness = -1.0f; }, false},
        {"friction 1.5", [](NxClothDesc& d) { d.friction = 1.5f; }, false},
        {"density 0", [](NxClothDesc& d) { d.density = 0.0f; }, false},
        {"tearable with factor 1", [](NxClothDesc& d) { d.flags |= NX_CLF_TEARABLE, d.tearFactor = 1.0f; }, false},
        {"tearable, mesh not", [](NxClothDesc& d) { d.flags |= NX_CLF_TEARABLE; }, false},
        {"small buffers", [](NxClothDesc& d) { d.meshData.maxVertices = 4; }, false},
        {"no mesh", [](NxClothDesc& d) { d.clothMesh = nullptr; }, false},
    };
    for (const Case& c : cases)
    {
        NxClothDesc edited = desc;
        c.edit(edited);
        NxCloth* cloth = m_Scene->createCloth(edited);
        EXPECT_EQ(cloth != nullptr, c.accepted) << c.what;
        // An accepted cloth is released at once, so that it holds no reference to the shared mesh
        // when the references are counted below.
        if (cloth != nullptr)
            m_Scene->releaseCloth(*cloth);
    }
    NxCloth* cloth = m_Scene->createCloth(desc);
    ASSERT_NE(cloth, nullptr);
    EXPECT_EQ(cloth->getClothMesh(), desc.clothMesh);
    // Exactly one reference shows that neither the refused descriptors nor the released cloths
    // left one behind.
    EXPECT_EQ(desc.clothMesh->getReferenceCount(), 1u);
    const size_t reports = m_Stream.codes.size();
    // Releasing a mesh in use must be reported and must leave it in the SDK's list. Once the cloth
    // is gone, the same call succeeds and the list is empty.
    m_SDK->releaseClothMesh(*desc.clothMesh);
    EXPECT_GT(m_Stream.codes.size(), reports);
    EXPECT_EQ(static_cast<StoredSDK*>(m_SDK)->GetNbClothMeshes(), 1u);
    m_Scene->releaseCloth(*cloth);
    m_SDK->releaseClothMesh(*desc.clothMesh);
    EXPECT_EQ(static_cast<StoredSDK*>(m_SDK)->GetNbClothMeshes(), 0u);
}

TEST_F(BulletCloth, ResultsReachTheLentBuffersOnlyInFetchResults)
{
    const Grid grid = MakeGrid(4, 0.25f, 2.0f);
    Lent lent = LendFor(grid, 1);
    NxCloth* cloth = Cloth(grid, lent);
    ASSERT_NE(cloth, nullptr);
    // Calls simulate directly, since Step would also fetch the results and hide the moment at
    // which the buffers change.
    m_Scene->simulate(1.0f / 60.0f);
    EXPECT_EQ(lent.numVertices, 0u);
    EXPECT_EQ(lent.positions[0].y, 0.0f);
    m_Scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    EXPECT_EQ(lent.numVertices, 16u);
    EXPECT_EQ(lent.numIndices, grid.triangles.size());
    // One step of gravity must move the sheet, but by less than 10 cm.
    EXPECT_LT(lent.positions[0].y, 2.0f);
    EXPECT_GT(lent.positions[0].y, 1.9f);
    // A flat grid wound this way faces down (-y), normals unit length.
    EXPECT_NEAR(std::fabs(lent.normals[5].y), 1.0f, 1e-4f);
}

TEST_F(BulletCloth, AClothPinnedAlongOneEdgeHangsBelowItsBoxAndFallsAsleep)
{
    // 16 x 16, 1.5 m square, at the box's top; the first row lies inside the box.
    NxActor* box = Box(NxVec3(0.75f, 2.0f, 0.0f), NxVec3(1.0f, 0.1f, 0.02f), 0.0f);
    // The bar spans z from -0.02 to 0.02 and x from -0.25 to 1.75. Row 0 at z = 0 lies within it
    // and row 1 at z = 0.1 does not, so exactly 16 vertices are attached.
    const Grid grid = MakeGrid(16, 0.1f, 2.0f, 0.0f, 0.0f);
    Lent lent = LendFor(grid, 1);
    NxCloth* cloth = Cloth(grid, lent, NX_CLF_GRAVITY | NX_CLF_BENDING | NX_CLF_DAMPING);
    ASSERT_NE(cloth, nullptr);
    NxShape* boxShape = box->getShapes()[0];
    cloth->attachToShape(boxShape, 0);
    EXPECT_EQ(static_cast<KitCloth*>(cloth)->AttachedCount(), 16u);
    Step(600);
    // The free edge hangs below the pinned one, about a cloth length down.
    const NxVec3 pinned = lent.positions[0];
    // Index 15 * 16 = 240 is the first vertex of the last row, in the same column as vertex 0.
    // Hanging straight down from y = 2 it would be near 0.5, and the check asks for less than 0.8.
    const NxVec3 free = lent.positions[15 * 16];
    EXPECT_NEAR(pinned.y, 2.0f, 1e-3f);
    EXPECT_LT(free.y, 2.0f - 1.2f);
    EXPECT_NEAR(std::fabs(free.z - pinned.z), 0.0f, 0.3f);
    EXPECT_TRUE(cloth->isSleeping());
    // A sleeping cloth must not drift at all, so the distance after ten more steps is compared
    // with exactly 0.
    const NxVec3 before = lent.positions[15 * 16];
    Step(10);
    EXPECT_EQ(Distance(before, lent.positions[15 * 16]), 0.0f);
    cloth->wakeUp(0.4f);
    EXPECT_FALSE(cloth->isSleeping());
}

TEST_F(BulletCloth, AClothDroppedOnASphereDrapesWithoutParticlesInside)
{
    Sphere(NxVec3(0.75f, 0.0f, 0.75f), 0.5f);
    const Grid grid = MakeGrid(16, 0.1f, 1.0f);
    Lent lent = LendFor(grid, 1);
    NxCloth* cloth = Cloth(grid, lent, NX_CLF_GRAVITY | NX_CLF_BENDING);
    ASSERT_NE(cloth, nullptr);
    Step(240);
    float lowest = 10.0f;
    for (uint32_t i = 0; i < lent.numVertices; ++i)
    {
        // Two centimetres of penetration into the sphere are tolerated.
        EXPECT_GE(Distance(lent.positions[i], NxVec3(0.75f, 0.0f, 0.75f)), 0.5f - 0.02f) << i;
        lowest = std::min(lowest, lent.positions[i].y);
    }
    // The middle rests on top; the corners fell past the sphere's top.
    EXPECT_NEAR(lent.positions[8 * 16 + 8].y, 0.55f, 0.05f);
    EXPECT_LT(lowest, 0.3f);
}

TEST_F(BulletCloth, TwoWayCollisionPushesALightBox)
{
    // The ground's top is at y = 0, so both light boxes start out standing on it. The cloth covers
    // x from 0 to 1.5, which puts the first box under it and leaves the second, at x = 3.75, as
    // the control.
    Box(NxVec3(0.75f, -0.5f, 0.75f), NxVec3(5.0f, 0.5f, 5.0f), 0.0f);
    NxActor* light = Box(NxVec3(0.75f, 0.1f, 0.75f), NxVec3(0.1f, 0.1f, 0.1f), 0.05f);
    NxActor* alone = Box(NxVec3(3.75f, 0.1f, 0.75f), NxVec3(0.1f, 0.1f, 0.1f), 0.05f);
    const Grid grid = MakeGrid(16, 0.1f, 0.5f);
    Lent lent = LendFor(grid, 1);
    // Spelled out here because the Cloth helper has no parameters for density and collision
    // response.
    NxClothDesc desc;
    MemoryStream stream(nullptr, 0);
    ASSERT_TRUE(m_Kit.CookClothMesh(MeshDesc(grid, false), stream));
    desc.clothMesh = m_SDK->createClothMesh(stream);
    desc.meshData = lent.Data();
    desc.flags = NX_CLF_GRAVITY | NX_CLF_COLLISION_TWOWAY;
    desc.thickness = 0.05f;
    desc.density = 20.0f;
    desc.collisionResponseCoefficient = 1.0f;
    ASSERT_NE(m_Scene->createCloth(desc), nullptr);
    const float startY = light->getGlobalPosition().y;
    Step(90);
    const NxVec3 pushed = light->getGlobalPosition();
    const NxVec3 still = alone->getGlobalPosition();
    // The cloth pressed the box into the ground (or moved it); the lone box only settled.
    EXPECT_GT(Distance(light->getLinearVelocity(), NxVec3()) + std::fabs(pushed.y - startY) +
                  std::fabs(pushed.x - 0.75f) + std::fabs(pushed.z - 0.75f),
              Distance(alone->getLinearVelocity(), NxVec3()) + std::fabs(still.y - startY) +
                  std::fabs(still.x - 3.75f) + std::fabs(still.z - 0.75f));
}

TEST_F(BulletCloth, AHeavyAttachedBodyTearsATearableClothWithinTheMaxima)
{
    // Top row pinned to a static bar, bottom row two-way to a heavy free box.
    NxActor* bar = Box(NxVec3(0.35f, 2.0f, 0.0f), NxVec3(0.6f, 0.05f, 0.05f), 0.0f);
    NxActor* weight = Box(NxVec3(0.35f, 2.0f, 0.7f), NxVec3(0.6f, 0.05f, 0.05f), 50.0f);
    // The rows lie 0.1 m apart from z = 0 to z = 0.7. Each bar reaches 0.05 m to either side of
    // its centre, so it takes in one row and not the row next to it.
    const Grid grid = MakeGrid(8, 0.1f, 2.0f);
    Lent lent = LendFor(grid, 2);
    NxClothDesc desc;
    MemoryStream stream(nullptr, 0);
    ASSERT_TRUE(m_Kit.CookClothMesh(MeshDesc(grid, true), stream));
    desc.clothMesh = m_SDK->createClothMesh(stream);
    desc.meshData = lent.Data();
    desc.flags = NX_CLF_GRAVITY | NX_CLF_TEARABLE;
    desc.tearFactor = 1.2f;
    desc.thickness = 0.02f;
    desc.attachmentResponseCoefficient = 1.0f;
    NxCloth* cloth = m_Scene->createCloth(desc);
    ASSERT_NE(cloth, nullptr);
    cloth->attachToShape(bar->getShapes()[0], 0);
    cloth->attachToShape(weight->getShapes()[0], NX_CLOTH_ATTACHMENT_TWOWAY);
    Step(120);
    // The 64 original vertices keep their indices and the ones split off by tearing follow from 64
    // on, up to the 128 there is room for. Each added vertex must name an original as its parent.
    EXPECT_GT(lent.numVertices, 64u);
    EXPECT_LE(lent.numVertices, 128u);
    EXPECT_EQ(lent.numParents, lent.numVertices);
    for (uint32_t i = 64; i < lent.numVertices; ++i)
        EXPECT_LT(lent.parents[i], 64u) << i;
    // After tearing, the rewritten triangles may refer only to vertices that are in use.
    for (uint32_t i = 0; i < lent.numIndices; ++i)
        EXPECT_LT(lent.indices[i], lent.numVertices);
}

TEST_F(BulletCloth, SelfCollisionKeepsAFallingSheetOffTheOneBelow)
{
    // Two 4 x 4 sheets in one cloth, 1 m apart; the lower one lies on a box.
    Box(NxVec3(0.15f, -0.1f, 0.15f), NxVec3(1.0f, 0.1f, 1.0f), 0.0f);
    // Smallest distance between a vertex of the lower sheet (0 to 15) and one of the upper sheet
    // (16 to 31).
    auto closest = [](const Lent& lent) {
        float nearest = 1e9f;
        for (uint32_t i = 0; i < 16; ++i)
            for (uint32_t j = 16; j < 32; ++j)
                nearest = std::min(nearest, Distance(lent.positions[i], lent.positions[j]));
        return nearest;
    };
    // The run without self-collision is the control: there the sheets must come closer than half
    // the thickness, which shows that the gap in the second run is the flag's doing.
    for (const bool self : {false, true})
    {
        Grid grid = MakeGrid(4, 0.1f, 0.05f);
        const Grid upper = MakeGrid(4, 0.1f, 1.05f);
        // Joins the sheets into one mesh by appending the upper points and shifting the upper
        // indices by 16. No triangle connects the two, so the upper sheet falls freely. The grid's
        // n stays 4, which does no harm because the helpers work from the array sizes.
        grid.points.insert(grid.points.end(), upper.points.begin(), upper.points.end());
        for (uint16_t index : upper.triangles)
            grid.triangles.push_back(static_cast<uint16_t>(index + 16));
        Lent lent = LendFor(grid, 1);
        NxCloth* cloth = Cloth(grid, lent, NX_CLF_GRAVITY | (self ? NX_CLF_SELFCOLLISION : 0u));
        ASSERT_NE(cloth, nullptr);
        Step(120);
        if (self)
            EXPECT_GT(closest(lent), 0.05f * 0.9f);
        else
            EXPECT_LT(closest(lent), 0.05f * 0.5f);
        // The next round starts at the same place, so this cloth must not stay in the scene.
        m_Scene->releaseCloth(*cloth);
    }
}

TEST_F(BulletCloth, SkinnedLimitsHoldTheTopRowAndKeepTheRestWithinTheirSpheres)
{
    // A 4 x 4 sheet lying in the plane y = 0 as its skinned pose, normals down; the first row may
    // not move, the rest 0.5 m, with a backstop of radius 1 just above the pose.
    const Grid grid = MakeGrid(4, 0.2f, 0.0f);
    Lent lent = LendFor(grid, 1);
    NxCloth* cloth = Cloth(grid, lent, NX_CLF_GRAVITY | NX_CLF_DISABLE_COLLISION);
    ASSERT_NE(cloth, nullptr);
    std::vector<NxVec3> pose, normals(16, NxVec3(0, -1, 0));
    for (size_t i = 0; i < grid.points.size(); i += 3)
        pose.emplace_back(grid.points[i], grid.points[i + 1], grid.points[i + 2]);
    std::vector<float> limits;
    // Four floats per vertex: the first is how far it may move from its skinned position, the
    // third the radius of the backstop sphere.
    for (uint32_t i = 0; i < 16; ++i)
        limits.insert(limits.end(), {i < 4 ? 0.0f : 0.5f, 0.0f, 1.0f, 0.0f});
    cloth->setConstrainCoefficients(limits.data(), 16);
    cloth->setConstrainPositions(pose.data(), 12);
    cloth->setConstrainNormals(normals.data(), 12);
    // Thrown upwards, into the backstop, then left to gravity.
    cloth->setExternalAcceleration(NxVec3(0, 40, 0));
    Step(10);
    cloth->setExternalAcceleration(NxVec3(0, 0, 0));
    // Set once a vertex drops more than 0.2 m below the pose. Without it, a cloth that never moved
    // would pass all the limit checks.
    bool swung = false;
    for (int step = 0; step < 60; ++step)
    {
        Step(1);
        for (uint32_t i = 0; i < 16; ++i)
        {
            EXPECT_LE(Distance(lent.positions[i], pose[i]), (i < 4 ? 0.0f : 0.5f) + 1e-4f) << i;
            // The backstop keeps the sheet on the front (lower) side of its pose.
            EXPECT_LE(lent.positions[i].y, 1e-3f) << i;
            swung = swung || lent.positions[i].y < -0.2f;
        }
    }
    EXPECT_TRUE(swung);
}

// Checks the fake cloth from both sides: setters are logged by name along with the object they
// were called on, and a result written by the test reaches the lent buffers through the normal
// simulate and fetchResults calls.
TEST(FakeCloth, RecordsCallsAndWritesScriptedTearingInFetchResults)
{
    FakePhysicsKit kit;
    ReportCodeStream output;
    kit.InitCooking(nullptr, &output);
    NxPhysicsSDK* sdk = kit.CreatePhysicsSDK(kPhysicsKitVersion, nullptr, &output, NxPhysicsSDKDesc());
    ASSERT_NE(sdk, nullptr);
    NxScene* scene = sdk->createScene(NxSceneDesc());
    const Grid grid = MakeGrid(2, 1.0f, 0.0f);
    Lent lent = LendFor(grid, 2);
    MemoryStream stream(nullptr, 0);
    ASSERT_TRUE(kit.CookClothMesh(MeshDesc(grid, true), stream));
    NxClothDesc desc;
    desc.clothMesh = sdk->createClothMesh(stream);
    desc.meshData = lent.Data();
    desc.flags |= NX_CLF_TEARABLE;
    NxCloth* cloth = scene->createCloth(desc);
    ASSERT_NE(cloth, nullptr);
    cloth->setFlags(cloth->getFlags() | NX_CLF_BENDING);
    cloth->setBendingStiffness(0.5f);
    // The descriptor's default flags already include gravity, to which the test added only tearing
    // and bending.
    EXPECT_EQ(cloth->getFlags(), uint32_t(NX_CLF_GRAVITY | NX_CLF_TEARABLE | NX_CLF_BENDING));
    EXPECT_EQ(kit.Calls("NxCloth::setFlags").size(), 1u);
    ASSERT_EQ(kit.Calls("NxCloth::setBendingStiffness").size(), 1u);
    EXPECT_EQ(kit.Calls("NxCloth::setBendingStiffness")[0].object, cloth);

    auto* fake = static_cast<FakeCloth*>(cloth);
    // Positions, triangle indices and parents of a sheet torn at vertex 1. Vertex 4 is its copy at
    // the same place, and the second triangle now uses 4 where the cooked mesh had 1, so the
    // triangles no longer share an edge.
    fake->scripted = FakeCloth::ScriptedState{
        {NxVec3(0, 0, 0), NxVec3(1, 0, 0), NxVec3(0, 0, 1), NxVec3(1, 0, 1), NxVec3(1, 0, 0)},
        {0, 2, 1, 4, 2, 3},
        {0, 1, 2, 3, 1}};
    // As with the real cloth, simulate alone must leave the lent buffers untouched.
    scene->simulate(1.0f / 60.0f);
    EXPECT_EQ(lent.numVertices, 0u);
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
    EXPECT_EQ(lent.numVertices, 5u);
    EXPECT_EQ(lent.numParents, 5u);
    EXPECT_EQ(lent.parents[4], 1u);
    EXPECT_EQ(lent.indices[3], 4u);
    sdk->release();
}
