// A lit cube drawn end to end on the real ES 2.0 device: culled and rendered by a camera through
// the forward loop (a GLSL base pass, and a fixed-function vertex pass by fallback) and the
// vertex-lit loop, then read back.
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/GfxDevice/GLES20ShaderFixture.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "tests/TestSupport/TestPaths.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Side of the square target in pixels; the window rectangle, the read-back and the sample
// positions all derive from it.
constexpr int kRenderLoopSize = 128;

Quaternionf RotationAboutY(float degrees)
{
    // Half the angle in radians, hence 360 and not 180: for 90 degrees it is about 0.785, which
    // gives the quaternion (0, 0.707, 0, 0.707).
    const float half = degrees * 3.14159265f / 360.0f;
    return Quaternionf(0.0f, std::sin(half), 0.0f, std::cos(half));
}

// A renderer without a game object: a mesh under a fixed matrix, one material.
class CubeRenderer : public BaseRenderer
{
public:
    // Keeps a reference to the mesh and a pointer to the material without owning either, so both
    // have to outlive the renderer. The matrix is copied.
    CubeRenderer(Mesh& mesh, Tovak::Material& material, const Matrix4x4f& matrix)
        : BaseRenderer(kRendererMesh), m_Mesh(mesh), m_Material(&material), m_Matrix(matrix)
    {
    }
    void Render(int subsetIndex, const ChannelAssigns& channels) override { DrawSubMesh(channels, m_Mesh, subsetIndex); }
    void UpdateTransformInfo() override
    {
        m_TransformInfo.worldMatrix = m_Matrix;
        m_TransformInfo.localAABB = m_Mesh.GetBounds();
        // Written by hand for the matrix AddCube uses. A cube with half side 0.5 turned by 45
        // degrees about Y reaches 0.5 * 1.414, about 0.707, along X and Z, which 0.75 encloses; Y
        // stays at 0.5. A cube that is moved or scaled needs other bounds, or culling works with
        // the wrong box.
        m_TransformInfo.worldAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.75f, 0.5f, 0.75f));
        m_TransformInfo.invScale = 1.0f;
        m_TransformInfo.transformType = 0;
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 1; }
    PPtr<Tovak::Material> GetMaterial(int) const override { return PPtr<Tovak::Material>(m_Material); }

private:
    Mesh& m_Mesh;
    Tovak::Material* m_Material;
    Matrix4x4f m_Matrix;
};

// Lit as colour = _Color * (_LightColor0 * max(0, n . L) + the constant terms of the SH).
const char* const kLitShader =
    "Shader \"Test/ForwardLit\" {\n"
    " Properties { _Color (\"Color\", Color) = (1,1,1,1) }\n"
    " SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" }\n"
    "  Program \"vp\" { SubProgram \"gles \" { Bind \"vertex\" Vertex Bind \"normal\" Normal \"!!GLES\n"
    "#ifdef VERTEX\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec3 _glesNormal;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "uniform mat4 _Object2World;\n"
    "uniform vec4 _WorldSpaceLightPos0;\n"
    "uniform vec4 _LightColor0;\n"
    "uniform vec4 tovak_SHAr;\n"
    "uniform vec4 tovak_SHAg;\n"
    "uniform vec4 tovak_SHAb;\n"
    "uniform vec4 _Color;\n"
    "varying vec4 lit;\n"
    "void main() {\n"
    "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
    "  vec3 n = normalize(mat3(_Object2World[0].xyz, _Object2World[1].xyz, _Object2World[2].xyz) * _glesNormal);\n"
    "  vec3 sh = vec3(tovak_SHAr.w, tovak_SHAg.w, tovak_SHAb.w);\n"
    "  lit = _Color * vec4(_LightColor0.rgb * max(0.0, dot(n, _WorldSpaceLightPos0.xyz)) + sh, 1.0);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 lit;\n"
    "void main() { gl_FragColor = lit; }\n"
    "#endif\n"
    "\" } }\n"
    "  Program \"fp\" { SubProgram \"gles \" { \"!!GLES\" } }\n"
    " } }\n"
    "}\n";

