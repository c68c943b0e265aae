// Lines and trails culled and drawn by a camera on the real ES 2.0 device, read back.
#include "Runtime/Camera/CameraGLES20Fixture.h"

#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include <cstdint>
#include <vector>

namespace
{
// Side of the square target in pixels. The fixture, the pixel addressing and the expected columns
// all depend on it.
constexpr int kLineSize = 64;

// Unlit vertex colour, alpha blended over what is there.
const char* const kVertexColorShader =
    "Shader \"Test/VertexColor\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass {"
    " Lighting Off Cull Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha"
    " BindChannels { Bind \"Vertex\", vertex Bind \"Color\", color }"
    " SetTexture [_Dummy] { combine primary } } } }";

// Sets up a material whose colour comes from the vertices alone, so pixels read back from Frame
// show the renderer's own geometry and colours without lighting or texture.
class LineRendererGLES20Test : public CameraGLES20Fixture<kLineSize>
{
protected:
    void SetUp() override
    {
        CameraGLES20Fixture::SetUp();
        // Takes in messages logged while the material is built, and ends with SetUp so that the
        // tests' own logging is unaffected.
        LogCapture quiet;
        m_Material = Tovak::Material::CreateMaterialFromText(kVertexColorShader, 0);
        ASSERT_NE(m_Material, nullptr);
        ASSERT_TRUE(m_Material->GetShader()->IsSupported());
    }

    // className must name the component type T: the result of QueryComponent<T> is used at once
    // without a null check. The position is set before any frame is drawn, so a trail does not
    // start elsewhere.
    template <class T>
    T* New(const char* className, const Vector3f& position)
    {
        Tovak::GameObject* gameObject = CreateGameObject("g", "Transform", className, nullptr);
        // Registers the object by instance ID in the base fixture's list instead of keeping a
        // pointer.
        m_Objects.push_back(gameObject->GetInstanceID());
        gameObject->QueryComponent<Transform>()->SetPosition(position);
        T* renderer = gameObject->QueryComponent<T>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Tovak::Material>(m_Material), 0);
        return renderer;
    }

    // Rows follow one another with four bytes per pixel. The pointer refers into the caller's
    // vector and the coordinates are not checked.
    static const std::uint8_t* Pixel(const std::vector<std::uint8_t>& pixels, int x, int y)
    {
        return &pixels[static_cast<size_t>(y * kLineSize + x) * 4];
    }

    Tovak::Material* m_Material = nullptr;
};
} // namespace

// The camera sees 2 * 4 * tan(30°) = 4.62 units across the plane z = 0: 13.9 pixels a unit.
TEST_F(LineRendererGLES20Test, AWhiteLineCoversItsCentreRowOnly)
{
    LineRenderer* line = New<LineRenderer>("LineRenderer", Vector3f(0, 0, 0));
    // The ends at -5 and 5 lie well outside the visible 2.31 units to either side, so the line
    // crosses every column.
    line->SetPosition(0, Vector3f(-5, 0, 0));
    line->SetPosition(1, Vector3f(5, 0, 0));
    // Half a unit is about 6.9 pixels, so roughly 3.5 rows are lit on each side of the centre;
    // rows 31 and 32 lie well inside.
    line->SetWidth(0.5f, 0.5f);
    const std::vector<std::uint8_t> pixels = Frame();
    const int centre = kLineSize / 2;
    for (int x = 2; x < kLineSize - 2; x += 6)
    {
        for (int row : {centre - 1, centre})
        {
            const std::uint8_t* lit = Pixel(pixels, x, row);
            EXPECT_EQ(lit[0], 255) << x << "," << row;
            EXPECT_EQ(lit[1], 255) << x << "," << row;
            EXPECT_EQ(lit[2], 255) << x << "," << row;
        }
        // 0.4 units from the centre, beyond the half width of 0.25.
        for (int row : {centre - 7, centre + 6})
            EXPECT_EQ(Pixel(pixels, x, row)[0], 0) << x << "," << row;
    }
}

TEST_F(LineRendererGLES20Test, ATrailRunsFromTheObjectBackToItsOldestPointFading)
{
    TrailRenderer* trail = New<TrailRenderer>("TrailRenderer", Vector3f(-1.5f, 0, 0));
    // Equal widths at both ends leave the colour keys as the only thing that changes along the
    // strip.
    trail->SetStartWidth(0.5f);
    trail->SetEndWidth(0.5f);
    // The alphas run 255, 192, 129, 66, 3 from the newest end to the oldest. Blended over the
    // black clear colour, they appear as falling red values.
    for (int key = 0; key < 5; ++key)
        trail->GetColor(key) = ColorRGBA32(255, 255, 255, static_cast<std::uint8_t>(255 - key * 63));
    Transform& transform = *trail->GetGameObject()->QueryComponent<Transform>();
    // The object is drawn once at each of its three places. Without a frame between the moves the
    // trail would not pick up the middle one, and three points are expected below.
    Frame();
    transform.SetPosition(Vector3f(0, 0, 0));
    Frame();
    transform.SetPosition(Vector3f(1.5f, 0, 0));
    const std::vector<std::uint8_t> pixels = Frame();
    ASSERT_EQ(trail->GetPoints().size(), 3u);

    // From x = 1.5 (the object, opaque) down to x = -1.5 (the oldest point, transparent).
    const int centre = kLineSize / 2;
    // 1.5 units are about 20.8 pixels, so 19 from the centre lies just inside each end of the
    // strip.
    const int newest = centre + 19;
    const int oldest = centre - 19;
    // Higher than any 8-bit value, so the first sample passes the comparison.
    int previous = 256;
    // Stops short of the oldest end, where the alpha nears zero and a blended value could round to
    // 0. The sampled columns run from 51 down to 21.
    for (int x = newest; x >= oldest + 4; x -= 5)
    {
        const int value = Pixel(pixels, x, centre)[0];
        EXPECT_GT(value, 0) << x;
        EXPECT_LT(value, previous) << x;
        previous = value;
    }
    // Beyond either end of the strip, and off it, the clear colour.
    EXPECT_EQ(Pixel(pixels, newest + 5, centre)[0], 0);
    // Five pixels further out is 24 from the centre, past the end at 20.8. The eight rows in the
    // next check are about 0.58 units, beyond the half width of 0.25.
    EXPECT_EQ(Pixel(pixels, oldest - 5, centre)[0], 0);
    EXPECT_EQ(Pixel(pixels, centre, centre + 8)[0], 0);
}
