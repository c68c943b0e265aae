/*
 * Checks height field shapes of the Bullet-backed kit by probing the surface from above and by
 * dropping balls on it. Field builds a sample grid from a height function and an optional material
 * function, ShapeDesc scales it, and Terrain places it in the scene as a static actor. Down then
 * casts a vertical ray for surface height and triangle number, while Run advances the scene so
 * bodies can land, bounce or fall through holes. The tests cover the split of cells, vertical
 * placement, holes, replaced samples, refused descriptors and materials per triangle.
 */
#include "Platform/PhysicsKit/Bullet/BulletPhysicsKit.h"

#include "Platform/PhysicsKit/KitTestSupport.h"
#include "Platform/PhysicsKit/NxHeightFieldShapeDesc.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
class BulletHeightFields : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SDK = m_Kit.CreatePhysicsSDK(kPhysicsKitVersion, nullptr, &m_Stream, NxPhysicsSDKDesc());
        ASSERT_NE(m_SDK, nullptr);
        NxSceneDesc desc;
        desc.flags = 0;
        desc.gravity = NxVec3(0, -9.81f, 0);
        m_Scene = m_SDK->createScene(desc);
        ASSERT_NE(m_Scene, nullptr);
        m_Scene->setTiming(0.02f, 8, NX_TIMESTEP_FIXED);
    }
    void TearDown() override { m_SDK->release(); }

    // rows x columns samples of height(x, z), both triangles of every cell of material(x, z).
    NxHeightField* Field(uint32_t rows, uint32_t columns, const std::function<int(int, int)>& height,
                         const std::function<uint8_t(int, int, int)>& material = {})
    {
        std::vector<NxHeightFieldSample> samples(rows * columns);
        for (uint32_t x = 0; x < rows; ++x)
        {
            for (uint32_t z = 0; z < columns; ++z)
            {
                NxHeightFieldSample& s = samples[x * columns + z];
                s.height = static_cast<int16_t>(height(static_cast<int>(x), static_cast<int>(z)));
                // The flag that selects the cell's diagonal shares a byte with the first
                // triangle's material, so it is combined with the index. The second triangle's
                // index stands alone. Without a material function both indices are 0.
                s.materialIndex0 = static_cast<uint8_t>((material ? material(x, z, 0) : 0) | kNxHeightFieldTessFlag);
                s.materialIndex1 = material ? material(x, z, 1) : 0;
            }
        }
        NxHeightFieldDesc desc;
        desc.nbRows = rows;
        desc.nbColumns = columns;
        desc.samples = samples.data();
        desc.convexEdgeThreshold = 4.0f;
        return m_SDK->createHeightField(desc);
    }
    NxHeightFieldShapeDesc ShapeDesc(NxHeightField* field, float heightScale, float rowScale, float columnScale)
    {
        NxHeightFieldShapeDesc desc;
        desc.heightField = field;
        desc.heightScale = heightScale;
        desc.rowScale = rowScale;
        desc.columnScale = columnScale;
        // Triangles whose material index is 1 become holes, so a material function has to return
        // another value where the surface should be solid.
        desc.holeMaterial = 1;
        desc.meshFlags = 1;
        return desc;
    }
    // The descriptor has no body, so the terrain is static.
    NxActor* Terrain(const NxHeightFieldShapeDesc& shape, const NxVec3& position = NxVec3())
    {
        NxActorDesc desc;
        desc.globalPose.t = position;
        desc.shapes.push_back(&shape);
        return m_Scene->createActor(desc);
    }
    NxActor* Ball(const NxVec3& position, float radius = 0.5f, NxMaterialIndex material = 0)
    {
        NxSphereShapeDesc sphere;
        sphere.radius = radius;
        sphere.materialIndex = material;
        NxBodyDesc body;
        body.mass = 1.0f;
        body.massSpaceInertia = NxVec3(0.1f, 0.1f, 0.1f);
        NxActorDesc desc;
        desc.body = &body;
        desc.globalPose.t = position;
        desc.shapes.push_back(&sphere);
        return m_Scene->createActor(desc);
    }
    // The height where a ray straight down at (x, z) meets something, or -1000.
    float Down(float x, float z, uint32_t* face = nullptr)
    {
        NxRaycastHit hit;
        NxShape* shape =
            m_Scene->raycastClosestShape(NxRay(NxVec3(x, 100, z), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit, ~0u, 1000.0f, 0);
        if (shape == nullptr)
            return -1000.0f;
        // The face number is written on a hit alone. After a miss the caller's variable keeps its
        // old value, which is why the tests preset it.
        if (face != nullptr)
            *face = hit.faceID;
        return hit.worldImpact.y;
    }
    void Run(float seconds)
    {
        // Counts whole steps of 0.02 s, and a remainder is dropped: Run(1.0f) makes 50 steps and
        // Run(0.02f) makes one.
        for (int i = 0; i < static_cast<int>(seconds / 0.02f); ++i)
        {
            m_Scene->simulate(0.02f);
            m_Scene->flushStream();
            m_Scene->fetchResults(NX_RIGID_BODY_FINISHED, true);
        }
    }

    BulletPhysicsKit m_Kit;
    ReportCodeStream m_Stream;
    NxPhysicsSDK* m_SDK = nullptr;
    NxScene* m_Scene = nullptr;
};
} // namespace

