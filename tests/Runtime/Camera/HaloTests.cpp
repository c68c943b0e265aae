/*
 * Checks how halo entries are stored, turned into vertices and fed by components, with recording
 * doubles in place of a GPU. Entries reach the halo manager directly through AddEntry, or from
 * Halo and Light components that find the manager in the manager context. RenderRenderable then
 * builds triangle strips for the current camera in a recording vertex buffer, whose get, release
 * and draw calls the tests inspect. Tests that draw must call UseHaloShader first, and the context
 * has to hold the manager before a component registers.
 */
#include "Runtime/Camera/SceneTestSupport.h"
#include "Runtime/Camera/ShaderSceneSupport.h"
#include "Runtime/Camera/SpriteTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"

#include <string>
#include <vector>

namespace
{
// Lists the handles in storage order, so a comparison checks the order of the entries as well as
// which ones are left.
std::vector<int> Handles(const HaloManager& manager)
{
    std::vector<int> handles;
    for (const HaloEntry& entry : manager.GetHalos())
        handles.push_back(entry.handle);
    return handles;
}

// Puts fresh render settings and a fresh halo manager into the manager context for each test and
// makes an origin camera current. The far plane of 1000 keeps the test distances well inside the
// view.
class HaloTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The device answers requests for its dynamic buffer with the recorder, which is how the
        // tests get at the generated vertices.
        m_Device.dynamicVBOAnswer = &m_VBO;
        m_Settings = NewTestObject<RenderSettings>();
        SetManagerInContext(kRenderSettings, m_Settings);
        m_Manager = NewTestObject<HaloManager>();
        SetManagerInContext(kHaloManager, m_Manager);
        m_Camera = NewCamera("Cam");
        m_Camera->SetFar(1000.0f);
        GetRenderManager().SetCurrentCamera(m_Camera);
    }
    void TearDown() override
    {
        // The base teardown runs while both managers are still in the context; they are taken out
        // and destroyed after it.
        SceneFixture::TearDown();
        if (m_Shaders)
            m_Scene.End();
        SetManagerInContext(kHaloManager, nullptr);
        // Null when a test has destroyed the manager itself, as the queue test does.
        if (m_Manager != nullptr)
            DestroySingleObject(m_Manager);
        SetManagerInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Settings);
    }

    // The manager drawing with the built-in halo shader.
    void UseHaloShader()
    {
        m_Scene.Begin();
        m_Shaders = true;
        m_Manager->SetMaterial(Tovak::Material::CreateMaterialFromText(ReadBuiltinShaderText("Internal-Halo.shader").c_str(), 13));
        ASSERT_NE(m_Manager->GetMaterial(), nullptr);
    }
    // The default layer mask of 1 is layer 0; the culling test passes another bit to hide an entry
    // from one camera.
    int AddEntry(const Vector3f& position, const ColorRGBA32& color, float size, std::uint32_t layerMask = 1)
    {
        const int handle = m_Manager->AddHalo();
        m_Manager->UpdateHalo(handle, position, color, size, layerMask);
        return handle;
    }

    RecordingDynamicVBO m_VBO;
    RenderSettings* m_Settings = nullptr;
    HaloManager* m_Manager = nullptr;
    Camera* m_Camera = nullptr;
    ShaderScene m_Scene;
    // Set by UseHaloShader, so that TearDown ends the shader scene just for tests that began it.
    bool m_Shaders = false;
};

// A new handle is the last entry's handle plus one. With 3 removed the last is 2, so 3 is given
// out again; with 2 removed from the middle the last is still 3, so the next is 4. Handles thus
// stay ascending but can be reused after removal.
TEST_F(HaloTest, HandlesGrowFromTheLastAndRemovalKeepsOrder)
{
    EXPECT_EQ(m_Manager->AddHalo(), 1);
    EXPECT_EQ(m_Manager->AddHalo(), 2);
    EXPECT_EQ(m_Manager->AddHalo(), 3);
    m_Manager->RemoveHalo(3);
    EXPECT_EQ(m_Manager->AddHalo(), 3);
    m_Manager->RemoveHalo(2);
    EXPECT_EQ(Handles(*m_Manager), (std::vector<int>{1, 3}));
    // An unknown handle is ignored by both removal and update: the list checked below is still 1,
    // 3 and 4.
    m_Manager->RemoveHalo(42);
    m_Manager->UpdateHalo(42, Vector3f(1, 1, 1), ColorRGBA32(1, 2, 3, 4), 2.0f, 1u);
    EXPECT_EQ(m_Manager->AddHalo(), 4);
    EXPECT_EQ(Handles(*m_Manager), (std::vector<int>{1, 3, 4}));
    const HaloEntry& fresh = m_Manager->GetHalos().back();
    EXPECT_EQ(fresh.color, ColorRGBA32(0, 0, 0, 255));
    EXPECT_EQ(fresh.size, 1.0f);
    EXPECT_EQ(fresh.layerMask, 1u);
}

