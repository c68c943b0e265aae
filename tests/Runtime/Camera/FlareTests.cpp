#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Camera/ShaderSceneSupport.h"
#include "Runtime/Camera/SpriteTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/Material.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Answers every ray with the set result and keeps the rays it was asked.
class OccludingPhysics : public GameManager
{
    DECLARE_OBJECT_CLASS(OccludingPhysics, GameManager, 231)
public:
    OccludingPhysics(MemoryLabel label, ObjectCreationMode mode) : GameManager(label, mode) {}
    // Adds one entry to each list per call, so rays.size() counts the casts made since the list
    // was last cleared.
    bool RaycastAny(const Ray& ray, float distance, uint32_t layerMask) override
    {
        rays.push_back(ray);
        distances.push_back(distance);
        masks.push_back(layerMask);
        return hit;
    }
    // Nothing blocks the view until a test sets this.
    bool hit = false;
    std::vector<Ray> rays;
    std::vector<float> distances;
    std::vector<uint32_t> masks;
};

void ExpectVector(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Sets up render settings, a recording vertex buffer and a current camera at the origin. Physics
// and time managers are left out, and a test that needs one installs it.
class FlareTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The device hands out this buffer, so tests can read back the vertices that a flare
        // wrote.
        m_Device.dynamicVBOAnswer = &m_VBO;
        m_Settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, m_Settings);
        m_Camera = NewCamera("Cam");
        m_Camera->SetNear(0.5f);
        m_Camera->SetFar(100.0f);
        // RenderFlares takes no camera argument, so the camera to draw for has to be made current.
        GetRenderManager().SetCurrentCamera(m_Camera);
        // While not playing, the fade step is a fixed 3 instead of depending on the frame time, so
        // no time manager is needed.
        SetIsWorldPlaying(false);
    }
    void TearDown() override
    {
        FlareManager& manager = GetFlareManager();
        // Runs while the camera still exists, as the base teardown comes later.
        manager.RemoveCamera(*m_Camera);
        // Removing a flare only marks its slot as unused and leaves the list's length alone, so
        // the index can run over all slots while they are being freed.
        for (size_t i = 0; i < manager.GetFlares().size(); ++i)
            manager.RemoveFlare(static_cast<int>(i));
        manager.SetMaterial(nullptr);
        // A test may have registered a physics manager from its own stack, so the context must not
        // keep the pointer.
        SetManagerInContext(kPhysicsManager, nullptr);
        // The time manager leaves the context before it is destroyed, so the context never points
        // at a dead object.
        SetManagerInContext(kTimeManager, nullptr);
        if (m_Time != nullptr)
            DestroySingleObject(m_Time);
        SetIsWorldPlaying(true);
        SceneFixture::TearDown();
        // The settings stay registered until the base teardown has run, and are destroyed only
        // once the context has dropped them.
        SetManagerInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
    }

    // Fog is off because it would scale size and brightness in tests that are not about it. The
    // default elements are replaced by freshly constructed ones, and the tests set the fields they
    // depend on.
    Flare* NewFlare(int elements = 1)
    {
        Flare* flare = NewTestObject<Flare>();
        m_Objects.push_back(flare->GetInstanceID());
        flare->ResetDefaults();
        flare->SetUseFog(false);
        flare->GetElements().assign(static_cast<size_t>(elements), FlareElement());
        return flare;
    }
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = NewTestObject<Texture2D>();
        texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1);
        m_Objects.push_back(texture->GetInstanceID());
        return texture;
    }
    // A used slot of a flare at a world position, of layer 0 with nothing ignored.
    int AddSource(const Vector3f& position, Flare* flare = nullptr, bool directional = false)
    {
        FlareManager& manager = GetFlareManager();
        const int slot = manager.AddFlare();
        // Instance ID 0 means no flare asset. That is enough for the visibility tests, which look
        // only at fades and rays.
        manager.UpdateFlare(slot, flare != nullptr ? flare->GetInstanceID() : 0, position, directional, 1.0f,
                            ColorRGBAf(1, 1, 1, 1), 1u, 0u);
        return slot;
    }
    // GetFades returns null for a camera that is not registered, so AddCamera, or an enabled
    // FlareLayer on the camera, has to come first.
    float Fade(int slot) const { return (*GetFlareManager().GetFades(*m_Camera))[static_cast<size_t>(slot)]; }

    RecordingDynamicVBO m_VBO;
    RenderSettings* m_Settings = nullptr;
    Camera* m_Camera = nullptr;
    // Stays null unless a test creates it, and TearDown checks for that.
    TimeManager* m_Time = nullptr;
    ChannelAssigns m_Channels;
};