TEST_F(BulletHeightFields, CellsSplitAlongTheDiagonalFromTheFirstCorner)
{
    // Sample (1, 1) raised to 4; cells 2 wide in x and 3 deep in z; the terrain at (10, 0, 20).
    NxHeightField* field = Field(3, 3, [](int x, int z) { return x == 1 && z == 1 ? 400 : 0; });
    ASSERT_NE(field, nullptr);
    ASSERT_NE(Terrain(ShapeDesc(field, 0.01f, 2.0f, 3.0f), NxVec3(10, 0, 20)), nullptr);
    // Takes positions in cell units and applies the scales and the actor's offset: (0.75, 0.25)
    // becomes x = 11.5 and z = 20.75.
    const auto at = [&](float tx, float tz, uint32_t* face = nullptr) { return Down(10 + 2 * tx, 20 + 3 * tz, face); };
    uint32_t first = 99, second = 99;
    // In the first cell the height is 4 times the smaller coordinate, so both points give 1, one
    // in each triangle.
    EXPECT_NEAR(at(0.75f, 0.25f, &first), 1.0f, 1e-3f);
    EXPECT_NEAR(at(0.25f, 0.75f, &second), 1.0f, 1e-3f);
    // The midpoint tells the diagonals apart: the one from (0, 0) to (1, 1) gives 2, while the
    // other would join two corners at 0 and give 0.
    EXPECT_NEAR(at(0.5f, 0.5f), 2.0f, 1e-3f);
    EXPECT_NEAR(at(1.0f, 1.0f), 4.0f, 1e-3f);
    // Faces: 2 x (z x (rows - 1) + x) + triangle.
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    uint32_t far = 0;
    // Cell (1, 1) has its raised corner at the start. Three quarters of the way along x a quarter
    // of the height is left, so the result is 1.
    EXPECT_NEAR(at(1.75f, 1.25f, &far), 0.25f * 4.0f, 1e-3f);
    EXPECT_EQ(far, 2u * (1u * 2u + 1u) + 0u);
    // Off the grid nothing is hit.
    EXPECT_EQ(at(-0.5f, 0.5f), -1000.0f);
}

TEST_F(BulletHeightFields, SampleZeroSitsAtTheActorWhateverTheHeightRange)
{
    // A plateau at 2 with one peak: Bullet's vertical centring must not move it.
    NxHeightField* field = Field(9, 9, [](int x, int z) { return x == 7 && z == 7 ? 600 : 200; });
    NxActor* terrain = Terrain(ShapeDesc(field, 0.01f, 1.0f, 1.0f));
    ASSERT_NE(terrain, nullptr);
    // The heights span 2 to 6, so centring on the middle of the range would involve a shift of 4.
    // The plateau must still read 2 at a point well away from the peak.
    EXPECT_NEAR(Down(3.3f, 2.6f), 2.0f, 1e-3f);
    NxActor* ball = Ball(NxVec3(3.3f, 4.0f, 2.6f));
    Run(2.0f);
    // The ball's radius of 0.5 on the plateau at 2 puts its centre at 2.5.
    EXPECT_NEAR(ball->getGlobalPosition().y, 2.5f, 0.05f);
    // Landing on the triangles may nudge it sideways a little; it stays on the plateau.
    EXPECT_NEAR(ball->getGlobalPosition().x, 3.3f, 0.2f);
}