TEST_F(HaloTest, NearHalosFadeAndTheStripHasTwentyOneVertices)
{
    UseHaloShader();
    const ColorRGBA32 color(200, 100, 50, 255);
    // Brightness follows distance / size - 1, held between 0 and 1: distances 1, 1.5 and 2 at size
    // 1 give none, half and full.
    AddEntry(Vector3f(0, 0, 1), color, 1.0f);    // one size away: faded out
    AddEntry(Vector3f(0, 0, 2), color, 1.0f);    // two sizes: its own colour
    AddEntry(Vector3f(0, 0, 1.5f), color, 1.0f); // g = 128
    AddEntry(Vector3f(0, 0, 0.5f), color, 1.0f); // closer than one size: skipped
    AddEntry(Vector3f(1, 2, 10), color, 2.0f);
    m_Manager->RenderRenderable(HaloManager::kQueue);

    const RecordingDynamicVBO::Call* get = m_VBO.Last(RecordingDynamicVBO::kGet);
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get->channelMask, 13u);
    EXPECT_EQ(get->vertices, 5u * 21u);
    EXPECT_EQ(get->renderMode, DynamicVBO::kDrawTriangleStrip);
    // Space is asked for all five entries before any is tested, and the release reports the 84
    // vertices really written, since the halo at 0.5 was skipped.
    EXPECT_EQ(m_VBO.Last(RecordingDynamicVBO::kRelease)->vertices, 4u * 21u);
    ASSERT_NE(m_VBO.Last(RecordingDynamicVBO::kDraw), nullptr);
    // Each strip of 21 vertices counts 21 - 2 = 19 triangles. One joined strip of 84 would count
    // 82 instead of 76.
    EXPECT_EQ(m_VBO.Last(RecordingDynamicVBO::kDraw)->triangles, 4 * 19);

    const std::vector<SpriteVertex> v = m_VBO.LastVertices<SpriteVertex>();
    ASSERT_EQ(v.size(), 84u);
    // Halo n starts at vertex 21 * n. The third fades by 128 / 256, rounding down: 200 becomes
    // 100, 50 becomes 25 and alpha 255 becomes 127. Alpha fades along with the colour.
    EXPECT_EQ(v[0].color, ColorRGBA32(0, 0, 0, 0));
    EXPECT_EQ(v[21].color, color);
    EXPECT_EQ(v[42].color, ColorRGBA32(100, 50, 25, 127));

    // The last halo: p = (1, 2, -10), s = 2, z' = p.z + 0.333 s.
    const SpriteVertex* h = &v[63];
    // Positions are in view space, where forward is negative z, so world depth 10 becomes -10. The
    // centre is pulled a third of the size towards the camera: -10 + 0.666 = -9.334.
    const float x = 1, y = 2, z = -10, s = 2, zc = z + 0.333f * s;
    struct Expected
    {
        float x, y, z, u, v;
    };
    // A fan written as a strip: the centre returns at every odd index, and the even indices from 2
    // to 18 walk the rim from the left edge round to the left edge again. The doubled centre at
    // both ends yields triangles without area, which lets neighbouring halos join without a
    // visible bridge.
    const Expected table[21] = {
        {x, y, zc, 0.5f, 0.5f},     {x, y, zc, 0.5f, 0.5f},     {x - s, y, z, 0, 0.5f},
        {x, y, zc, 0.5f, 0.5f},     {x - s, y - s, z, 0, 0},    {x, y, zc, 0.5f, 0.5f},
        {x, y - s, z, 0.5f, 0},     {x, y, zc, 0.5f, 0.5f},     {x + s, y - s, z, 1, 0},
        {x, y, zc, 0.5f, 0.5f},     {x + s, y, z, 1, 0.5f},     {x, y, zc, 0.5f, 0.5f},
        {x + s, y + s, z, 1, 1},    {x, y, zc, 0.5f, 0.5f},     {x, y + s, z, 0.5f, 1},
        {x, y, zc, 0.5f, 0.5f},     {x - s, y + s, z, 0, 1},    {x, y, zc, 0.5f, 0.5f},
        {x - s, y, z, 0, 0.5f},     {x, y, zc, 0.5f, 0.5f},     {x, y, zc, 0.5f, 0.5f},
    };
    for (int i = 0; i < 21; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(h[i].position.x, table[i].x, 1e-4f);
        EXPECT_NEAR(h[i].position.y, table[i].y, 1e-4f);
        EXPECT_NEAR(h[i].position.z, table[i].z, 1e-4f);
        EXPECT_EQ(h[i].uv.x, table[i].u);
        EXPECT_EQ(h[i].uv.y, table[i].v);
        EXPECT_EQ(h[i].color, color);
    }
}