TEST_F(FlareTest, CellsOfEveryLayout)
{
    // The two insets differ, so mixing up the axes would fail the comparison.
    const float hx = 0.01f, hy = 0.02f;
    struct Case
    {
        int layout;
        unsigned index;
        FlareCell cell;
    };
    // Cells are listed as uL, uR, vB, vT, with v growing upwards. Layout 0 image 1 is u 0.01 to
    // 0.49 and v 0.27 to 0.48. An index past the last image of a layout is not clamped but carries
    // on downwards: layout 2 image 1 has v -0.98 to -0.02, a full image height below image 0.
    const Case cases[] = {
        {0, 0, {hx, 1 - hx, 0.5f + hy, 1 - hy}},
        {0, 1, {hx, 0.5f - hx, 0.25f + hy, 0.5f - hy}},
        {0, 2, {0.5f + hx, 1 - hx, 0.25f + hy, 0.5f - hy}},
        {0, 3, {hx, 0.5f - hx, hy, 0.25f - hy}},
        {0, 4, {0.5f + hx, 1 - hx, hy, 0.25f - hy}},
        // Layout 1: no inset on the left and top edges of the three large images.
        {1, 0, {0, 1 - hx, 0.5f + hy, 1}},
        {1, 1, {0, 0.5f - hx, 0.25f + hy, 0.5f}},
        {1, 2, {0, 0.5f - hx, hy, 0.25f}},
        {1, 3, {0.5f + hx, 0.75f - hx, 0.375f + hy, 0.5f - hy}},
        {1, 4, {0.75f + hx, 1 - hx, 0.375f + hy, 0.5f - hy}},
        {2, 0, {hx, 1 - hx, hy, 1 - hy}},
        {2, 1, {hx, 1 - hx, -1 + hy, -hy}},
        {3, 0, {hx, 0.5f - hx, 0.5f + hy, 1 - hy}},
        {3, 1, {0.5f + hx, 1 - hx, 0.5f + hy, 1 - hy}},
        {3, 3, {0.5f + hx, 1 - hx, hy, 0.5f - hy}},
        {3, 4, {hx, 0.5f - hx, -0.5f + hy, -hy}},
    };
    for (const Case& c : cases)
    {
        const FlareCell cell = GetFlareCell(c.layout, c.index, hx, hy);
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " image " << c.index);
        EXPECT_NEAR(cell.uL, c.cell.uL, 1e-6f);
        EXPECT_NEAR(cell.uR, c.cell.uR, 1e-6f);
        EXPECT_NEAR(cell.vB, c.cell.vB, 1e-6f);
        EXPECT_NEAR(cell.vT, c.cell.vT, 1e-6f);
    }
}

TEST_F(FlareTest, DefaultsAndSerializedForm)
{
    Flare* flare = NewFlare();
    // NewFlare changed the fog flag and the elements, so the defaults are restored before they are
    // checked.
    flare->ResetDefaults();
    ASSERT_EQ(flare->GetElements().size(), 1u);
    const FlareElement& element = flare->GetElements()[0];
    EXPECT_EQ(element.m_Size, 0.5f);
    EXPECT_EQ(element.m_Color, ColorRGBAf(1, 1, 1, 0));
    EXPECT_TRUE(element.m_UseLightColor && element.m_Zoom && element.m_Fade && !element.m_Rotate);
    EXPECT_TRUE(flare->GetUseFog());
    flare->AfterLoad(0);
    // After loading, -1 marks the half texel as not yet computed. The first draw replaces it, with
    // 0 if there is no texture.
    EXPECT_EQ(flare->GetHalfTexel().x, -1.0f);

    TypeTree tree;
    GenerateTypeTree(*flare, tree);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    // Stepping back four entries from the end is valid only if there are that many, so this has to
    // stop the test.
    ASSERT_GE(names.size(), 4u);
    // Only the tail is compared, because fields of the base classes come first. Names, types and
    // order are all part of the serialized form, so a reordered field fails here.
    EXPECT_EQ(std::vector<std::string>(names.end() - 4, names.end()),
              (std::vector<std::string>{"m_FlareTexture:PPtr<Texture>", "m_TextureLayout:int", "m_Elements:vector",
                                        "m_UseFog:bool"}));

    LensFlare* lens = NewTestObject<LensFlare>();
    m_Objects.push_back(lens->GetInstanceID());
    lens->ResetDefaults();
    // A handle of -1 means that no slot is held.
    EXPECT_EQ(lens->GetFlareHandle(), -1);
    // The mask 6 has bits 1 and 2 set, so layers 1 and 2 are ignored.
    EXPECT_EQ(lens->GetIgnoreLayers(), 6u);
    EXPECT_EQ(lens->GetColor(), ColorRGBAf(1, 1, 1, 0));
    TypeTree lensTree;
    GenerateTypeTree(*lens, lensTree);
    std::vector<std::string> lensNames;
    for (const TypeTree& child : lensTree.m_Children)
        lensNames.push_back(child.m_Name + ":" + child.m_Type);
    ASSERT_GE(lensNames.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lensNames.end() - 5, lensNames.end()),
              (std::vector<std::string>{"m_Flare:PPtr<Flare>", "m_Color:ColorRGBA", "m_Brightness:float",
                                        "m_IgnoreLayers:BitField", "m_Directional:bool"}));
}