TEST_F(BulletHeightFields, HoleTrianglesLetRaysAndBodiesThrough)
{
    // Cells (1..2, 1..2) are holes; in cell (0, 3) only triangle 0 (the one with corner (1, 3)).
    NxHeightField* field = Field(5, 5, [](int, int) { return 0; }, [](int x, int z, int k) -> uint8_t {
        if (x >= 1 && x <= 2 && z >= 1 && z <= 2)
            return 1;
        // Material 7 marks solid triangles here, and 1 is the hole material set by ShapeDesc.
        return x == 0 && z == 3 && k == 0 ? 1 : 7;
    });
    ASSERT_NE(Terrain(ShapeDesc(field, 0.01f, 2.0f, 2.0f)), nullptr);
    // With cells 2 wide the holes cover 2 to 6 in both directions, and (4, 4) is the corner shared
    // by the four hole cells.
    EXPECT_EQ(Down(4.0f, 4.0f), -1000.0f);
    EXPECT_NEAR(Down(1.0f, 1.0f), 0.0f, 1e-4f);
    // World (1.5, 6.5) lies in triangle 0 of cell (0, 3) and must miss. The next probe, at (0.5,
    // 7.5), is in triangle 1 of the same cell and must hit.
    EXPECT_EQ(Down(2.0f * 0.75f, 6.0f + 2.0f * 0.25f), -1000.0f);
    EXPECT_NEAR(Down(2.0f * 0.25f, 6.0f + 2.0f * 0.75f), 0.0f, 1e-4f);
    NxActor* falling = Ball(NxVec3(4.0f, 1.0f, 4.0f), 0.4f);
    NxActor* resting = Ball(NxVec3(7.0f, 1.0f, 7.0f), 0.4f);
    Run(1.0f);
    // One second of free fall is about 4.9 m, so a ball that passes through the hole ends far
    // below -1.
    EXPECT_LT(falling->getGlobalPosition().y, -1.0f);
    EXPECT_NEAR(resting->getGlobalPosition().y, 0.4f, 0.05f);
}

TEST_F(BulletHeightFields, ReplacedSamplesMoveTheSurfaceInPlace)
{
    NxHeightField* field = Field(5, 5, [](int, int) { return 0; });
    NxActor* terrain = Terrain(ShapeDesc(field, 0.01f, 1.0f, 1.0f));
    ASSERT_NE(terrain, nullptr);
    EXPECT_NEAR(Down(2.0f, 3.0f), 0.0f, 1e-4f);
    // Rows 1..3, columns 2..3: 3 rows of 2 samples, raised to 5.
    std::vector<NxHeightFieldSample> block(6);
    for (NxHeightFieldSample& s : block)
        s.height = 500;
    // The arguments are first row, first column, row count, column count and the bytes per source
    // row: two samples of 4 bytes each.
    ASSERT_TRUE(field->replaceSamples(1, 2, 3, 2, 2 * 4, block.data()));
    // The terrain's shape was created before the change and is not rebuilt, so it must pick up the
    // new heights through the shared field.
    EXPECT_NEAR(Down(2.0f, 3.0f), 5.0f, 1e-3f);
    EXPECT_NEAR(Down(0.0f, 0.0f), 0.0f, 1e-4f);
    EXPECT_EQ(field->getSample(3, 3).height, 500);
    // Column 4 borders the replaced block and has to keep its old height.
    EXPECT_EQ(field->getSample(3, 4).height, 0);
    // A block leaving the grid is refused.
    m_Stream.codes.clear();
    // Two rows starting at row 4 would reach row 5, but the grid ends at row 4.
    EXPECT_FALSE(field->replaceSamples(4, 0, 2, 1, 4, block.data()));
    EXPECT_EQ(m_Stream.codes, std::vector<int>{NXE_INVALID_PARAMETER});

    // A field in use stays until its last shape goes.
    m_Stream.codes.clear();
    m_SDK->releaseHeightField(*field);
    EXPECT_EQ(m_Stream.codes, std::vector<int>{NXE_INVALID_OPERATION});
    EXPECT_NEAR(Down(2.0f, 3.0f), 5.0f, 1e-3f);
    // Releasing the actor removes the last shape that uses the field, so the second release goes
    // through and the SDK's count drops to 0.
    m_Scene->releaseActor(*terrain);
    m_SDK->releaseHeightField(*field);
    EXPECT_EQ(static_cast<StoredSDK*>(m_SDK)->GetNbHeightFields(), 0u);
}

