// Trees drawn by a camera on the real devices with the builder's tree shaders: near trees as
// meshes on both, far ones on ES 2.0 as billboards textured from the imposter picture (never from
// an unfinished texture, which samples black), and on ES 1.x, without imposters, not at all.
#include "Runtime/Camera/CameraGLES20Fixture.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"

#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Terrain/ImposterRenderTexture.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeRenderer.h"
#include "tests/TestSupport/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The tests ask for more than 40 bark pixels in a picture of this size, so a smaller view would
// need a lower limit.
constexpr int kTreeViewSize = 128;

// A file that cannot be opened gives an empty string, and no error is raised here.
std::string ReadTreeShaderFile(const std::string& relative)
{
    std::ifstream file(std::string(TOVAK_TEST_BUILTIN_SHADERS_DIR) + "/" + relative);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The red-brown of the trees' material: red above green above blue, far from the black clear.
bool IsBark(const std::uint8_t* p)
{
    // The material's colour of 0.6, 0.3, 0.15 is about 153, 77, 38 in bytes and passes. The blue
    // background fails at the first comparison, and the limit of 60 keeps out very dark pixels.
    return p[0] > p[1] && p[1] > p[2] && p[0] > 60;
}

// Builds one scene for both devices, with the shader fixture choosing the device. The base class
// depends on that parameter, so inherited members are reached through this->, and member templates
// called on dependent expressions need the template keyword.
template <class ShaderFixture>
class TreeRendererOn : public CameraGLES20Fixture<kTreeViewSize, ShaderFixture>
{
    using Base = CameraGLES20Fixture<kTreeViewSize, ShaderFixture>;

protected:
    void SetUp() override
    {
        Base::SetUp();
        // The halved ambient of 1 doubled by the tree shader: the bark shows its colour unlit.
        m_Settings = NewTestObject<RenderSettings>();
        m_Settings->SetAmbientLight(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        SetManagerInContext(kRenderSettings, m_Settings);
        // Blue, so that a billboard sampling an unfinished texture shows as black.
        this->m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
        // The imposter and billboard shaders need GPU programs, which the ES 1.x device lacks.
        for (const char* file : {"terrain/Demo-TreeImposter.shader", "terrain/Demo-Tree.shader", "terrain/BillboardTree.shader"})
        {
            Shader* shader = NewTestObject<Shader>();
            const bool parsed = shader->SetScript(ReadTreeShaderFile(file));
            // A failed parse is an error only where the device has vertex programs, which lets one
            // list of files serve both devices.
            EXPECT_TRUE(parsed || !GetGraphicsCaps().hasVertexPrograms) << file;
            this->m_Mapper->AddShader(*shader);
        }
        // The sun behind the camera, tilted down onto the trees' fronts.
        Tovak::GameObject* sun = CreateGameObject("Sun", "Transform", "Light", nullptr);
        // The list holds instance IDs and not pointers, unlike the m_Objects of the tree database
        // tests.
        this->m_Objects.push_back(sun->GetInstanceID());
        Light* light = sun->template QueryComponent<Light>();
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        light->SetIntensity(1.0f);
        sun->template QueryComponent<Transform>()->SetLocalEulerAngles(Vector3f(30.0f, 0.0f, 0.0f));
        // The light is told by hand that its transform has changed, after the new angles are set.
        light->TransformChanged();
        m_Data = NewTestObject<TerrainData>();
        m_Data->GetHeightmap().SetResolution(65);
        m_Data->GetHeightmap().SetSize(Vector3f(64.0f, 4.0f, 64.0f));

        // A 1 x 6 x 1 box standing on its origin.
        Mesh* mesh = CreateMeshFromCode(4);
        const Vector3f corners[8] = {Vector3f(-0.5f, 0, -0.5f), Vector3f(0.5f, 0, -0.5f), Vector3f(0.5f, 0, 0.5f),
                                     Vector3f(-0.5f, 0, 0.5f),  Vector3f(-0.5f, 6, -0.5f), Vector3f(0.5f, 6, -0.5f),
                                     Vector3f(0.5f, 6, 0.5f),   Vector3f(-0.5f, 6, 0.5f)};
        mesh->SetVertices(corners, 8);
        const std::uint16_t triangles[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                                             1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
        mesh->SetTrianglesU16(triangles, 36, 0, false);
        // The tree is lit, so it needs normals. The faces share their corners, so each normal is a
        // blend of the faces that meet there.
        mesh->RecalculateNormals();
        mesh->RecalculateBounds();
        // The shader is looked up by name, so this has to come after the loop that parses the
        // files and adds them to the mapper.
        Tovak::Material* bark = Tovak::Material::CreateMaterialFromShader(this->m_Mapper->FindShader("Demo/Tree"), 0);
        FastPropertyName color;
        color.Init("_Color");
        bark->SetColor(color, ColorRGBAf(0.6f, 0.3f, 0.15f, 1.0f));
        // A plain white texture leaves the material's colour unchanged when the two are
        // multiplied, so the bark's hue comes from _Color.
        Texture2D* white = NewTestObject<Texture2D>();
        white->ResetDefaults();
        white->InitTexture(2, 2, kTexFormatRGBA32, 0, 1);
        const std::vector<ColorRGBA32> texels(4, ColorRGBA32(255, 255, 255, 255));
        white->SetPixels32(0, texels.data(), texels.size());
        // The pixels set above reach the device's texture only with this upload.
        white->UpdateImageData();
        FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        bark->SetTexture(mainTex, white);
        Tovak::GameObject* prefab = CreateGameObject("Bark Tree", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        this->m_Objects.push_back(prefab->GetInstanceID());
        prefab->QueryComponent<MeshFilter>()->SetSharedMeshFromMesh(mesh);
        MeshRenderer* renderer = prefab->QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(bark), 0);
        // The prefab itself stays out of the picture.
        prefab->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, -1000.0f, 0.0f));
        TreePrototype prototype;
        prototype.prefab = prefab;
        // The prototypes are set last because the database reads the prefab's mesh and materials
        // at this point.
        m_Data->GetTreeDatabase().SetTreePrototypes({prototype});
    }
    void TearDown() override
    {
        // The renderer was built on the database inside m_Data, so it has to go before the terrain
        // data does.
        m_Renderer.reset();
        DestroySingleObject(m_Data);
        SetManagerInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        // The white texture is not kept in a member, so the textures are found by class, derived
        // classes included, and destroyed before the base fixture is torn down.
        std::vector<Object*> textures;
        Object::FindAllDerivedObjectPointers(Texture::GetClassIDStatic(), &textures, false);
        for (Object* texture : textures)
            DestroySingleObject(texture);
        Base::TearDown();
    }
    // Submits the trees for each frame before culling. MakeRow must have run first, as it creates
    // the renderer. The billboard distance is read anew each time, so a test can change it between
    // frames and keep the same renderer.
    void BeforeCulling() override
    {
        m_Renderer->Render(this->m_Camera, {}, m_BillboardDistance, 200.0f, 0.0f, 50, 0);
    }
    // A row of trees across the view at normalised depth z, the camera looking down +z over it.
    void MakeRow(float z)
    {
        // On the 64-unit terrain the x fractions 0.3 to 0.7 put the trees at 19.2 to 44.8 units,
        // 6.4 apart. A z of 0.5 puts them 32 units in.
        std::vector<TreeInstance> trees;
        for (int i = 0; i < 5; ++i)
        {
            TreeInstance tree;
            tree.position = Vector3f(0.3f + 0.1f * static_cast<float>(i), 0.0f, z);
            trees.push_back(tree);
        }
        m_Data->GetTreeDatabase().GetInstances() = trees;
        // The renderer is created once the instances are in place, and a second call replaces the
        // earlier one.
        m_Renderer = std::make_unique<TreeRenderer>(m_Data->GetTreeDatabase(), Vector3f(0.0f, 0.0f, 0.0f), -1);
        Transform* transform = this->m_Camera->GetGameObject()->template QueryComponent<Transform>();
        // The camera stands level with the middle tree, at half the height of the 6-unit trees.
        // With z 0.5 the trees are between 32 and about 34.5 units away across the ground.
        transform->SetPosition(Vector3f(32.0f, 3.0f, 0.0f));
    }
    // Returns the number of bark pixels and sets black to the number of pure black ones, starting
    // from 0 on each call.
    int CountBark(const std::vector<std::uint8_t>& pixels, int& black) const
    {
        int bark = 0;
        black = 0;
        // Four bytes make a pixel, and the i + 3 test stops before an incomplete one at the end.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4)
        {
            bark += IsBark(&pixels[i]);
            black += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0;
        }
        return bark;
    }

    RenderSettings* m_Settings = nullptr;
    TerrainData* m_Data = nullptr;
    std::unique_ptr<TreeRenderer> m_Renderer;
    // At 10 units the whole row, 32 or more away, counts as far. Tests that want meshes raise this
    // to 100 before they draw.
    float m_BillboardDistance = 10.0f;
};

class TreeRendererGLES20 : public TreeRendererOn<GLES20ShaderFixture>
{
};
class TreeRendererGLES1 : public TreeRendererOn<GLESShaderFixture>
{
};

TEST_F(TreeRendererGLES20, FarTreesAreBillboardsInTheImposterPicturesColour)
{
    MakeRow(0.5f);
    ASSERT_NE(m_Renderer->GetImposter(), nullptr);
    ASSERT_TRUE(m_Renderer->GetImposter()->IsSupported());
    // Both frames must show bark and no black, so a picture that is unfinished only in the first
    // frame fails as well.
    for (int frame = 0; frame < 2; ++frame)
    {
        const std::vector<std::uint8_t> pixels = Frame();
        // No tree may be left to the mesh path, otherwise the bark counted below could come from
        // meshes instead of billboards.
        EXPECT_TRUE(m_Renderer->GetMeshTrees().empty());
        int black = 0;
        const int bark = CountBark(pixels, black);
        EXPECT_GT(bark, 40) << "frame " << frame;
        EXPECT_EQ(black, 0) << "frame " << frame;
    }
}

TEST_F(TreeRendererGLES20, NearTreesAreMeshes)
{
    // 100 units is past the farthest tree at about 34.5, so all five are expected as meshes.
    m_BillboardDistance = 100.0f;
    MakeRow(0.5f);
    const std::vector<std::uint8_t> pixels = Frame();
    EXPECT_EQ(m_Renderer->GetMeshTrees().size(), 5u);
    int black = 0;
    EXPECT_GT(CountBark(pixels, black), 40);
}

TEST_F(TreeRendererGLES1, NearTreesAreMeshesAndFarOnesAreNotDrawn)
{
    m_BillboardDistance = 100.0f;
    MakeRow(0.5f);
    // The imposter object exists on this device too, but it reports that it is not supported.
    ASSERT_FALSE(m_Renderer->GetImposter()->IsSupported());
    int black = 0;
    EXPECT_GT(CountBark(Frame(), black), 40);

    // Only the distance changes, while renderer and trees stay the same. The row is now too far
    // for meshes, and without imposters there is nothing to replace them.
    m_BillboardDistance = 10.0f;
    const std::vector<std::uint8_t> pixels = Frame();
    EXPECT_TRUE(m_Renderer->GetMeshTrees().empty());
    // Only the blue background may remain: bark would mean a tree was still drawn, and black a
    // billboard without a picture.
    EXPECT_EQ(CountBark(pixels, black), 0);
    EXPECT_EQ(black, 0);
}
} // namespace