TEST_F(FlareTest, RenderPlacesElementsOnTheLineThroughTheCentre)
{
    Flare* flare = NewFlare(3);
    std::vector<FlareElement>& elements = flare->GetElements();
    const float positions[3] = {0.0f, 1.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
    {
        elements[i].m_Position = positions[i];
        elements[i].m_Size = 10.0f;
        elements[i].m_Zoom = false;
    }
    // The source is given in view space, where the camera looks along negative z. An element's
    // centre is (1 - m_Position) times the source's x and y at unchanged z, so position 2 turns
    // (2, 1) into (-2, -1).
    const Vector3f c(2.0f, 1.0f, -10.0f);
    flare->Render(c, 0.5f, ColorRGBAf(1, 1, 1, 1), m_Channels);

    const RecordingDynamicVBO::Call* get = m_VBO.Last(RecordingDynamicVBO::kGet);
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->channelMask, 13u);
    // Four vertices for each of the three elements. They are drawn as quads without indices, and
    // each quad counts as two triangles below.
    EXPECT_EQ(get->vertices, 12u);
    EXPECT_EQ(get->indices, 0u);
    EXPECT_EQ(get->renderMode, DynamicVBO::kDrawQuads);
    EXPECT_EQ(m_VBO.Last(RecordingDynamicVBO::kDraw)->triangles, 6);
    // No texture: no inset.
    EXPECT_EQ(flare->GetHalfTexel().x, 0.0f);

    const std::vector<SpriteVertex> vertices = m_VBO.LastVertices<SpriteVertex>();
    ASSERT_EQ(vertices.size(), 12u);
    // h = 0.01 x 10 x c.z = -1; centres at the source, the screen centre and the mirrored source.
    const Vector3f centres[3] = {Vector3f(2, 1, -10), Vector3f(0, 0, -10), Vector3f(-2, -1, -10)};
    for (int i = 0; i < 3; ++i)
    {
        const Vector3f& k = centres[i];
        // h is negative because c.z is, so a corner at centre - h lies to the right of or above
        // the centre. The first vertex is therefore the top right one, matching its (uR, vT).
        ExpectVector(vertices[4 * i + 0].position, Vector3f(k.x + 1, k.y + 1, k.z));
        ExpectVector(vertices[4 * i + 1].position, Vector3f(k.x - 1, k.y + 1, k.z));
        ExpectVector(vertices[4 * i + 2].position, Vector3f(k.x - 1, k.y - 1, k.z));
        ExpectVector(vertices[4 * i + 3].position, Vector3f(k.x + 1, k.y - 1, k.z));
    }
    // Layout 0, image 0: u 0..1, v 0.5..1, in the order (uR, vT), (uL, vT), (uL, vB), (uR, vB).
    EXPECT_EQ(vertices[0].uv.x, 1.0f);
    EXPECT_EQ(vertices[0].uv.y, 1.0f);
    EXPECT_EQ(vertices[1].uv.x, 0.0f);
    EXPECT_EQ(vertices[2].uv.y, 0.5f);
    EXPECT_EQ(vertices[3].uv.x, 1.0f);
}

