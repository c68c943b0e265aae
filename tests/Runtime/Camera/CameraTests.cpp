/*
 * Tests the camera as an object: its matrices and their cached inverses, pixel rects, value
 * limits, upgrades after load, choice of rendering path and stored layout. Many tests are tables
 * of cases run against one camera, so every case must set all the state it depends on. The matrix
 * tests change a setting and then read, because the camera marks matrices dirty and recomputes
 * them on request. The last test writes a camera to a file in memory and reads it back to show
 * that the settings survive.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/SerializedFileBuilder.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace
{
class CameraTest : public SceneFixture
{
};

// Expected values are listed in storage order, column by column. The size check returns from this
// helper alone, not from the calling test, and keeps the loop from reading past a short list.
void ExpectMatrix(const Matrix4x4f& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(expected.size(), 16u);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "element " << i;
}

TEST_F(CameraTest, ProjectionViewAndClipMatricesFollowTheirSettings)
{
    Camera* camera = NewCamera("A");
    camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    camera->SetAspect(2.0f);
    camera->SetNear(1.0f);
    camera->SetFar(11.0f);
    camera->SetFov(90.0f);
    // The setters only mark the projection; the read on the next lines computes it and clears the
    // mark.
    EXPECT_TRUE(camera->IsProjectionDirty());
    // Column-major: c = cot(45) = 1; m22 = (f + n)/(n - f), m23 = 2fn/(n - f), m32 = -1.
    ExpectMatrix(camera->GetProjectionMatrix(), {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.2f, -1, 0, 0, -2.2f, 0});
    EXPECT_FALSE(camera->IsProjectionDirty());
    // Looking down -Z: z is negated after moving the camera to the origin.
    ExpectMatrix(camera->GetWorldToCameraMatrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -1, -2, 3, 1});
    // The camera sits at z = 3 and faces along +z in the world, so a point 6 further on has z = -6
    // in view space.
    const Vector3f ahead(1.0f, 2.0f, 3.0f + 6.0f);
    Vector3f clip;
    ASSERT_TRUE(camera->GetWorldToClipMatrix().PerspectiveMultiplyPoint3(ahead, clip));
    // Six units in front: w = 6, z = (-1.2 * -6 - 2.2) / 6.
    EXPECT_NEAR(clip.z, (7.2f - 2.2f) / 6.0f, 1e-5f);
    // The inverse of the view: the same flipped z axis, with the camera's position as translation.
    ExpectMatrix(camera->GetCameraToWorldMatrix(), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, 2, 3, 1});

    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0f);
    // The size is half the height: m11 = 1 / 2, and with aspect 2 the half width is 4, so m00 = 1
    // / 4. Depth gives -2 / (11 - 1) = -0.2 and -(11 + 1) / 10 = -1.2.
    ExpectMatrix(camera->GetProjectionMatrix(), {0.25f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -0.2f, 0, 0, 0, -1.2f, 1});

    // A moved transform reaches the view through its change message.
    camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(camera->IsWorldToClipDirty());
    EXPECT_EQ(camera->GetWorldToCameraMatrix().GetPosition(), Vector3f(0.0f, 0.0f, 0.0f));
}

// The conversions read cached inverses of the view and clip matrices. After each change that
// moves either matrix they must give, bit for bit, what inverting the current matrices anew
// gives; every step first converts through the old cache so that a stale one would show.
TEST_F(CameraTest, CachedInversesFollowEveryChangeOfTheirMatrices)
{
    Camera* camera = NewCamera("A");
    Camera* other = NewCamera("B");
    Transform* transform = camera->GetGameObject()->QueryComponent<Transform>();
    Tovak::GameObject* parent = CreateGameObject("Parent", "Transform", nullptr);
    m_Objects.push_back(parent->GetInstanceID());
    Transform* parentTransform = parent->QueryComponent<Transform>();
    // Differs from the first camera in position and field of view, so the "copied" step changes
    // the view as well as the projection.
    other->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(-4.0f, 1.0f, 2.0f));
    other->SetFov(30.0f);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(3.0f, -1.0f, 5.0f));
    Matrix4x4f projection;
    projection.SetOrtho(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 50.0f);
    // An all-zero projection has no inverse, which brings in the failure path of the conversions.
    Matrix4x4f singular;
    singular.SetZero();

    struct Step
    {
        const char* name;
        std::function<void()> change;
    };
    // The steps build on each other and their order matters: the parent is moved only once it is
    // attached, the orthographic size is changed while the camera is orthographic, and the custom
    // matrices stay in force until their reset steps.
    const Step steps[] = {
        {"position", [&] { transform->SetPosition(Vector3f(1.0f, 2.0f, -10.0f)); }},
        {"rotation", [&] { transform->SetRotation(Quaternionf(0.2f, 0.3f, 0.1f, 0.927f)); }},
        {"parent", [&] { transform->SetParent(parentTransform); }},
        {"parent moved", [&] { parentTransform->SetPosition(Vector3f(0.0f, 5.0f, 0.0f)); }},
        {"fov", [&] { camera->SetFov(75.0f); }},
        {"near", [&] { camera->SetNear(0.7f); }},
        {"far", [&] { camera->SetFar(300.0f); }},
        {"aspect", [&] { camera->SetAspect(1.5f); }},
        {"aspect reset", [&] { camera->ResetAspect(); }},
        {"orthographic", [&] { camera->SetOrthographic(true); }},
        {"orthographic size", [&] { camera->SetOrthographicSize(7.0f); }},
        {"perspective", [&] { camera->SetOrthographic(false); }},
        {"viewport", [&] { camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f)); }},
        {"custom view", [&] { camera->SetWorldToCameraMatrix(view); }},
        {"custom projection", [&] { camera->SetProjectionMatrix(projection); }},
        {"singular projection", [&] { camera->SetProjectionMatrix(singular); }},
        {"projection reset", [&] { camera->ResetProjectionMatrix(); }},
        {"view reset", [&] { camera->ResetWorldToCameraMatrix(); }},
        {"copied", [&] { camera->CopyFrom(*other); }},
        {"moved after copy", [&] { transform->SetPosition(Vector3f(8.0f, 0.0f, 1.0f)); }},
    };
    const Vector3f screenPoints[] = {{10.0f, 20.0f, 5.0f}, {64.0f, 64.0f, 0.3f}, {127.0f, 0.0f, 100.0f}};
    const Vector3f worldPoints[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 30.0f}, {-5.0f, 3.0f, -20.0f}};
    // Compares bytes instead of floats, so even the sign of a zero has to match and identical NaN
    // patterns count as equal.
    auto expectSame = [](const Vector3f& cached, const Vector3f& fresh, const char* what, const char* step) {
        EXPECT_EQ(0, std::memcmp(&cached, &fresh, sizeof(Vector3f)))
            << what << " after " << step << ": " << cached.x << "," << cached.y << "," << cached.z << " vs " << fresh.x
            << "," << fresh.y << "," << fresh.z;
    };
    for (const Step& step : steps)
    {
        camera->ScreenToWorldPoint(screenPoints[0]);
        camera->WorldToScreenPoint(worldPoints[0]);
        step.change();

        Matrix4x4f cameraToWorld;
        InvertMatrix4x4Full(camera->GetWorldToCameraMatrix(), cameraToWorld);
        Matrix4x4f clipToWorld;
        // False for the singular projection; the expected results below then fall back to fixed
        // values.
        const bool invertible = InvertMatrix4x4Full(camera->GetWorldToClipMatrix(), clipToWorld);
        const Matrix4x4f cachedCameraToWorld = camera->GetCameraToWorldMatrix();
        const Matrix4x4f cachedClipToWorld = camera->GetClipToWorldMatrix();
        EXPECT_EQ(0, std::memcmp(&cachedCameraToWorld, &cameraToWorld, sizeof(Matrix4x4f))) << step.name;
        EXPECT_EQ(0, std::memcmp(&cachedClipToWorld, &clipToWorld, sizeof(Matrix4x4f))) << step.name;

        const RectInt viewport = RectfToRectInt(camera->GetPixelRect());
        for (const Vector3f& s : screenPoints)
        {
            // Without an inverse the screen point is expected to convert to the origin, which is
            // why this starts at zero.
            Vector3f fresh(0.0f, 0.0f, 0.0f);
            if (invertible)
                UnprojectPoint(s, cameraToWorld, clipToWorld, viewport, fresh);
            expectSame(camera->ScreenToWorldPoint(s), fresh, "screen to world", step.name);

            Vector3f nearPoint, farPoint;
            const float nearClip = camera->GetNear();
            // The expected ray when a point cannot be unprojected: from the camera's position
            // along +z.
            Ray freshRay(camera->GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
            // The ray starts on the near plane and takes its direction from a second point one
            // unit deeper. The z of the screen point plays no part. If either conversion fails,
            // the fallback ray stays.
            if (invertible &&
                UnprojectPoint(Vector3f(s.x, s.y, nearClip), cameraToWorld, clipToWorld, viewport, nearPoint) &&
                UnprojectPoint(Vector3f(s.x, s.y, nearClip + 1.0f), cameraToWorld, clipToWorld, viewport, farPoint))
                freshRay = Ray(nearPoint, NormalizeVector3(farPoint - nearPoint));
            const Ray ray = camera->ScreenPointToRay(s.x, s.y);
            expectSame(ray.GetOrigin(), freshRay.GetOrigin(), "ray origin", step.name);
            expectSame(ray.GetDirection(), freshRay.GetDirection(), "ray direction", step.name);
        }
        for (const Vector3f& p : worldPoints)
        {
            Vector3f fresh;
            // Projecting uses the clip matrix itself, so this comparison is made for the singular
            // step too, without looking at invertible.
            ProjectPoint(p, cameraToWorld, camera->GetWorldToClipMatrix(), viewport, fresh);
            expectSame(camera->WorldToScreenPoint(p), fresh, "world to screen", step.name);
        }
    }
}

TEST_F(CameraTest, CustomProjectionSurvivesSettingChangesUntilReset)
{
    Camera* camera = NewCamera("A");
    Matrix4x4f custom;
    custom.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.5f, 5.0f);
    camera->SetProjectionMatrix(custom);
    // The new field of view is stored but must not touch the custom matrix. It takes effect only
    // after the reset, where the expected matrix is built with 30 degrees.
    camera->SetFov(30.0f);
    ExpectMatrix(camera->GetProjectionMatrix(), std::vector<float>(custom.m_Data, custom.m_Data + 16));
    // The clip planes the shaders get are derived from the custom matrix.
    EXPECT_NEAR(camera->GetProjectionNear(), 0.5f, 1e-5f);
    EXPECT_NEAR(camera->GetProjectionFar(), 5.0f, 1e-4f);
    camera->ResetProjectionMatrix();
    Matrix4x4f computed;
    computed.SetPerspective(30.0f, camera->GetAspect(), camera->GetNear(), camera->GetFar());
    ExpectMatrix(camera->GetProjectionMatrix(), std::vector<float>(computed.m_Data, computed.m_Data + 16));
    // After the reset the near plane comes from the camera's setting again instead of from the
    // matrix.
    EXPECT_FLOAT_EQ(camera->GetProjectionNear(), camera->GetNear());
}

TEST_F(CameraTest, PixelRectValidityAndConsistency)
{
    struct Case
    {
        Rectf viewport;
        bool valid;
        Rectf pixels;
    };
    // The viewport is clipped to the 480 by 320 screen before validity is judged. An x of -0.5
    // with width 1 leaves 0 to 0.5, so 240 pixels; an x of 0.5 with width 1 is cut at the right
    // edge, also 240. Starting at x = 1, or at y = -1 with height 1, leaves nothing, and a rect
    // with no width or no height is invalid.
    const Case cases[] = {
        {Rectf(0.0f, 0.0f, 1.0f, 1.0f), true, Rectf(0.0f, 0.0f, 480.0f, 320.0f)},
        {Rectf(0.0f, 0.0f, 0.0f, 1.0f), false, Rectf(0.0f, 0.0f, 0.0f, 320.0f)},
        {Rectf(-0.5f, 0.0f, 1.0f, 1.0f), true, Rectf(0.0f, 0.0f, 240.0f, 320.0f)},
        {Rectf(0.5f, 0.5f, 1.0f, 1.0f), true, Rectf(240.0f, 160.0f, 240.0f, 160.0f)},
        {Rectf(1.0f, 0.0f, 0.5f, 1.0f), false, Rectf(480.0f, 0.0f, 0.0f, 320.0f)},
        {Rectf(0.0f, -1.0f, 1.0f, 1.0f), false, Rectf(0.0f, 0.0f, 480.0f, 0.0f)},
    };
    Camera* camera = NewCamera("A");
    for (const Case& test : cases)
    {
        camera->SetNormalizedViewportRect(test.viewport);
        EXPECT_EQ(camera->IsValidToRender(), test.valid) << test.viewport.x << " " << test.viewport.width;
        EXPECT_EQ(camera->GetPixelRect(), test.pixels) << test.viewport.x << " " << test.viewport.width;
    }
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    // With the full viewport the aspect follows from the screen: 480 / 320 = 1.5.
    EXPECT_FLOAT_EQ(camera->GetAspect(), 1.5f);
    camera->SetScreenViewportRect(Rectf(48.0f, 32.0f, 240.0f, 160.0f));
    // Pixels are divided by the screen size: 48 / 480 and 32 / 320 give 0.1, 240 / 480 and 160 /
    // 320 give 0.5.
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.1f, 0.1f, 0.5f, 0.5f));

    camera->SetNear(0.0f);
    camera->SetFar(0.001f);
    EXPECT_FALSE(camera->IsValidToRender());
    // Setters accept bad clip planes; this call repairs them. Near is raised to 0.01, and far,
    // which would then lie in front of it, moves to 0.02.
    camera->CheckConsistency();
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.01f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 0.02f);
    EXPECT_TRUE(camera->IsValidToRender());
    // Out-of-range paths are limited to the nearest end of -1 to 2, so 7 becomes 2 and -4 becomes
    // -1.
    camera->SetRenderingPath(7);
    camera->CheckConsistency();
    EXPECT_EQ(camera->GetRenderingPath(), 2);
    camera->SetRenderingPath(-4);
    camera->CheckConsistency();
    EXPECT_EQ(camera->GetRenderingPath(), -1);
}

TEST_F(CameraTest, StoredClearFlagsAreUpgradedAfterLoad)
{
    struct Case
    {
        uint32_t stored;
        bool skybox;
        bool orthographic;
        uint32_t loaded;
    };
    // Stored values above the small range are converted: 0x4100 and 0x4000 become 2, and 0x100
    // becomes 3. Zero becomes 4 and 7 becomes 1, while 3 is kept. With a skybox 0x4000 becomes 1
    // instead, unless the camera is orthographic.
    const Case cases[] = {
        {0x4100, false, false, 2}, {0x4000, false, false, 2}, {0x100, false, false, 3}, {0, false, false, 4},
        {7, false, false, 1},      {3, true, false, 3},       {0x4000, true, false, 1}, {0x4000, true, true, 2},
    };
    Tovak::GameObject* gameObject = CreateGameObject("A", "Transform", "Camera", "Skybox", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Camera* camera = gameObject->QueryComponent<Camera>();
    Tovak::Material* material = NewTestObject<Tovak::Material>();
    RenderSettings* settings = NewTestObject<RenderSettings>();
    m_Objects.push_back(material->GetInstanceID());
    m_Objects.push_back(settings->GetInstanceID());
    SetManagerInContext(kRenderSettings, settings);
    for (const Case& test : cases)
    {
        // The camera's own skybox and the one in the render settings are switched together, so a
        // case has a skybox in both places or in neither.
        gameObject->QueryComponent<Skybox>()->SetMaterial(test.skybox ? material : nullptr);
        settings->SetSkyboxMaterial(test.skybox ? material : nullptr);
        camera->SetOrthographic(test.orthographic);
        // The setter keeps the raw value; the conversion happens in AfterLoad.
        camera->SetClearFlags(test.stored);
        camera->AfterLoad(0);
        EXPECT_EQ(camera->GetClearFlags(), test.loaded) << std::hex << test.stored << " skybox " << test.skybox;
    }
    // The context must not keep pointing at this test's settings once the test is over.
    SetManagerInContext(kRenderSettings, nullptr);
}

TEST_F(CameraTest, RenderingPathFromTheDeviceCapabilities)
{
    struct Case
    {
        int level;
        bool programmable;
        int stored;
        int actual;
    };
    // A stored -1 leaves the choice to the device: 1 at level 30 with vertex programs, 0 at level
    // 6 without. A stored 2 drops to 1 on the stronger device. Without vertex programs the result
    // is 0 even at level 30, and 3 comes back unchanged.
    const Case cases[] = {
        {30, true, -1, 1}, {30, true, 0, 0}, {30, true, 1, 1}, {30, true, 2, 1},
        {6, false, -1, 0}, {6, false, 0, 0}, {6, false, 1, 0}, {6, false, 2, 0},
        {30, false, 2, 0}, {30, true, 3, 3},
    };
    Camera* camera = NewCamera("A");
    for (const Case& test : cases)
    {
        GetGraphicsCaps().shaderLevel = test.level;
        GetGraphicsCaps().hasVertexPrograms = test.programmable;
        camera->SetRenderingPath(test.stored);
        EXPECT_EQ(camera->CalculateRenderingPath(), test.actual) << test.level << " " << test.stored;
    }
}

TEST_F(CameraTest, HDRWarningsAreTiedToTheCamera)
{
    Camera* camera = NewCamera("A");
    camera->SetHDR(true);
    // Opened after SetHDR, so the count covers only what AfterLoad logs.
    LogCapture log;
    camera->AfterLoad(0);
    const std::string unsupported =
        "HDR RenderTexture format is not supported on this platform. This camera will render without HDR buffers.";
    ASSERT_EQ(log.Count(unsupported), 1u);
    for (const LogCapture::Entry& entry : log.Entries())
        if (entry.message == unsupported)
        {
            // The message names its camera through the instance ID, so it can be traced back to
            // the object.
            EXPECT_EQ(entry.objectInstanceID, camera->GetInstanceID());
        }
}

TEST_F(CameraTest, ResetValuesAndTheSerializedLayout)
{
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    EXPECT_EQ(camera->GetClearFlags(), 1u);
    // The default colour is given in 255ths, and its alpha is 5 / 255, not opaque.
    EXPECT_NEAR(camera->GetBackgroundColor().r, 49.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(camera->GetBackgroundColor().a, 5.0f / 255.0f, 1e-6f);
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(camera->GetRenderingPath(), -1);
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 100.0f);

    TypeTree tree;
    GenerateTypeTree(*camera, tree);
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name + ":" + child.m_Type);
    // Order, names and types together form the stored layout. Names with spaces or uneven capitals
    // are part of it, so tidying one here or in the camera changes the format of stored data.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject:PPtr<GameObject>", "m_Enabled:UInt8",
                                               "m_ClearFlags:unsigned int", "m_BackGroundColor:ColorRGBA",
                                               "m_NormalizedViewPortRect:Rectf", "near clip plane:float",
                                               "far clip plane:float", "field of view:float", "orthographic:bool",
                                               "orthographic size:float", "m_Depth:float", "m_CullingMask:BitField",
                                               "m_RenderingPath:int", "m_TargetTexture:PPtr<RenderTexture>",
                                               "m_HDR:bool"}));
    for (const TypeTree& child : tree.m_Children)
    {
        // Exactly these three fields may carry the setting flag; the comparison also fails if any
        // other field gains it.
        const bool setting = child.m_Name == "m_ClearFlags" || child.m_Name == "m_BackGroundColor" ||
                             child.m_Name == "field of view";
        EXPECT_EQ((child.m_MetaFlag & kMetaFlagSetting) != 0, setting) << child.m_Name;
        if (child.m_Name == "orthographic")
        {
            // A bool takes one byte and a float follows it, so this field asks for alignment.
            EXPECT_TRUE(child.m_MetaFlag & kAlignBytesFlag);
        }
    }
    const TypeTree* bits = TypeTree::FindChildByPath(tree, "m_CullingMask.m_Bits");
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->m_Type, "UInt32");
    EXPECT_EQ(bits->m_MetaFlag, 0x400001);

    // The old name of "orthographic" is accepted for cameras.
    const std::set<std::string>* renames = GetFieldRenames("Camera", "orthographic");
    ASSERT_NE(renames, nullptr);
    EXPECT_EQ(renames->count("is ortho graphic"), 1u);

    // The settings checked after Reset are now given other values, so a field lost in writing or
    // reading shows up as a default instead of passing by luck.
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    camera->SetNear(2.0f);
    camera->SetFar(20.0f);
    camera->SetFov(45.0f);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(7.0f);
    camera->SetDepth(-3.0f);
    camera->SetCullingMask(0x00ff00ffu);
    camera->SetRenderingPath(0);
    camera->SetHDR(true);
    SerializedFileBuilder writer;
    writer.AddObject(1, *camera);
    std::vector<uint8_t> bytes = writer.Build();
    SerializedFile file;
    // The file gets a pointer to these bytes. The vector is declared before the file, so it is
    // destroyed after it.
    uint8_t* blocks[] = {bytes.data()};
    ASSERT_TRUE(file.InitializeReadFromMemory("camera", blocks, bytes.size(), 0, 0));
    Object* object = nullptr;
    // Reads back the object under the same ID, 1, that it was written with.
    file.ReadObject(1, 0, kCreateObjectDefault, false, &object, nullptr);
    ASSERT_NE(object, nullptr);
    // Confirms that the object really is a camera before the unchecked cast below.
    ASSERT_EQ(object->GetClassID(), 20);
    auto* read = static_cast<Camera*>(object);
    EXPECT_EQ(read->GetClearFlags(), 2u);
    EXPECT_EQ(read->GetBackgroundColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(read->GetNormalizedViewportRect(), Rectf(0.25f, 0.0f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(read->GetNear(), 2.0f);
    EXPECT_FLOAT_EQ(read->GetFar(), 20.0f);
    EXPECT_FLOAT_EQ(read->GetFov(), 45.0f);
    EXPECT_TRUE(read->GetOrthographic());
    EXPECT_FLOAT_EQ(read->GetOrthographicSize(), 7.0f);
    EXPECT_FLOAT_EQ(read->GetDepth(), -3.0f);
    EXPECT_EQ(read->GetCullingMask(), 0x00ff00ffu);
    EXPECT_EQ(read->GetRenderingPath(), 0);
    EXPECT_TRUE(read->GetHDR());
    // The object that was read is separate from the one that was written, and the test destroys
    // both itself.
    DestroySingleObject(object);
    DestroySingleObject(camera);
}
} // namespace
