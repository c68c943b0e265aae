// Vertex-lit, textured scenes rendered by the ES 1.x device and by the ES 2.0 device, each on its
// own context: the fixed-function pipeline of one and the generated programs of the other must
// give the same picture, drawn in immediate mode and from a mesh's vertex buffer.
#include "Runtime/GfxDevice/GLES20ShaderFixture.h"
#include "Runtime/GfxDevice/GLESDeviceFixture.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Shaders/Material.h"
#include "tests/TestSupport/TestPaths.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int kSize = 64;
constexpr float kPi = 3.14159265358979f;
const std::uint8_t kClear[4] = {51, 102, 204, 255};

struct SphereVertex
{
    Vector3f position; // the normal too: a unit sphere
    float u, v;
};

// 16 x 12 segments; triangles wound clockwise seen from outside, the engine's front faces.
std::vector<SphereVertex> SphereTriangles()
{
    const int segments = 16;
    const int rings = 12;
    const auto at = [&](int i, int j) {
        const float theta = kPi * static_cast<float>(j) / rings;
        const float phi = 2.0f * kPi * static_cast<float>(i) / segments;
        return SphereVertex{Vector3f(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)),
                            static_cast<float>(i) / segments, static_cast<float>(j) / rings};
    };
    std::vector<SphereVertex> triangles;
    const auto add = [&](SphereVertex a, SphereVertex b, SphereVertex c) {
        const Vector3f ab = b.position - a.position;
        const Vector3f ac = c.position - a.position;
        const Vector3f n(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
        const Vector3f centre = a.position + b.position + c.position;
        if (n.x * centre.x + n.y * centre.y + n.z * centre.z > 0.0f)
            std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    };
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i)
        {
            if (j > 0)
                add(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            if (j < rings - 1)
                add(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    return triangles;
}

std::string DiffuseShaderText()
{
    std::ifstream file(std::string(TOVAK_TEST_BUILTIN_SHADERS_DIR) + "/Normal-Diffuse.shader");
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

FastPropertyName PixelName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// A cube of edge 1.2 with 24 vertices: each face its own normal and the whole texture.
Mesh* CubeMesh()
{
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<std::uint16_t> indices;
    const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    for (int face = 0; face < 6; ++face)
    {
        const float sign = face % 2 == 0 ? 1.0f : -1.0f;
        const Vector3f n = axes[face / 2] * sign;
        const Vector3f u = axes[(face / 2 + 1) % 3], v = axes[(face / 2 + 2) % 3] * sign;
        const std::uint16_t first = static_cast<std::uint16_t>(positions.size());
        for (const auto& c : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}})
        {
            positions.push_back((n + u * float(c.first) + v * float(c.second)) * 0.6f);
            normals.push_back(n);
            uvs.emplace_back(c.first > 0 ? 1.0f : 0.0f, c.second > 0 ? 1.0f : 0.0f);
        }
        // Clockwise seen from outside, the engine's front faces.
        for (int i : {0, 2, 1, 0, 3, 2})
            indices.push_back(static_cast<std::uint16_t>(first + i));
    }
    Mesh* mesh = NewTestObject<Mesh>();
    mesh->ResetDefaults();
    mesh->SetVertices(positions.data(), 24);
    mesh->SetNormals(normals.data(), 24);
    mesh->SetUV(0, uvs.data(), 24);
    EXPECT_TRUE(mesh->SetTrianglesU16(indices.data(), 36, 0, false));
    mesh->AfterLoad(0);
    return mesh;
}

void DrawSphere(GfxDevice& device, const ChannelAssigns&, const Matrix4x4f& world)
{
    device.SetWorldMatrix(world);
    device.ImmediateBegin(0);
    for (const SphereVertex& v : SphereTriangles())
    {
        device.ImmediateNormal(v.position.x, v.position.y, v.position.z);
        device.ImmediateTexCoordAll(v.u, v.v, 0.0f);
        device.ImmediateVertex(v.position.x, v.position.y, v.position.z);
    }
    device.ImmediateEnd();
}

void DrawCube(GfxDevice&, const ChannelAssigns& channels, const Matrix4x4f& world)
{
    Mesh* cube = CubeMesh();
    Matrix4x4f tilted;
    tilted.SetTR(Vector3f(0.0f, 0.0f, 0.0f), AxisAngleToQuaternion(Vector3f(1.0f, 0.0f, 0.0f), 25.0f * kPi / 180.0f));
    DrawMeshNow(channels, *cube, tilted * world, -1);
}

using DrawGeometry = void (*)(GfxDevice&, const ChannelAssigns&, const Matrix4x4f&);

// The scene on the installed device: the geometry turned 30 degrees about Y, 3 units in front
// of a 60-degree perspective camera, a white directional light from the left, ambient 0.2.
std::vector<std::uint8_t> RenderScene(GfxDevice& device, DrawGeometry draw)
{
    const std::string text = DiffuseShaderText();
    EXPECT_FALSE(text.empty());
    Tovak::Material* material = nullptr;
    {
        LogCapture quiet;
        material = Tovak::Material::CreateMaterialFromText(text.c_str(), 0);
    }
    EXPECT_NE(material, nullptr);
    if (!material)
        return {};
    EXPECT_TRUE(material->GetShader()->IsSupported());

    std::uint8_t texels[4 * 4 * 4];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            std::uint8_t* t = &texels[(y * 4 + x) * 4];
            const bool red = (x + y) % 2 == 0;
            t[0] = 255;
            t[1] = red ? 64 : 255;
            t[2] = red ? 64 : 255;
            t[3] = 255;
        }
    Texture2D* texture = NewTestObject<Texture2D>();
    EXPECT_TRUE(texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1));
    std::copy(texels, texels + sizeof(texels), texture->GetRawImageData());
    texture->SetFilterMode(0);
    texture->AfterLoad(0);
    material->SetTexture(PixelName("_MainTex"), texture);
    material->SetColor(PixelName("_Color"), ColorRGBAf(1.0f, 0.8f, 0.6f, 1.0f));

    device.SetViewport(0, 0, kSize, kSize);
    const float clear[4] = {kClear[0] / 255.0f, kClear[1] / 255.0f, kClear[2] / 255.0f, 1.0f};
    device.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    device.SetProjectionMatrix(projection);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -3.0f));
    device.SetViewMatrix(view);
    GfxVertexLight light;
    light.position = Vector4f(1.0f, 0.0f, 0.0f, 0.0f); // the light's forward direction
    light.spotDirection = light.position;
    light.color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    light.spotAngle = -1.0f;
    light.type = 1;
    device.SetLight(0, light);
    device.DisableLights(1);
    const float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    device.SetAmbient(ambient);
    Matrix4x4f world;
    world.SetTR(Vector3f(0.0f, 0.0f, 0.0f), AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 30.0f * kPi / 180.0f));
    device.SetWorldMatrix(world);
    // No inverse scale is set: a fresh device must already treat the draw as unscaled, or the
    // ES 2.0 programs rescale the normals to zero and the cube comes out black.
    const ChannelAssigns* channels = material->SetPass(0, 0);
    EXPECT_NE(channels, nullptr);
    if (channels)
        draw(device, *channels, world);
    std::vector<std::uint8_t> pixels(kSize * kSize * 4);
    EXPECT_TRUE(device.ReadPixels(0, 0, kSize, kSize, pixels.data()));
    EXPECT_EQ(GL().GetError(), static_cast<GLenum>(GL_NO_ERROR));
    return pixels;
}