TEST_F(FlareTest, RotationZoomColoursAndFog)
{
    Flare* flare = NewFlare(4);
    std::vector<FlareElement>& elements = flare->GetElements();
    // Three different channel values, as in the light colour below, make a swapped channel show
    // up.
    const ColorRGBAf m(0.8f, 0.6f, 0.4f, 1.0f);
    for (FlareElement& element : elements)
    {
        element.m_Size = 10.0f;
        element.m_Color = m;
        element.m_Zoom = false;
    }
    elements[0].m_Rotate = true;
    elements[0].m_UseLightColor = false;
    elements[1].m_Zoom = true;
    elements[1].m_Fade = false;
    // elements[2]: light colour with fade; elements[3] the same, for the fog case.
    const ColorRGBAf light(1.0f, 0.5f, 0.25f, 1.0f);
    const float b = 0.5f;
    // On the view axis the rotated sprite turns by the fallback screen direction (1, 0).
    flare->Render(Vector3f(0, 0, -10), b, light, m_Channels);
    std::vector<SpriteVertex> v = m_VBO.LastVertices<SpriteVertex>();
    ASSERT_EQ(v.size(), 16u);
    // The unrotated half size is 0.01 x 10 x 10 = 1, and the turned corners lie on the axes at 1.4
    // from the centre. That is a rounded diagonal: the square root of 2 would miss by more than
    // the 1e-4 tolerance.
    ExpectVector(v[0].position, Vector3f(1.4f, 0, -10));
    ExpectVector(v[1].position, Vector3f(0, 1.4f, -10));
    ExpectVector(v[2].position, Vector3f(-1.4f, 0, -10));
    ExpectVector(v[3].position, Vector3f(0, -1.4f, -10));
    // Zoom: h = b x 0.01 x size x c.z = -0.5.
    ExpectVector(v[4].position, Vector3f(0.5f, 0.5f, -10));

    // Element 0 ignores the light colour, so only the brightness scales its own colour.
    EXPECT_EQ(v[0].color, ColorRGBA32(m * b));
    // Element 1 takes the light colour but does not fade: 0.6 x 0.5 = 0.3 for green and 0.4 x 0.25
    // = 0.1 for blue, with b left out. Element 2 has the same product times b.
    EXPECT_EQ(v[4].color, ColorRGBA32(ColorRGBAf(0.8f, 0.3f, 0.1f, 1.0f)));
    EXPECT_EQ(v[8].color, ColorRGBA32(ColorRGBAf(0.8f, 0.3f, 0.1f, 1.0f) * b));

    // Fog of strength 0.5 at the source's depth halves the brightness.
    m_Settings->SetUseFog(true);
    // Squared exponential fog leaves exp(-(density x depth)^2). At depth 10 this density makes the
    // exponent -ln 2, which gives 0.5.
    m_Settings->SetFogDensity(std::sqrt(std::log(2.0f)) / 10.0f);
    flare->SetUseFog(true);
    flare->Render(Vector3f(0, 0, -10), b, light, m_Channels);
    v = m_VBO.LastVertices<SpriteVertex>();
    // Fog acts on the brightness before the zoom uses it, so the half size drops as well: 0.5 x
    // 0.5 x 0.01 x 10 x 10 = 0.25.
    ExpectVector(v[4].position, Vector3f(0.25f, 0.25f, -10));
    EXPECT_EQ(v[0].color, ColorRGBA32(m * (b * 0.5f)));
}

TEST_F(FlareTest, RefusedChunkDrawsNothing)
{
    Flare* flare = NewFlare(2);
    m_VBO.refuse = true;
    flare->Render(Vector3f(0, 0, -10), 1.0f, ColorRGBAf(1, 1, 1, 1), m_Channels);
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kGet), 1);
    // A refused request hands over no chunk, so there is nothing to release and nothing to draw.
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kRelease), 0);
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 0);
}