std::string ReadBuiltinShader(const char* name)
{
    // A file that cannot be opened is not reported here; the result is then simply empty text.
    std::ifstream file(std::string(TOVAK_TEST_BUILTIN_SHADERS_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The camera looks along +Z at a cube turned by 45 degrees, so an upright edge faces it with one
// side face to the left and one to the right. The light comes from +X and reaches only the right
// one of the two. Tests create a material, call AddCube, then check what RenderImage returns.
class LitCubeGLES20 : public GLES20ShaderFixture
{
protected:
    void SetUp() override
    {
        {
            // Both set-ups register the engine's classes; the second one's notes are expected.
            LogCapture quiet;
            InitializeSceneTestClasses();
            SetUpShaders(kRenderLoopSize);
        }
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, kRenderLoopSize, kRenderLoopSize));

        m_Settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, m_Settings);
        // Keeps the face turned away from the light above black, which ExpectLitCube asks for.
        m_Settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
        m_Quality = NewTestObject<QualitySettings>();
        m_Quality->ResetDefaults();
        // Remembered because this slot may already be filled; TearDown puts the old manager back,
        // while the scene and render settings slots are simply cleared.
        m_PreviousQuality = GetManagerPtrFromContext(kQualitySettings);
        SetManagerInContext(kQualitySettings, m_Quality);
        m_Scene = NewTestObject<Tovak::Scene>();
        SetManagerInContext(kScene, m_Scene);

        Tovak::GameObject* lightObject = CreateGameObject("Sun", "Transform", "Light", nullptr);
        m_Objects.push_back(lightObject->GetInstanceID());
        Light* light = lightObject->QueryComponent<Light>();
        light->SetType(kLightDirectional);
        light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        light->SetIntensity(1.0f);
        // Turns the forward axis from +Z to -X. The light shines towards -X, so the direction to
        // the light is +X.
        lightObject->QueryComponent<Transform>()->SetRotation(RotationAboutY(-90.0f));
        // Has to follow SetRotation, as it tells the light about the transform set just before.
        light->TransformChanged();

        Tovak::GameObject* cameraObject = CreateGameObject("Cam", "Transform", "Camera", nullptr);
        m_Objects.push_back(cameraObject->GetInstanceID());
        m_Camera = cameraObject->QueryComponent<Camera>();
        // Four units in front of the cube at the origin, with the unturned camera facing +Z.
        cameraObject->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -4.0f));
        m_Camera->SetFov(60.0f);
        m_Camera->SetNear(0.3f);
        m_Camera->SetFar(100.0f);
        m_Camera->SetClearFlags(2);
        // The blue of 0.25 is 63.75 of 255 and reads back as 64, the value ExpectLitCube wants in
        // the corners.
        m_Camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f));

        m_Mesh = MakeCube();
        m_White = NewTestObject<Texture2D>();
        ASSERT_TRUE(m_White->InitTexture(2, 2, kTexFormatRGBA32, 0, 1));
        // Two by two pixels of four bytes make 16. Plain white leaves the lit colour unchanged
        // when a shader multiplies by the texture.
        std::fill(m_White->GetRawImageData(), m_White->GetRawImageData() + 16, 255);
        m_White->UpdateImageDataKeepMips();
    }
    void TearDown() override
    {
        // Null when a test stopped before AddCube. Otherwise the scene has to let go of the
        // renderer before it is freed, since the scene works on the object itself and not on a
        // copy.
        if (m_Renderer != nullptr)
        {
            m_Scene->RemoveRenderer(m_Handle);
            m_Renderer.reset();
        }
        for (int id : m_Objects)
            if (Object* object = InstanceIdToObject(id))
                DestroyObjectImmediate(object);
        // The light manager is reached through m_Settings, so this has to run before the settings
        // are destroyed.
        m_Settings->GetLightManager().EndLightCulling();
        SetManagerInContext(kScene, nullptr);
        DestroySingleObject(m_Scene);
        // As with the other managers, the slot is changed before the object is destroyed, so the
        // context never points at a dead one.
        SetManagerInContext(kQualitySettings, m_PreviousQuality);
        DestroySingleObject(m_Quality);
        SetManagerInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
        GetRenderManager().SetCurrentCamera(nullptr);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 128.0f, 128.0f));
        // The mesh, the texture, the materials and their shaders are not in m_Objects; their
        // classes are named here instead.
        TearDownShaders({Mesh::GetClassIDStatic(), Texture2D::GetClassIDStatic(), Tovak::Material::GetClassIDStatic(),
                         Shader::GetClassIDStatic()});
    }

    // A unit cube of 24 vertices, four per face with the face's normal.
    static Mesh* MakeCube()
    {
        const Vector3f normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        std::vector<Vector3f> positions;
        std::vector<Vector3f> vertexNormals;
        std::vector<std::uint16_t> indices;
        for (const Vector3f& n : normals)
        {
            // Two axes across the face with u x v = n.
            const Vector3f u = std::fabs(n.y) > 0.5f ? Vector3f(1, 0, 0) : Vector3f(n.z + n.y, 0, -n.x);
            // For n = (0, 0, 1), u is (1, 0, 0) and v comes out as (0, 1, 0), so u x v is n again.
            // The winding of the indices below relies on this for all six faces.
            const Vector3f v = Cross(n, u);
            // Taken before the face's corners are added. The third face starts at 8, so its
            // indices are 8, 10, 9, 8, 11, 10.
            const std::uint16_t base = static_cast<std::uint16_t>(positions.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners)
            {
                // Half a unit out along the normal, then half a unit along both axes: n = (0, 0,
                // 1) with corner (-1, -1) gives (-0.5, -0.5, 0.5).
                positions.push_back(n * 0.5f + u * (0.5f * c[0]) + v * (0.5f * c[1]));
                // Corners are not shared between faces, so a face keeps a single normal and is lit
                // evenly.
                vertexNormals.push_back(n);
            }
            // Clockwise seen from outside, the front face of this engine's left-handed space.
            for (std::uint16_t i : {0, 2, 1, 0, 3, 2})
                indices.push_back(static_cast<std::uint16_t>(base + i));
        }
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->ResetDefaults();
        mesh->SetVertices(positions.data(), static_cast<std::uint32_t>(positions.size()));
        mesh->SetNormals(vertexNormals.data(), static_cast<std::uint32_t>(vertexNormals.size()));
        mesh->SetSubMeshCount(1);
        mesh->SetTrianglesU16(indices.data(), static_cast<std::uint32_t>(indices.size()), 0, false);
        // Comes last, when vertices, normals and triangles are in place.
        mesh->AfterLoad(0);
        return mesh;
    }

    // Meant to be called once per test: m_Renderer and m_Handle hold a single cube, and TearDown
    // removes just that one.
    void AddCube(Tovak::Material& material)
    {
        Matrix4x4f matrix;
        // Turns the cube's +X face to the normal (0.707, 0, -0.707) and its -Z face to (-0.707, 0,
        // -0.707), the two sides the camera sees.
        matrix.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), RotationAboutY(45.0f), Vector3f(1.0f, 1.0f, 1.0f));
        m_Renderer = std::make_unique<CubeRenderer>(*m_Mesh, material, matrix);
        m_Handle = m_Scene->AddRenderer(*m_Renderer);
    }

    std::vector<std::uint8_t> RenderImage(int path)
    {
        m_Camera->SetRenderingPath(path);
        // Render draws what Cull collected, so the path is set and the culling done first. The
        // single visible node is the cube.
        m_Camera->Cull();
        EXPECT_EQ(m_Camera->GetVisibleNodes().size(), 1u);
        m_Camera->Render(kRenderFlagSetRenderTarget, nullptr, "");
        std::vector<std::uint8_t> pixels(kRenderLoopSize * kRenderLoopSize * 4);
        EXPECT_TRUE(Device().ReadPixels(0, 0, kRenderLoopSize, kRenderLoopSize, pixels.data()));
        return pixels;
    }

    // Mean red of the 5 x 5 patch around (x, y).
    static float Red(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        // Red is the first of a pixel's four bytes. The patch reaches two pixels out, so x and y
        // have to stay at least two pixels away from the border.
        float sum = 0.0f;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                sum += pixels[static_cast<size_t>(((y + dy) * kRenderLoopSize + x + dx) * 4)];
        return sum / 25.0f;
    }

    // The face turned to +X (the cube's right half on screen) is lit, the left one only by the
    // ambient light, and the corners keep the clear colour.
    static void ExpectLitCube(const std::vector<std::uint8_t>& pixels, const char* what)
    {
        // The cube's sides reach 0.707 at depth 4, where half the view is 4 * tan(30), about 2.31.
        // That makes about 20 pixels either side of the middle, so an offset of 10 falls well
        // inside a face.
        const float left = Red(pixels, kRenderLoopSize / 2 - 10, kRenderLoopSize / 2);
        const float right = Red(pixels, kRenderLoopSize / 2 + 10, kRenderLoopSize / 2);
        // The right face has n . L of about 0.707, while on the left it is negative and counts as
        // 0. Comparing the two instead of fixed levels lets the same check serve different
        // shaders.
        EXPECT_GE(right, left + 60.0f) << what << ": left " << left << " right " << right;
        EXPECT_GT(left, 0.0f) << what;
        // Pixel numbers of the four corners: 0, 127, 16256 and 16383. They lie outside the cube,
        // so anything but the exact clear colour means stray drawing or a wrong clear.
        for (int corner : {0, kRenderLoopSize - 1, kRenderLoopSize * (kRenderLoopSize - 1), kRenderLoopSize * kRenderLoopSize - 1})
        {
            const std::uint8_t* p = &pixels[static_cast<size_t>(corner) * 4];
            EXPECT_EQ(std::vector<int>({p[0], p[1], p[2], p[3]}), std::vector<int>({0, 0, 64, 255}))
                << what << " corner " << corner;
        }
    }

    RenderSettings* m_Settings = nullptr;
    QualitySettings* m_Quality = nullptr;
    GameManager* m_PreviousQuality = nullptr;
    Tovak::Scene* m_Scene = nullptr;
    Camera* m_Camera = nullptr;
    Mesh* m_Mesh = nullptr;
    Texture2D* m_White = nullptr;
    // Empty, with the handle at -1, until AddCube runs.
    std::unique_ptr<CubeRenderer> m_Renderer;
    int m_Handle = -1;
    std::vector<int> m_Objects;
};