struct TwoImages;

class FixedFunctionPixels : public ::testing::Test
{
protected:
    TwoImages DrawOnBoth(DrawGeometry draw, const char* what);

    struct ES1 : GLESDeviceFixture
    {
        void TestBody() override {}
        using GLESDeviceFixture::MakeDevice;
        using GLESDeviceFixture::TearDown;
        using GLESDeviceFixture::Device;
    };
    struct ES2 : GLES20DeviceFixture
    {
        void TestBody() override {}
        using GLES20DeviceFixture::MakeDevice;
        using GLES20DeviceFixture::TearDown;
        using GLES20DeviceFixture::Device;
    };

    template <class Fixture>
    std::vector<std::uint8_t> Render(DrawGeometry draw)
    {
        Fixture fixture;
        BeginShaderTestEnvironment();
        fixture.MakeDevice("", kSize, kSize);
        ScriptMapper* mapper = StartShaderTestEnvironment();
        std::vector<std::uint8_t> pixels = RenderScene(fixture.Device(), draw);
        EndShaderTestEnvironment({Mesh::GetClassIDStatic(), Tovak::Material::GetClassIDStatic(),
                                  Shader::GetClassIDStatic(), Texture::GetClassIDStatic()},
                                 mapper);
        fixture.TearDown();
        return pixels;
    }
};

bool IsClear(const std::uint8_t* p)
{
    return p[0] == kClear[0] && p[1] == kClear[1] && p[2] == kClear[2];
}