TEST_F(FlareTest, VisibilityFadesWithTheFrameTime)
{
    m_Time = NewTestObject<TimeManager>();
    SetManagerInContext(kTimeManager, m_Time);
    // A capture framerate of 10 pins the frame time to 0.1 seconds whatever the real clock does,
    // so the fades below can be predicted.
    m_Time->SetCaptureFramerate(10);
    m_Time->Update();
    m_Time->Update();
    ASSERT_NEAR(m_Time->GetDeltaTime(), 0.1f, 1e-6f);
    // Without this the step would be the fixed 3, and the frame time would have no effect.
    SetIsWorldPlaying(true);

    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*m_Camera);
    const int slot = AddSource(Vector3f(0, 0, 10));
    // Each update adds 3 x 0.1 = 0.3, and the fourth is held at 1 instead of reaching 1.2.
    const float fadeIn[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float expected : fadeIn)
    {
        manager.UpdateVisibility(*m_Camera);
        EXPECT_NEAR(Fade(slot), expected, 1e-5f);
    }
    // Off screen: out by half the step.
    manager.UpdateFlare(slot, 0, Vector3f(100, 0, 10), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1u, 0u);
    // Half the step is 0.15, so the fade goes from 1 to 0.85 and then 0.7.
    const float fadeOut[] = {0.85f, 0.7f};
    for (float expected : fadeOut)
    {
        manager.UpdateVisibility(*m_Camera);
        EXPECT_NEAR(Fade(slot), expected, 1e-5f);
    }

    // Not playing: the step is 3, so one frame fades fully in and two fully out.
    SetIsWorldPlaying(false);
    manager.UpdateFlare(slot, 0, Vector3f(0, 0, 10), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 1u, 0u);
    // The fade starts at 0.7 here, and adding 3 is held at 1, which allows an exact comparison.
    manager.UpdateVisibility(*m_Camera);
    EXPECT_EQ(Fade(slot), 1.0f);
}

TEST_F(FlareTest, TargetsOffScreenBeyondFarOccludedAndWithoutPhysics)
{
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*m_Camera);
    struct Case
    {
        const char* name;
        Vector3f position;
        bool directional;
        float fade;
    };
    // The camera's far plane is at 100, so a source at depth 150 is hidden although it is in the
    // middle of the screen. For directional sources the vector is a direction, not a position.
    const Case cases[] = {
        {"in front", Vector3f(0, 0, 10), false, 1.0f},
        {"off to the side", Vector3f(100, 0, 10), false, 0.0f},
        {"beyond the far plane", Vector3f(0, 0, 150), false, 0.0f},
        {"directional forward", Vector3f(0, 0, 1), true, 1.0f},
        // The on-screen test projects camera position + direction without a depth check.
        {"directional backward", Vector3f(0, 0, -1), true, 1.0f},
    };
    // No physics manager: never occluded.
    for (const Case& c : cases)
    {
        const int slot = AddSource(c.position, nullptr, c.directional);
        manager.UpdateVisibility(*m_Camera);
        EXPECT_EQ(Fade(slot), c.fade) << c.name;
        // Frees the slot so the next case gets it again with its fade back at 0, and no result
        // carries over.
        manager.RemoveFlare(slot);
    }

    OccludingPhysics physics(kMemBaseObject, kCreateObjectDefault);
    SetManagerInContext(kPhysicsManager, &physics);
    const int point = AddSource(Vector3f(0, 0, 10));
    manager.UpdateVisibility(*m_Camera);
    EXPECT_EQ(Fade(point), 1.0f);
    ASSERT_EQ(physics.rays.size(), 1u);
    ExpectVector(physics.rays[0].m_Direction, Vector3f(0, 0, 1));
    // The ray runs from the camera to the source and ends there, so geometry behind the source
    // cannot hide it.
    EXPECT_NEAR(physics.distances[0], 10.0f, 1e-5f);
    // The cast uses the inverse of the ignore mask: nothing ignored (0) means that all 32 layers
    // can block.
    EXPECT_EQ(physics.masks[0], 0xFFFFFFFFu);
    physics.hit = true;
    // One update is enough to hide it: 1 minus half the step of 3 is -0.5, held at 0.
    manager.UpdateVisibility(*m_Camera);
    EXPECT_EQ(Fade(point), 0.0f);
    manager.RemoveFlare(point);

    // A directional ray runs along the negated direction for 10000.
    physics.rays.clear();
    physics.distances.clear();
    const int directional = AddSource(Vector3f(0, 0, -1), nullptr, true);
    manager.UpdateVisibility(*m_Camera);
    ASSERT_EQ(physics.rays.size(), 1u);
    ExpectVector(physics.rays[0].m_Direction, Vector3f(0, 0, 1));
    EXPECT_EQ(physics.distances[0], 10000.0f);
    manager.RemoveFlare(directional);
}