TEST_F(LitCubeGLES20, ForwardBaseProgramLightsTheFaceTurnedToTheLight)
{
    LogCapture log;
    Tovak::Material* material = Tovak::Material::CreateMaterialFromText(kLitShader, 0);
    ASSERT_NE(material, nullptr);
    AddCube(*material);
    ExpectLitCube(RenderImage(1), "forward base");
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
    // Any logged message fails the test, so trouble with the shader text shows up even if the
    // picture looks right.
    for (const LogCapture::Entry& entry : log.Entries())
        ADD_FAILURE() << entry.message;
}

TEST_F(LitCubeGLES20, DiffuseVertexPassLightsTheCubeInBothLoops)
{
    LogCapture log;
    Tovak::Material* material =
        Tovak::Material::CreateMaterialFromText(ReadBuiltinShader("Normal-Diffuse.shader").c_str(), 0);
    ASSERT_NE(material, nullptr);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    // With a white texture the brightness read back comes from the lighting alone.
    material->SetTexture(mainTex, m_White);
    AddCube(*material);
    // The forward loop takes the "VERTEX" pass by fallback; path 0 is the vertex-lit loop.
    ExpectLitCube(RenderImage(1), "forward fallback");
    // Culls and draws the same cube again with another path, and has to pass the same checks as
    // the image before.
    ExpectLitCube(RenderImage(0), "vertex-lit");
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), GL().GetError());
    for (const LogCapture::Entry& entry : log.Entries())
        ADD_FAILURE() << entry.message;
}
} // namespace