// Two renders of one scene. Inside: drawn in either image; a pixel is compared only when its 3 x 3
// neighbourhood is inside, so the outline's rasterisation stays out of the comparison.
struct TwoImages
{
    std::vector<std::uint8_t> es1;
    std::vector<std::uint8_t> es2;
    int largest = 0;
    int compared = 0;
    int minX = kSize, maxX = -1;

    bool Inside(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return false;
        const size_t at = static_cast<size_t>(y * kSize + x) * 4;
        return !IsClear(&es1[at]) || !IsClear(&es2[at]);
    }
    bool Around(int x, int y, bool value) const
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Inside(x + dx, y + dy) != value)
                    return false;
        return true;
    }
    // The largest channel difference over the compared pixels; what is well outside is the
    // clear colour in both.
    void Compare()
    {
        ASSERT_EQ(es1.size(), static_cast<size_t>(kSize * kSize * 4));
        ASSERT_EQ(es2.size(), es1.size());
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const size_t at = static_cast<size_t>(y * kSize + x) * 4;
                if (Around(x, y, true))
                {
                    ++compared;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    for (int c = 0; c < 3; ++c)
                        largest = std::max(largest, std::abs(es1[at + c] - es2[at + c]));
                }
                else if (Around(x, y, false))
                {
                    EXPECT_TRUE(IsClear(&es1[at]) && IsClear(&es2[at])) << x << "," << y;
                }
            }
    }
};

// The geometry drawn on both devices agrees within 4 per channel away from its outline.
TwoImages FixedFunctionPixels::DrawOnBoth(DrawGeometry draw, const char* what)
{
    TwoImages images{Render<ES1>(draw), Render<ES2>(draw)};
    images.Compare();
    RecordProperty("LargestChannelDifference", images.largest);
    std::printf("largest channel difference inside the %s: %d over %d pixels\n", what, images.largest,
                images.compared);
    EXPECT_GT(images.compared, 400);
    EXPECT_LE(images.largest, 4);
    return images;
}

TEST_F(FixedFunctionPixels, BothDevicesDrawTheSameLitTexturedSphere)
{
    const TwoImages images = DrawOnBoth(&DrawSphere, "sphere");
    const std::vector<std::uint8_t>& es1 = images.es1;

    // Not a trivial picture: the checker shows on the lit (left) side, and that side is redder.
    const int centre = (images.minX + images.maxX) / 2;
    int greenMin = 255, greenMax = 0;
    long redLit = 0, redFar = 0, lit = 0, far = 0;
    for (int y = kSize / 2 - 6; y <= kSize / 2 + 6; ++y)
        for (int x = 0; x < kSize; ++x)
        {
            if (!images.Around(x, y, true))
                continue;
            const std::uint8_t* p = &es1[static_cast<size_t>(y * kSize + x) * 4];
            if (x < centre - 8)
            {
                greenMin = std::min<int>(greenMin, p[1]);
                greenMax = std::max<int>(greenMax, p[1]);
                redLit += p[0];
                ++lit;
            }
            else if (x > centre + 8)
            {
                redFar += p[0];
                ++far;
            }
        }
    ASSERT_GT(lit, 0);
    ASSERT_GT(far, 0);
    EXPECT_GE(greenMax - greenMin, 60);
    EXPECT_GE(redLit / lit - redFar / far, 60);
}

// The cube comes from a mesh's vertex buffer: the ES 1.x buffer's client arrays feed the same
// lighting and texturing as the ES 2.0 one's attributes.
TEST_F(FixedFunctionPixels, BothDevicesDrawTheSameLitTexturedCubeMesh)
{
    const TwoImages images = DrawOnBoth(&DrawCube, "cube");
    const std::vector<std::uint8_t>& es1 = images.es1;

    // Not a trivial picture: faces of different brightness, and the checker on them.
    int redMin = 255, redMax = 0, greenMin = 255, greenMax = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (images.Around(x, y, true))
            {
                const std::uint8_t* p = &es1[static_cast<size_t>(y * kSize + x) * 4];
                redMin = std::min<int>(redMin, p[0]);
                redMax = std::max<int>(redMax, p[0]);
                greenMin = std::min<int>(greenMin, p[1]);
                greenMax = std::max<int>(greenMax, p[1]);
            }
    EXPECT_GE(redMax - redMin, 60);
    EXPECT_GE(greenMax - greenMin, 60);
}
} // namespace
