// Game-object bounds from the renderer or the mesh filter, and the field-less Pipeline class.
#include "Runtime/Filters/Mesh/MeshRendererTestSupport.h"

#include "Runtime/Filters/Pipeline.h"

namespace
{
class PipelineTest : public MeshRendererTest
{
};

TEST_F(PipelineTest, WorldAndLocalBoundsComeFromTheUsableRendererElseTheMesh)
{
    Mesh* cube = NewCubes(1, 2.0f);
    MeshRenderer* renderer = NewRenderer(cube, Vector3f(3, 0, 0), Vector3f(2, 2, 2));
    Tovak::GameObject& gameObject = *renderer->GetGameObject();
    AABB bounds;
    ASSERT_TRUE(GetGameObjectWorldBounds(gameObject, bounds));
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 3.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 2.0f);
    ASSERT_TRUE(GetGameObjectLocalBounds(gameObject, bounds));
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 0.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 1.0f);

    // A disabled renderer: the mesh's box under the object's matrix.
    renderer->SetEnabled(false);
    ASSERT_TRUE(GetGameObjectWorldBounds(gameObject, bounds));
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 3.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.y, 2.0f);
    ASSERT_TRUE(GetGameObjectLocalBounds(gameObject, bounds));
    EXPECT_EQ(bounds, cube->GetBounds());
}

TEST_F(PipelineTest, StaticallyBatchedBoundsReturnToTheObjectsSpace)
{
    Mesh* combined = NewCubes(2);
    Transform* root = NewRoot();
    root->SetPosition(Vector3f(0, 5, 0));
    MeshRenderer* renderer = NewBatchedRenderer(combined, 1, root);
    // The object itself sits at the second cube's place in the root.
    renderer->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(2, 5, 0));
    AABB bounds;
    ASSERT_TRUE(GetGameObjectLocalBounds(*renderer->GetGameObject(), bounds));
    EXPECT_NEAR(bounds.m_Center.x, 0.0f, 1e-5f);
    EXPECT_NEAR(bounds.m_Center.y, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 0.5f);
}

TEST_F(PipelineTest, NothingToMeasureGivesAZeroBox)
{
    Tovak::GameObject* bare = CreateGameObject("bare", "Transform", "Pipeline", nullptr);
    m_Objects.push_back(bare->GetInstanceID());
    AABB bounds(Vector3f(1, 1, 1), Vector3f(1, 1, 1));
    EXPECT_FALSE(GetGameObjectWorldBounds(*bare, bounds));
    EXPECT_EQ(bounds, AABB::zero);
    EXPECT_FALSE(GetGameObjectLocalBounds(*bare, bounds));
    EXPECT_EQ(GetGameObjectWorldBounds(*bare), AABB::zero);
    EXPECT_NE(bare->QueryComponent<Pipeline>(), nullptr);

    // A renderer on an inactive object does not count; its filter's whole mesh does.
    MeshRenderer* renderer = NewBatchedRenderer(NewCubes(2), 1, NewRoot());
    Tovak::GameObject& gameObject = *renderer->GetGameObject();
    ASSERT_TRUE(GetGameObjectWorldBounds(gameObject, bounds));
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 2.0f); // the renderer's sub-mesh
    gameObject.Deactivate(0);
    gameObject.SetActiveFlag(false);
    ASSERT_TRUE(GetGameObjectWorldBounds(gameObject, bounds));
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 1.0f);
    EXPECT_FLOAT_EQ(bounds.m_Extent.x, 1.5f);
}
} // namespace