TEST_F(BulletHeightFields, InvalidShapeDescriptorsAreRefused)
{
    NxHeightField* field = Field(3, 3, [](int, int) { return 0; });
    // Each edit breaks one field of a descriptor that is otherwise valid, so a failure names its
    // cause.
    const std::function<void(NxHeightFieldShapeDesc&)> edits[] = {
        [](NxHeightFieldShapeDesc& d) { d.heightScale = 1.1920929e-7f; },
        [](NxHeightFieldShapeDesc& d) { d.rowScale = 0.0f; },
        [](NxHeightFieldShapeDesc& d) { d.columnScale = -1e-8f; },
        [](NxHeightFieldShapeDesc& d) { d.materialIndexHighBits = 130; },
        [](NxHeightFieldShapeDesc& d) { d.holeMaterial = 128; },
        [](NxHeightFieldShapeDesc& d) { d.meshFlags = 2; },
        [](NxHeightFieldShapeDesc& d) { d.heightField = nullptr; },
    };
    for (const auto& edit : edits)
    {
        NxHeightFieldShapeDesc desc = ShapeDesc(field, 0.01f, 1.0f, 1.0f);
        edit(desc);
        EXPECT_FALSE(desc.isValid());
        NxActor* actor = Terrain(desc);
        // Either outcome counts as a refusal: no actor at all, or an actor that did not take the
        // shape.
        EXPECT_TRUE(actor == nullptr || actor->getNbShapes() == 0);
    }
    // A negative height scale is valid, unlike a negative column scale. High bits of 128 pass
    // where 130 is refused.
    NxHeightFieldShapeDesc fine = ShapeDesc(field, -0.01f, 2.0f, 1.0f);
    fine.materialIndexHighBits = 128;
    EXPECT_TRUE(fine.isValid());
}

TEST_F(BulletHeightFields, ContactsTakeTheTrianglesMaterial)
{
    // Material 130 = high bits 128 | 2 bounces fully; the default material does not.
    NxMaterialDesc bouncy;
    bouncy.restitution = 1.0f;
    bouncy.restitutionCombineMode = NX_CM_MAX;
    // Indices start at 0, so index 130 exists once there are 131 materials; the loop creates
    // defaults until then.
    while (m_Scene->getNbMaterials() <= 130)
        m_Scene->createMaterial(NxMaterialDesc());
    m_Scene->getMaterialFromIndex(130)->loadFromDesc(bouncy);
    // Triangles in rows below 4 have index 2, which becomes 130 with the high bits. The rest have
    // 0 and become 128, one of the default materials made by the loop above.
    NxHeightField* field = Field(9, 9, [](int, int) { return 0; }, [](int x, int, int) -> uint8_t { return x < 4 ? 2 : 0; });
    NxHeightFieldShapeDesc shape = ShapeDesc(field, 0.01f, 1.0f, 1.0f);
    shape.materialIndexHighBits = 128;
    ASSERT_NE(Terrain(shape), nullptr);
    NxActor* onBouncy = Ball(NxVec3(1.5f, 2.0f, 4.0f), 0.25f);
    NxActor* onDull = Ball(NxVec3(6.5f, 2.0f, 4.0f), 0.25f);
    float highestBouncy = 0.0f, highestDull = 0.0f;
    bool bouncyLanded = false, dullLanded = false;
    for (int i = 0; i < 100; ++i)
    {
        Run(0.02f);
        const float a = onBouncy->getGlobalPosition().y;
        const float b = onDull->getGlobalPosition().y;
        // Heights count after the first landing, or the start at 2.0 would pass as a bounce. A
        // resting ball's centre is at 0.25. It arrives at about 5.9 m/s, some 0.12 per step, so
        // checking after every step cannot skip the 0.15 between 0.4 and contact.
        bouncyLanded = bouncyLanded || a < 0.4f;
        dullLanded = dullLanded || b < 0.4f;
        if (bouncyLanded)
            highestBouncy = std::max(highestBouncy, a);
        if (dullLanded)
            highestDull = std::max(highestDull, b);
    }
    // A full bounce should come back close to the starting height of 2, so a limit of 1 leaves
    // room for losses in the solver.
    EXPECT_GT(highestBouncy, 1.0f);
    EXPECT_LT(highestDull, 0.5f);
}