// Three limits in turn: the camera's culling mask, the vertex count of one buffer, and a buffer
// that refuses the request.
TEST_F(HaloTest, CullingMaskChunkLimitAndRefusal)
{
    UseHaloShader();
    AddEntry(Vector3f(0, 0, 10), ColorRGBA32(255, 255, 255, 255), 1.0f, 1u << 4);
    m_Camera->SetCullingMask(~(1u << 4));
    m_Manager->RenderRenderable(HaloManager::kQueue);
    // The hidden halo still took a buffer, and that buffer must be released even with nothing
    // written.
    EXPECT_EQ(m_VBO.Last(RecordingDynamicVBO::kRelease)->vertices, 0u);
    Camera* other = NewCamera("Other");
    GetRenderManager().SetCurrentCamera(other);
    m_Manager->RenderRenderable(HaloManager::kQueue);
    EXPECT_EQ(m_VBO.Last(RecordingDynamicVBO::kRelease)->vertices, 21u);

    // With the first entry this makes 3121 halos, or 65541 vertices, more than 16 bits can index.
    // The manager stops at 3120 whole halos, 65520 vertices, and already asks for no more than
    // that.
    for (int i = 0; i < 3120; ++i)
        AddEntry(Vector3f(0, 0, 10), ColorRGBA32(255, 255, 255, 255), 1.0f);
    m_VBO.calls.clear();
    m_Manager->RenderRenderable(HaloManager::kQueue);
    EXPECT_EQ(m_VBO.Last(RecordingDynamicVBO::kGet)->vertices, 65520u);
    EXPECT_EQ(m_VBO.Last(RecordingDynamicVBO::kRelease)->vertices, 65520u);

    m_VBO.refuse = true;
    m_VBO.calls.clear();
    m_Manager->RenderRenderable(HaloManager::kQueue);
    // A refused buffer was never obtained, so it must be neither released nor drawn.
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kRelease), 0);
    EXPECT_EQ(m_VBO.Count(RecordingDynamicVBO::kDraw), 0);
}