TEST_F(FlareTest, IgnoredOwnLayerKeepsItsFadeAndSlotsAreReused)
{
    FlareManager& manager = GetFlareManager();
    manager.AddCamera(*m_Camera);
    const int ignored = manager.AddFlare();
    // The source's own layer bit, 2, is also in its ignore mask, so the update passes it over and
    // its fade stays at the initial 0. The second source stands at the same place and fades in, so
    // position is not the cause.
    manager.UpdateFlare(ignored, 0, Vector3f(0, 0, 10), false, 1.0f, ColorRGBAf(1, 1, 1, 1), 2u, 2u);
    const int shown = AddSource(Vector3f(0, 0, 10));
    manager.UpdateVisibility(*m_Camera);
    EXPECT_EQ(Fade(ignored), 0.0f);
    EXPECT_EQ(Fade(shown), 1.0f);

    // A second camera's list, then a removed slot given to a new flare: every list restarts at 0.
    Camera* other = NewCamera("Other");
    manager.AddCamera(*other);
    // Updates the second camera's list as well, so that the reset is checked on a list that has
    // already been through an update.
    manager.UpdateVisibility(*other);
    manager.RemoveFlare(shown);
    const size_t slots = manager.GetFlares().size();
    // The freed slot is handed out again before the list grows, so a holder must not use its index
    // after RemoveFlare.
    EXPECT_EQ(manager.AddFlare(), shown);
    EXPECT_EQ(manager.GetFlares().size(), slots);
    EXPECT_EQ(Fade(shown), 0.0f);
    EXPECT_EQ((*manager.GetFades(*other))[static_cast<size_t>(shown)], 0.0f);
    manager.RemoveCamera(*other);
    // Removing a camera drops its whole list, so callers have to expect null.
    EXPECT_EQ(manager.GetFades(*other), nullptr);
}

TEST_F(FlareTest, BadSlotIndicesAreIgnored)
{
    FlareManager& manager = GetFlareManager();
    const size_t slots = manager.GetFlares().size();
    // Both ends of the range are tried: -1, the size itself as the first index past the end, and a
    // larger one. None of these calls may change the list.
    manager.RemoveFlare(-1);
    manager.UpdateFlare(-1, 0, Vector3f(), false, 1.0f, ColorRGBAf(), 1u, 0u);
    manager.RemoveFlare(static_cast<int>(slots));
    manager.UpdateFlare(static_cast<int>(slots) + 5, 0, Vector3f(), false, 1.0f, ColorRGBAf(), 1u, 0u);
    EXPECT_EQ(manager.GetFlares().size(), slots);

    // A light that never had a flare leaves the lists holding -1.
    Tovak::GameObject* gameObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Light* light = gameObject->QueryComponent<Light>();
    EXPECT_EQ(light->GetFlareHandle(), -1);
    // Switching a light off and on without a flare must neither free a slot for handle -1 nor take
    // a new one.
    light->SetEnabled(false);
    light->SetEnabled(true);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_EQ(manager.GetFlares().size(), slots);
}

