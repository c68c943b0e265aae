/*
 * Checks the camera's coordinate helpers on a 480 by 320 target with expected values worked out by
 * hand. Float rects become pixel rects and may be flipped for read-back, points go from screen to
 * world and back under both projections, and helper calls load matrices into the test device. The
 * failure cases matter as much: singular matrices and points in the camera plane must give defined
 * results. Device and screen state is shared, so tests put back what they point at their own
 * locals.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace
{
class CameraUtilTest : public SceneFixture
{
protected:
    void TearDown() override
    {
        // The flip test registers a ScreenManager from its own stack, so the global pointer has to
        // be cleared before the base teardown and the next test.
        SetScreenManager(nullptr);
        SceneFixture::TearDown();
    }
};

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float epsilon = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, epsilon);
    EXPECT_NEAR(actual.y, expected.y, epsilon);
    EXPECT_NEAR(actual.z, expected.z, epsilon);
}

TEST(CameraUtil, RectfToRectIntRoundsPositionsAndTruncatesSizes)
{
    struct Case
    {
        Rectf rect;
        RectInt expected;
    };
    // Halves round upwards, also below zero: x -0.5 gives 0, -1.6 gives -2 and y 2.5 gives 3. The
    // sizes expected here go to the nearest integer too, with 10.5 giving 11 and 0.4 giving 0.
    const Case cases[] = {
        {Rectf(-0.5f, 1.49f, 10.5f, 0.4f), RectInt{0, 1, 11, 0}},
        {Rectf(-1.6f, 0.5f, 1.0f, 1.0f), RectInt{-2, 1, 1, 1}},
        {Rectf(-1.4f, 2.5f, 0.5f, 1.49f), RectInt{-1, 3, 1, 1}},
        // Inverted rects (scripts may pass them) are empty, not huge.
        {Rectf(3.0f, 4.0f, -5.0f, -0.6f), RectInt{3, 4, 0, 0}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(RectfToRectInt(test.rect), test.expected) << test.rect.x << " " << test.rect.width;
}

TEST_F(CameraUtilTest, FlipRectForDeviceOnlyWhenTheDeviceReadsBackFlipped)
{
    ScreenManager screen;
    screen.SetSize(480, 320);
    SetScreenManager(&screen);
    const RectInt rect{10, 20, 100, 50};
    EXPECT_EQ(FlipRectForDevice(m_Device, rect), rect);
    m_Device.readbackFlip = true;
    // The new y is screen height - y - height: 320 - 20 - 50 = 250. For y 300 that is -30, so 30
    // of the 50 rows are cut and 20 stay.
    EXPECT_EQ(FlipRectForDevice(m_Device, rect), (RectInt{10, 250, 100, 50}));
    // Partly and wholly above the screen: clipped at its top, never wrapped.
    EXPECT_EQ(FlipRectForDevice(m_Device, RectInt{0, 300, 10, 50}), (RectInt{0, 0, 10, 20}));
    EXPECT_EQ(FlipRectForDevice(m_Device, RectInt{0, 400, 10, 50}), (RectInt{0, 0, 10, 0}));
    TestRenderTexture texture(8, 8);
    m_Device.SetActiveRenderTexture(&texture);
    // With a render texture active the rect stays unflipped, although readbackFlip is still set.
    EXPECT_EQ(FlipRectForDevice(m_Device, rect), rect);
    // The texture is a local, so the device must let go of it before the test returns.
    m_Device.SetActiveRenderTexture(nullptr);
}

TEST_F(CameraUtilTest, ProjectAndUnprojectOnBothProjections)
{
    Camera* camera = NewCamera("A");
    camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        camera->SetOrthographic(orthographic);
        camera->SetOrthographicSize(5.0f);
        // The centre of the screen, five units in front.
        ExpectNear(camera->ScreenToWorldPoint(Vector3f(240.0f, 160.0f, 5.0f)), Vector3f(0.0f, 0.0f, -5.0f));
        // Screen z is the distance in front of the camera in world units, not a 0 to 1 depth. With
        // the camera at z -10, a z of 5 lands on world z -5.
        const Vector3f corner = camera->ScreenToWorldPoint(Vector3f(480.0f, 320.0f, 5.0f));
        const Vector3f back = camera->WorldToScreenPoint(corner);
        ExpectNear(back, Vector3f(480.0f, 320.0f, 5.0f), 1e-2f);
        const Vector3f viewport = camera->WorldToViewportPoint(corner);
        ExpectNear(viewport, Vector3f(1.0f, 1.0f, 5.0f), 1e-4f);
        if (orthographic)
            ExpectNear(corner, Vector3f(7.5f, 5.0f, -5.0f), 1e-3f);
        else
        {
            // Along the ray through the corner: depth 5 scales the near-plane corner.
            const float halfHeight = 5.0f * std::tan(30.0f * 3.14159265f / 180.0f);
            // Half the 60 degree view angle gives 5 x tan(30) = 2.887 for y, and the 480 / 320
            // aspect of 1.5 gives 4.330 for x.
            ExpectNear(corner, Vector3f(halfHeight * 1.5f, halfHeight, -5.0f), 1e-3f);
        }
    }
    camera->SetOrthographic(false);
    bool ok = true;
    // Behind the camera: projected, with a negative depth.
    const Vector3f behind = camera->WorldToScreenPoint(Vector3f(0.0f, 0.0f, -12.0f), &ok);
    EXPECT_TRUE(ok);
    EXPECT_FLOAT_EQ(behind.z, -2.0f);
    // In the camera plane w is 0: no projection.
    EXPECT_EQ(camera->WorldToScreenPoint(Vector3f(1.0f, 0.0f, -10.0f), &ok), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(ok);

    const Ray ray = camera->ScreenPointToRay(240.0f, 160.0f);
    // The ray starts on the near plane, not at the camera position.
    ExpectNear(ray.GetOrigin(), Vector3f(0.0f, 0.0f, -10.0f + camera->GetNear()));
    ExpectNear(ray.GetDirection(), Vector3f(0.0f, 0.0f, 1.0f));
    const Ray viewportRay = camera->ViewportPointToRay(0.5f, 0.5f);
    ExpectNear(viewportRay.GetDirection(), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_NEAR(camera->CalculateFarPlaneWorldWidth(), 2.0f * 1000.0f * std::tan(30.0f * 3.14159265f / 180.0f) * 1.5f,
                0.5f);
}

TEST_F(CameraUtilTest, SingularMatricesFailAndGiveTheFallbackRay)
{
    Camera* camera = NewCamera("A");
    camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(3.0f, 4.0f, 5.0f));
    Matrix4x4f singular;
    // A zero matrix has no inverse, so the ray falls back to the camera position and its forward
    // direction.
    singular.SetZero();
    camera->SetProjectionMatrix(singular);
    const Ray ray = camera->ScreenPointToRay(10.0f, 10.0f);
    EXPECT_EQ(ray.GetOrigin(), Vector3f(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(ray.GetDirection(), Vector3f(0.0f, 0.0f, 1.0f));

    // A clip point whose unprojected point lies in the camera plane fails.
    Vector3f out(1.0f, 1.0f, 1.0f);
    Matrix4x4f flat;
    flat.SetScale(Vector3f(1.0f, 1.0f, 0.0f));
    // The output starts as ones, so the zeros checked next prove that a failed call writes it.
    EXPECT_FALSE(UnprojectPoint(Vector3f(5.0f, 5.0f, 2.0f), Matrix4x4f::identity, flat, RectInt{0, 0, 10, 10}, out));
    EXPECT_EQ(out, Vector3f(0.0f, 0.0f, 0.0f));
}

TEST_F(CameraUtilTest, PixelMatricesAndTheSavedDeviceMatrices)
{
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f world;
    world.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    m_Device.SetViewMatrix(view);
    m_Device.SetWorldMatrix(world);
    DeviceMatrixState saved;
    // Has to run before the helpers below overwrite the view and projection.
    saved.Save();

    SetupPixelCorrectCoordinates();
    int port[4];
    m_Device.GetViewport(port);
    EXPECT_EQ(std::vector<int>(port, port + 4), (std::vector<int>{0, 0, 480, 320}));
    EXPECT_TRUE(CompareApproximately(m_Device.GetProjectionMatrix(), Rectf(0.0f, 0.0f, 480.0f, 320.0f).ToOrthoMatrix(),
                                     1e-7f));
    EXPECT_TRUE(m_Device.GetViewMatrix().IsIdentity(1e-7f));
    const Matrix4x4f ortho = Rectf(0.0f, 0.0f, 1.0f, 1.0f).ToOrthoMatrix();
    // Element 10 is the z scale, -2 / (far - near), so ToOrthoMatrix spans a depth of 101, while
    // the full-screen matrix below spans 2.
    EXPECT_FLOAT_EQ(ortho[10], -2.0f / 101.0f);

    LoadFullScreenOrthoMatrix(-1.0f, 1.0f, false);
    Matrix4x4f full;
    full.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    EXPECT_TRUE(CompareApproximately(m_Device.GetProjectionMatrix(), full, 1e-7f));

    // The GL devices have no half-texel offset: the matrix stays as it is.
    Matrix4x4f offset = full;
    ApplyHalfTexelOffset(true, offset);
    EXPECT_TRUE(CompareApproximately(offset, full, 1e-7f));

    saved.Restore();
    EXPECT_TRUE(CompareApproximately(m_Device.GetViewMatrix(), view, 1e-7f));
    EXPECT_EQ(m_Device.GetWorldMatrix().Get(0, 0), 2.0f);
    // A null camera selects the whole window.
    EXPECT_EQ(GetCameraOrWindowRect(nullptr), Rectf(0.0f, 0.0f, 480.0f, 320.0f));
}
} // namespace