// Setting the colour changes the component alone; the manager's entry takes the new value when the
// transform next moves. Disabling gives the entry back and resets the handle to 0, which stands
// for unregistered.
TEST_F(HaloTest, ComponentRegistersAndKeepsItsColourUntilMoved)
{
    Tovak::GameObject* gameObject = CreateGameObject("Glow", "Transform", "Halo", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Halo* halo = gameObject->QueryComponent<Halo>();
    halo->ResetDefaults();
    ASSERT_NE(halo->GetHandle(), 0);
    Transform* transform = gameObject->QueryComponent<Transform>();
    transform->SetPosition(Vector3f(0, 0, 5));
    ASSERT_EQ(m_Manager->GetHalos().size(), 1u);
    EXPECT_EQ(m_Manager->GetHalos()[0].color, ColorRGBA32(128, 128, 128, 255));
    EXPECT_EQ(m_Manager->GetHalos()[0].size, 5.0f);

    halo->SetColor(ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(m_Manager->GetHalos()[0].color, ColorRGBA32(128, 128, 128, 255));
    transform->SetPosition(Vector3f(0, 0, 6));
    EXPECT_EQ(m_Manager->GetHalos()[0].color, ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(m_Manager->GetHalos()[0].position.z, 6.0f);

    halo->SetEnabled(false);
    EXPECT_EQ(halo->GetHandle(), 0);
    EXPECT_TRUE(m_Manager->GetHalos().empty());

    // The saved layout matters as much as the value: the colour is a versioned struct around one
    // packed integer. The child is searched by name, so its place among the fields is free.
    TypeTree tree;
    GenerateTypeTree(*halo, tree);
    const TypeTree* color = nullptr;
    for (const TypeTree& child : tree.m_Children)
        if (child.m_Name == "m_Color")
            color = &child;
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->m_Type, "ColorRGBA");
    EXPECT_EQ(color->m_Version, 2);
    ASSERT_EQ(color->m_Children.size(), 1u);
    const TypeTree& rgba = color->m_Children.front();
    EXPECT_EQ(rgba.m_Name, "rgba");
    EXPECT_EQ(rgba.m_Type, "UInt32");
    EXPECT_EQ(rgba.m_MetaFlag & 1, 1);
}

TEST_F(HaloTest, LightHaloScalesByStrengthAndWithoutAManagerStaysUnregistered)
{
    m_Settings->SetHaloStrength(0.5f);
    Tovak::GameObject* gameObject = CreateGameObject("Lamp", "Transform", "Light", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Light* light = gameObject->QueryComponent<Light>();
    light->SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    light->SetIntensity(1.0f);
    light->SetRange(4.0f);
    light->SetDrawHalo(true);
    light->Precalc();
    ASSERT_NE(light->GetHaloHandle(), 0);
    ASSERT_EQ(m_Manager->GetHalos().size(), 1u);
    // The halo strength of 0.5 scales all four colour channels, alpha included, and the range: 4 *
    // 0.5 gives the size of 2.
    EXPECT_EQ(m_Manager->GetHalos()[0].color, ColorRGBA32(ColorRGBAf(0.5f, 0.25f, 0.0f, 0.5f)));
    EXPECT_EQ(m_Manager->GetHalos()[0].size, 2.0f);
    light->SetEnabled(false);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_TRUE(m_Manager->GetHalos().empty());

    // A level written without a halo manager.
    SetManagerInContext(kHaloManager, nullptr);
    // Enabling, moving and disabling must all cope with an absent manager; the handle just stays
    // 0.
    light->SetEnabled(true);
    EXPECT_EQ(light->GetHaloHandle(), 0);
    Tovak::GameObject* glow = CreateGameObject("Glow", "Transform", "Halo", nullptr);
    m_Objects.push_back(glow->GetInstanceID());
    EXPECT_EQ(glow->QueryComponent<Halo>()->GetHandle(), 0);
    glow->QueryComponent<Transform>()->SetPosition(Vector3f(1, 1, 1));
    glow->QueryComponent<Halo>()->SetEnabled(false);
    // Back in the context for TearDown, and the empty list shows that nothing registered itself
    // afterwards.
    SetManagerInContext(kHaloManager, m_Manager);
    EXPECT_TRUE(m_Manager->GetHalos().empty());
}

// Loading twice must leave one registration. The renderables are held by reference, so the loop at
// the end sees the list as it is after the manager's destruction.
TEST_F(HaloTest, ManagerRegistersAtQueue3000UntilDestroyed)
{
    m_Manager->AfterLoad(0);
    m_Manager->AfterLoad(0);
    const RenderManager::Renderables& renderables = GetRenderManager().GetRenderables();
    EXPECT_EQ(renderables.count(3000), 1u);
    SetManagerInContext(kHaloManager, nullptr);
    DestroySingleObject(m_Manager);
    // Tells TearDown that the manager is gone, which prevents a second destruction.
    m_Manager = nullptr;
    for (const auto& [queue, renderable] : renderables)
        EXPECT_NE(queue, 3000);
}
} // namespace
