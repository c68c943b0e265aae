// A two-bone bar skinned on the CPU and drawn on the real ES 2.0 device by a camera through the
// forward loop, then read back.
#include "Runtime/Camera/CameraGLES20Fixture.h"

#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kSkinnedBarSize = 128;

class SkinnedBarGLES20 : public CameraGLES20Fixture<kSkinnedBarSize>
{
protected:
    void BeforeCulling() override { SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true); }

    // A bar one wide from y = -2 to 2: the lower quad on bone 0, the upper one on bone 1, whose
    // pivot is the bar's middle.
    static Mesh* MakeBar()
    {
        const Vector3f positions[8] = {{-0.5f, -2, 0}, {0.5f, -2, 0}, {0.5f, 0, 0}, {-0.5f, 0, 0},
                                       {-0.5f, 0, 0},  {0.5f, 0, 0},  {0.5f, 2, 0}, {-0.5f, 2, 0}};
        const std::uint16_t indices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        std::vector<BoneInfluence> skin;
        for (int v = 0; v < 8; ++v)
            skin.push_back(BoneInfluence{{1, 0, 0, 0}, {v < 4 ? 0 : 1, 0, 0, 0}});
        const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        mesh->SetVertices(positions, 8);
        mesh->SetSubMeshCount(1);
        mesh->SetTrianglesU16(indices, 12, 0, false);
        mesh->SetBoneWeights(skin.data(), 8);
        mesh->SetBindposes(poses, 2);
        mesh->AfterLoad(0);
        return mesh;
    }

    // Mean red of the 5 x 5 patch around the world point (x, y, 0).
    static float RedAt(const std::vector<std::uint8_t>& pixels, float x, float y)
    {
        const float scale = (kSkinnedBarSize / 2) / (4.0f * std::tan(30.0f * 3.14159265f / 180.0f));
        const int px = static_cast<int>(kSkinnedBarSize / 2 + x * scale);
        const int py = static_cast<int>(kSkinnedBarSize / 2 + y * scale);
        float sum = 0.0f;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                sum += pixels[static_cast<size_t>(((py + dy) * kSkinnedBarSize + px + dx) * 4)];
        return sum / 25.0f;
    }
};

TEST_F(SkinnedBarGLES20, UpperHalfFollowsItsBone)
{
    LogCapture log;
    Tovak::Material* material = Tovak::Material::CreateMaterialFromText(
        "Shader \"Flat\" { SubShader { Pass { Cull Off "
        "SetTexture [_Dummy] { constantColor (1,0,0,1) combine constant } } } }",
        0);
    ASSERT_NE(material, nullptr);
    Mesh* bar = MakeBar();

    Tovak::GameObject* barObject = CreateGameObject("Bar", "Transform", "SkinnedMeshRenderer", nullptr);
    m_Objects.push_back(barObject->GetInstanceID());
    std::vector<PPtr<Transform>> bones;
    for (const char* name : {"Bone0", "Bone1"})
    {
        Tovak::GameObject* bone = CreateGameObject(name, "Transform", nullptr);
        m_Objects.push_back(bone->GetInstanceID());
        bones.emplace_back(bone->QueryComponent<Transform>());
    }
    SkinnedMeshRenderer* renderer = barObject->QueryComponent<SkinnedMeshRenderer>();
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(material), 0);
    renderer->SetBones(bones);
    renderer->SetMesh(bar);
    renderer->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(2.5f, 2.5f, 0.5f)));
    renderer->SetInPendingUpdateList(true);

    // Straight: the upper half stands above the pivot.
    std::vector<std::uint8_t> straight = Frame();
    EXPECT_GT(RedAt(straight, 0.0f, 1.5f), 200.0f);
    EXPECT_GT(RedAt(straight, 0.0f, -1.5f), 200.0f);
    EXPECT_LT(RedAt(straight, -1.5f, 0.0f), 10.0f);

    // Bone 1 turned 90 degrees about z: the upper half lies to the left of the pivot.
    const float half = 45.0f * 3.14159265f / 180.0f;
    bones[1]->SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    std::vector<std::uint8_t> turned = Frame();
    EXPECT_LT(RedAt(turned, 0.0f, 1.5f), 10.0f) << "nothing where the straight half was";
    EXPECT_GT(RedAt(turned, -1.5f, 0.0f), 200.0f) << "the turned half";
    EXPECT_GT(RedAt(turned, 0.0f, -1.5f), 200.0f) << "the lower half stays";
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
    for (const LogCapture::Entry& entry : log.Entries())
        ADD_FAILURE() << entry.message;
}
} // namespace