TEST_F(FlareTest, LensFlareAndLightHoldSlotsWhileEnabled)
{
    Flare* flare = NewFlare();
    Tovak::GameObject* gameObject = CreateGameObject("Source", "Transform", "LensFlare", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    // Layer 4 becomes the mask 1 << 4 = 16, which is checked below.
    gameObject->SetLayer(4);
    LensFlare* lens = gameObject->QueryComponent<LensFlare>();
    lens->ResetDefaults();
    const int slot = lens->GetFlareHandle();
    ASSERT_GE(slot, 0);
    lens->SetFlare(flare);
    lens->SetBrightness(0.25f);
    // No flare manager call follows: moving the transform has to reach the slot through the
    // component itself.
    gameObject->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    // This refers into the manager's list, which may move when a slot is added, so it is read
    // before the light takes its slot.
    const FlareEntry& entry = GetFlareManager().GetFlares()[static_cast<size_t>(slot)];
    EXPECT_EQ(entry.flare, flare->GetInstanceID());
    EXPECT_EQ(entry.brightness, 0.25f);
    ExpectVector(entry.position, Vector3f(1, 2, 3));
    EXPECT_EQ(entry.layerMask, 16u);
    EXPECT_EQ(entry.ignoreLayers, 6u);
    lens->SetEnabled(false);
    EXPECT_EQ(lens->GetFlareHandle(), -1);
    // The entry is still there after the component gave it up, but is marked as unused and can be
    // given out again.
    EXPECT_FALSE(GetFlareManager().GetFlares()[static_cast<size_t>(slot)].used);

    // A light with a flare: its final colour, the flare strength and ignore mask 6.
    Tovak::GameObject* lampObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
    m_Objects.push_back(lampObject->GetInstanceID());
    Light* light = lampObject->QueryComponent<Light>();
    // Assigning a flare to an enabled light takes a slot at once, without switching the light off
    // and on.
    light->SetFlare(flare);
    const int lightSlot = light->GetFlareHandle();
    ASSERT_GE(lightSlot, 0);
    const FlareEntry& lightEntry = GetFlareManager().GetFlares()[static_cast<size_t>(lightSlot)];
    EXPECT_EQ(lightEntry.ignoreLayers, 6u);
    EXPECT_EQ(lightEntry.brightness, m_Settings->GetFlareStrength());
    EXPECT_EQ(lightEntry.color, light->GetFinalColor());
    light->SetEnabled(false);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_FALSE(GetFlareManager().GetFlares()[static_cast<size_t>(lightSlot)].used);
}

TEST_F(FlareTest, RenderFlaresSetsThePassOncePerTexture)
{
    ShaderScene shaders;
    shaders.Begin();
    Tovak::Material* material =
        Tovak::Material::CreateMaterialFromText(ReadBuiltinShaderText("Internal-Flare.shader").c_str(), 13);
    ASSERT_NE(material, nullptr);
    FlareManager& manager = GetFlareManager();
    manager.SetMaterial(material);

    Tovak::GameObject* cameraObject = m_Camera->GetGameObject();
    // Adding the FlareLayer component registers the camera with the manager, so this test never
    // calls AddCamera.
    AddComponent(*cameraObject, FlareLayer::GetClassIDStatic(), nullptr, nullptr);
    ASSERT_NE(manager.GetFades(*m_Camera), nullptr);

    Texture2D* first = NewTexture(8, 8);
    Texture2D* second = NewTexture(16, 16);
    // Flares a and b share a texture, so they can share a pass. The last flare has none and must
    // be skipped.
    Flare* a = NewFlare();
    a->SetTexture(first);
    Flare* b = NewFlare(2);
    b->SetTexture(first);
    Flare* c = NewFlare();
    c->SetTexture(second);
    Flare* untextured = NewFlare();
    AddSource(Vector3f(0, 0, 10), a);
    AddSource(Vector3f(1, 0, 10), b);
    AddSource(Vector3f(0, 1, 10), untextured);
    // Flares are drawn from view space positions, so RenderFlares must put the caller's view
    // matrix back afterwards. The loop below compares it element by element.
    const Matrix4x4f view = m_Device.GetViewMatrix();

    m_Device.ClearCalls();
    // No separate UpdateVisibility call is needed, although the new slots start with a fade of 0.
    manager.RenderFlares();
    // One draw per textured flare: the two elements of b go out in a single draw.
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 2);
    // One pass set-up for both flares of the first texture.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetShaders), 1);
    // Half texel computed at the first draw.
    EXPECT_FLOAT_EQ(a->GetHalfTexel().x, 1.0f / 16.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device.GetViewMatrix()[i], view[i]);

    AddSource(Vector3f(-1, 0, 10), c);
    m_Device.ClearCalls();
    // The recorder keeps adding calls, so it is emptied before each counted frame.
    m_VBO.calls.clear();
    manager.RenderFlares();
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 3);
    // The third flare uses the second texture, which costs one more pass set-up, while a and b
    // still share theirs.
    EXPECT_EQ(m_Device.CountSlot(GfxSlot::SetShaders), 2);

    // Without an enabled FlareLayer the camera has no fade list and nothing is drawn.
    cameraObject->QueryComponent<FlareLayer>()->SetEnabled(false);
    EXPECT_EQ(manager.GetFades(*m_Camera), nullptr);
    m_VBO.calls.clear();
    manager.RenderFlares();
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 0);

    // The manager lets go of the material before the shader scene it was created in ends.
    manager.SetMaterial(nullptr);
    shaders.End();
}
} // namespace
