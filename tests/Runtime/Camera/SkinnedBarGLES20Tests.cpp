// A two-bone bar skinned on the CPU and drawn on the real ES 2.0 device by a camera through the
// forward loop, then read back.
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/GfxDevice/GLES20ShaderFixture.h"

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
constexpr int kSize = 128;

class SkinnedBarGLES20 : public GLES20ShaderFixture
{
protected:
    void SetUp() override
    {
        {
            LogCapture quiet;
            InitializeSceneTestClasses();
            SetUpShaders(kSize);
        }
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kSize, kSize));
        m_Quality = NewTestObject<QualitySettings>();
        m_Quality->ResetDefaults();
        m_PreviousQuality = GetManagerPtrFromContext(kQualitySettings);
        SetManagerInContext(kQualitySettings, m_Quality);
        m_Scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, m_Scene);

        Tovak::GameObject* cameraObject = CreateGameObject("Cam", "Transform", "Camera", nullptr);
        m_Objects.push_back(cameraObject->GetInstanceID());
        m_Camera = cameraObject->QueryComponent<Camera>();
        cameraObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -4.0f));
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        m_Camera->SetClearFlags(2);
        m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    }
    void TearDown() override
    {
        for (int id : m_Objects)
            if (Object* object = InstanceIdToObject(id))
                DestroyObjectImmediate(object);
        SetManagerInContext(kScene, nullptr);
        DestroySingleObject(m_Scene);
        SetManagerInContext(kQualitySettings, m_PreviousQuality);
        DestroySingleObject(m_Quality);
        GetRenderManager().SetCurrentCamera(nullptr);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        TearDownShaders({Mesh::GetClassIDStatic(), Tovak::Material::GetClassIDStatic(), Shader::GetClassIDStatic()});
    }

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
        const float scale = (kSize / 2) / (4.0f * std::tan(30.0f * 3.14159265f / 180.0f));
        const int px = static_cast<int>(kSize / 2 + x * scale);
        const int py = static_cast<int>(kSize / 2 + y * scale);
        float sum = 0.0f;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                sum += pixels[static_cast<size_t>(((py + dy) * kSize + px + dx) * 4)];
        return sum / 25.0f;
    }

    std::vector<std::uint8_t> Frame()
    {
        Renderer::UpdateAllPendingRenderers();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(true);
        m_Scene->BeginCameraCulling();
        m_Camera->SetRenderingPath(1);
        m_Camera->Cull();
        m_Camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
        m_Scene->ProcessPendingRemovals();
        std::vector<std::uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(Device().ReadPixels(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    QualitySettings* m_Quality = nullptr;
    GameManager* m_PreviousQuality = nullptr;
    Tovak::Scene* m_Scene = nullptr;
    Camera* m_Camera = nullptr;
    std::vector<int> m_Objects;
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
