// Particles drawn by a camera on the real ES 2.0 device, read back.
#include "Runtime/Camera/CameraGLES20Fixture.h"

#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Input/TimeManager.h"

#include <cstdint>
#include <vector>

namespace
{
constexpr int kParticleFrameSize = 64;

// Combining primary outputs the vertex colour alone, so the texture adds nothing to the result.
// With source alpha at 255 the blend replaces the background completely, which is why the test can
// expect exact 0 and 255 values.
const char* const kVertexColorShader =
    "Shader \"Test/VertexColor\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass {"
    " Lighting Off Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha"
    " BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color }"
    " SetTexture [_Dummy] { combine primary } } } }";

class ParticleRendererGLES20Test : public CameraGLES20Fixture<kParticleFrameSize>
{
protected:
    void SetUp() override
    {
        CameraGLES20Fixture::SetUp();
        m_Time = NewTestObject<TimeManager>();
        SetManagerInContext(kTimeManager, m_Time);
        LogCapture quiet;
        m_Material = Tovak::Material::CreateMaterialFromText(kVertexColorShader, 0);
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // m_Time is created before these asserts.
        ASSERT_NE(m_Material, nullptr);
        ASSERT_TRUE(m_Material->GetShader()->IsSupported());
    }
    void TearDown() override
    {
        CameraGLES20Fixture::TearDown();
        // Clear the context slot before destroying the manager, so that it never holds a pointer
        // to a dead object.
        SetManagerInContext(kTimeManager, nullptr);
        DestroySingleObject(m_Time);
    }

    // Returns the first of four bytes for a pixel in row-major order: (18, 32) gives (32 * 64 +
    // 18) * 4 = 8264. Coordinates are not range-checked.
    static const std::uint8_t* Pixel(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        return &pixels[static_cast<size_t>(y * kParticleFrameSize + x) * 4];
    }

    TimeManager* m_Time = nullptr;
    Tovak::Material* m_Material = nullptr;
};
} // namespace

// The camera sees 4.62 units across the plane z = 0: a particle of size 1 covers 13.9 pixels.
TEST_F(ParticleRendererGLES20Test, TwoBillboardsLightTheirCentresAndLeaveTheRestClear)
{
    Tovak::GameObject* gameObject = CreateGameObject("ps", "Transform", "ParticleSystem", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    ParticleSystem* system = gameObject->QueryComponent<ParticleSystem>();
    ParticleSystemRenderer* renderer = gameObject->QueryComponent<ParticleSystemRenderer>();
    // The creation list names only the ParticleSystem, so this stops the test before a null
    // renderer is used.
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Tovak::Material>(m_Material), 0);

    ParticleSystemParticle records[2] = {};
    records[0].position = Vector3f(-1.0f, 0.0f, 0.0f);
    records[0].color = ColorRGBA32(255, 0, 0, 255);
    records[1].position = Vector3f(1.0f, 0.5f, 0.0f);
    records[1].color = ColorRGBA32(0, 255, 0, 255);
    for (ParticleSystemParticle& r : records)
    {
        r.size = 1.0f;
        // Equal values put each particle at the very start of its life.
        r.lifetime = r.startLifetime = 5.0f;
    }
    system->SetParticles(records, 2);
    // Centre and half-extents enclose both unit quads exactly: x from -1.5 to 1.5, y from -0.5 to
    // 1.
    renderer->SetParticleWorldAABB(AABB(Vector3f(0, 0.25f, 0), Vector3f(1.5f, 0.75f, 0.5f)));

    const std::vector<std::uint8_t> pixels = Frame();
    const int centre = kParticleFrameSize / 2;
    // Rounding 13.9 up shifts a sample by about 0.1 pixel, well inside a quad's half-width of
    // nearly 7.
    const int unit = 14; // pixels per unit, rounded
    const std::uint8_t* red = Pixel(pixels, centre - unit, centre);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[1], 0);
    // World (1, 0.5) maps to pixel (46, 39), so larger y means a later row.
    const std::uint8_t* green = Pixel(pixels, centre + unit, centre + unit / 2);
    EXPECT_EQ(green[0], 0);
    EXPECT_EQ(green[1], 255);
    // Between and beyond the two quads, and the corners, stay clear.
    for (const auto& [x, y] : {std::pair{centre, centre}, {centre - unit, centre + 10}, {centre + unit + 10, centre},
                               {0, 0}, {kParticleFrameSize - 1, 0}, {0, kParticleFrameSize - 1},
                               {kParticleFrameSize - 1, kParticleFrameSize - 1}})
    {
        const std::uint8_t* clear = Pixel(pixels, x, y);
        // The bytes promote to int, so the sum cannot wrap and is zero only when all three
        // channels are. Alpha is not checked.
        EXPECT_EQ(clear[0] + clear[1] + clear[2], 0) << x << "," << y;
    }
}
