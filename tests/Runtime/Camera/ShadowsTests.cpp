/*
 * Checks the shadow set-up code against cameras and a light with hand-computed numbers: shadow
 * distance, fade sphere, frustum planes, matrices, the spot light pyramid and keywords, and also
 * the growth rule of MemoryBlock. The fixture puts its own QualitySettings object in the manager
 * context; camera cases edit its current level through Current(), and the shadow functions pick up
 * distance and projection mode from there on their next call. Tear-down puts the previous manager
 * back and resets the global keywords, as both outlive a case.
 */
#include "Runtime/Camera/SceneTestSupport.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MemoryBlock.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>
#include <cstring>

namespace
{
void ExpectNear3(const Vector3f& a, const Vector3f& b, float tolerance = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Compares raw storage, so the element number in a failure message is an index into m_Data, not a
// row and column.
void ExpectMatrixNear(const Matrix4x4f& a, const Matrix4x4f& b)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m_Data[i], b.m_Data[i], 1e-4f) << "element " << i;
}

// Runs each case with default quality settings of its own, so edits to a level never reach the
// process's settings.
class ShadowsTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        m_Quality = NewTestObject<QualitySettings>();
        m_Quality->ResetDefaults();
        // Remembered before it is replaced, so that TearDown can put it back.
        m_PreviousQuality = GetManagerPtrFromContext(kQualitySettings);
        SetManagerInContext(kQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // The old manager returns before the case's object is destroyed, so the context never
        // points to a dead one.
        SetManagerInContext(kQualitySettings, m_PreviousQuality);
        DestroySingleObject(m_Quality);
        SceneFixture::TearDown();
        GlobalShaderKeywords.Reset();
    }
    // Returns a reference into the settings themselves, so an assignment through it changes the
    // level that the shadow code reads.
    QualitySetting& Current()
    {
        return m_Quality->GetQualitySettings()[static_cast<size_t>(m_Quality->GetCurrentIndex())];
    }

    QualitySettings* m_Quality = nullptr;
    GameManager* m_PreviousQuality = nullptr;
};

TEST_F(ShadowsTest, ShadowDistanceIsCappedByTheFarPlane)
{
    Camera* camera = NewCamera("A");
    camera->SetNear(0.5f);
    camera->SetFar(100.0f);
    Current().m_ShadowDistance = 150.0f;
    // The smaller of the two wins: the setting of 150 is cut to the far plane at 100, and further
    // down a setting of 40 is used as it is.
    EXPECT_FLOAT_EQ(GetShadowDistance(*camera), 100.0f);
    ShadowCameraData data;
    SetupShadowCameraData(*camera, camera->GetPosition(), data);
    EXPECT_FLOAT_EQ(data.shadowDistance, 100.0f);
    EXPECT_FLOAT_EQ(data.shadowRangeFraction, 1.0f);
    EXPECT_EQ(data.camera, camera);
    EXPECT_FLOAT_EQ(data.projectionNear, 0.5f);
    EXPECT_FLOAT_EQ(data.projectionFar, 100.0f);
    // The view size is that of the fixture's 480 x 320 window.
    EXPECT_FLOAT_EQ(data.viewWidth, 480.0f);
    EXPECT_FLOAT_EQ(data.viewHeight, 320.0f);

    Current().m_ShadowDistance = 40.0f;
    EXPECT_FLOAT_EQ(GetShadowDistance(*camera), 40.0f);
}

TEST_F(ShadowsTest, FadeSphereFollowsTheFieldOfView)
{
    Camera* camera = NewCamera("A");
    camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    camera->SetFov(60.0f);
    camera->SetFar(1000.0f);
    Current().m_ShadowDistance = 30.0f;
    Current().m_ShadowProjection = 1;
    // k is 0.4 * (1 - 1/3) = 0.26667. The centre lies k * 30 = 8 ahead of the camera, at z = 11,
    // and the radius is 30 - 8 = 22, so the sphere ends at z = 33, exactly the shadow distance
    // away.
    const float k = 0.4f * (1.0f - 60.0f / 180.0f);
    EXPECT_NEAR(ShadowFovFactor(*camera), 0.26667f, 1e-4f);
    Vector3f center;
    float radius = 0.0f;
    ASSERT_TRUE(CalculateShadowFadeCenter(*camera, center, radius));
    ExpectNear3(center, Vector3f(1.0f, 2.0f, 3.0f + k * 30.0f));
    EXPECT_NEAR(radius, 30.0f * 0.73333f, 1e-3f);

    ShadowCameraData data;
    SetupShadowCameraData(*camera, camera->GetPosition(), data);
    EXPECT_TRUE(data.hasFadeCenter);
    ExpectNear3(data.viewDirection, Vector3f(0.0f, 0.0f, 1.0f));
    // The square is about 484, so it gets a wider tolerance than the radius.
    EXPECT_NEAR(data.fadeRadiusSquared, radius * radius, 1e-2f);

    Current().m_ShadowProjection = 0;
    // Recognisable values: when the function returns false it must leave both outputs untouched.
    center = Vector3f(7.0f, 7.0f, 7.0f);
    radius = 5.0f;
    EXPECT_FALSE(CalculateShadowFadeCenter(*camera, center, radius));
    EXPECT_EQ(center, Vector3f(7.0f, 7.0f, 7.0f));
    EXPECT_FLOAT_EQ(radius, 5.0f);
    // Reuses the filled structure, so the flag and the centre from the earlier call have to be
    // overwritten.
    SetupShadowCameraData(*camera, camera->GetPosition(), data);
    EXPECT_FALSE(data.hasFadeCenter);
    EXPECT_EQ(data.fadeCenter, Vector3f(0.0f, 0.0f, 0.0f));
    // Stands for no fade limit; its square, 1e30, still fits in a float.
    EXPECT_FLOAT_EQ(data.fadeRadius, 1e15f);
    EXPECT_FLOAT_EQ(data.fadeRadiusSquared, 1e30f);
}

// An ordinary perspective camera passes its matrix through, while one with a skewed projection
// gets a matrix rebuilt from its near and far distances.
TEST_F(ShadowsTest, PlainFrustumKeepsTheCameraMatricesAndObliqueOneIsRebuilt)
{
    Camera* camera = NewCamera("A");
    camera->GetGameObject()->QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 1.0f, -5.0f));
    camera->SetNear(1.0f);
    camera->SetFar(50.0f);
    float distances[32] = {};
    distances[3] = 12.0f;
    camera->SetLayerCullDistances(distances);
    camera->SetLayerCullSpherical(true);
    Current().m_ShadowDistance = 20.0f;

    ShadowCameraData data;
    SetupShadowCameraData(*camera, camera->GetPosition(), data);
    ExpectMatrixNear(data.worldToClip, camera->GetWorldToClipMatrix());
    EXPECT_FLOAT_EQ(data.layerCullDistances[3], 12.0f);
    EXPECT_TRUE(data.layerCullSpherical);
    // The shadow far plane sits at the shadow distance, the camera one at the far clip.
    const Vector3f ahead = camera->GetPosition() + data.viewDirection * 30.0f;
    // Plane 5 is the far plane, and distances are positive inside. A point 30 ahead is past the
    // shadow distance of 20 but within the far clip of 50.
    EXPECT_LT(data.shadowFrustumPlanes[5].GetDistanceToPoint(ahead), 0.0f);
    EXPECT_GT(data.cameraFrustumPlanes[5].GetDistanceToPoint(ahead), 0.0f);
    // Only the far plane may differ between the two frusta; the other five face the same way.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(data.cameraFrustumPlanes[i].normal, data.shadowFrustumPlanes[i].normal);
    EXPECT_FLOAT_EQ(data.cameraFrustumPlanes[5].distance, data.farPlaneOffset + 50.0f);

    // An oblique near plane: z depends on y, so the corners no longer scale out from the eye.
    Matrix4x4f oblique;
    camera->CalculateProjectionMatrix(1.0f, 50.0f, oblique);
    oblique.Get(2, 1) += 0.5f;
    camera->SetProjectionMatrix(oblique);
    SetupShadowCameraData(*camera, camera->GetPosition(), data);
    // The expected projection is computed from near and far, so it lacks the skew that was set on
    // the camera.
    Matrix4x4f projection;
    camera->CalculateProjectionMatrix(camera->GetNear(), camera->GetFar(), projection);
    const Matrix4x4f rebuilt = projection * camera->GetWorldToCameraMatrix();
    ExpectMatrixNear(data.worldToClip, rebuilt);
    Matrix4x4f inverse;
    InvertMatrix4x4Full(rebuilt, inverse);
    ExpectMatrixNear(data.clipToWorld, inverse);
}

TEST_F(ShadowsTest, SpotPyramidAndKeywordsAndTriangleNormal)
{
    Tovak::GameObject* gameObject = CreateGameObject("L", "Transform", "Light", nullptr);
    m_Objects.push_back(gameObject->GetInstanceID());
    Light* light = gameObject->QueryComponent<Light>();
    light->SetType(kLightSpot);
    light->SetRange(10.0f);
    light->SetSpotAngle(90.0f);
    // Refreshes the values derived from the spot angle, which was changed just above.
    light->UpdateSpotConstants();
    Matrix4x4f lightToWorld;
    lightToWorld.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Vector3f points[5];
    CalculateSpotLightPyramid(*light, lightToWorld, points);
    // Half angle 45 degrees: cotangent 1, so h equals the range.
    ExpectNear3(points[0], Vector3f(1.0f, 2.0f, 3.0f));
    // Each corner is the light position plus or minus 10 in x and y and plus 10 in z: 1 - 10 = -9,
    // 2 - 10 = -8, 3 + 10 = 13. The four run around the base in order.
    ExpectNear3(points[1], Vector3f(-9.0f, -8.0f, 13.0f));
    ExpectNear3(points[2], Vector3f(11.0f, -8.0f, 13.0f));
    ExpectNear3(points[3], Vector3f(11.0f, 12.0f, 13.0f));
    ExpectNear3(points[4], Vector3f(-9.0f, 12.0f, 13.0f));

    GlobalShaderKeywords.Reset();
    // Turns on each shadow keyword first, so that ShadowKeywordsOff has something to clear;
    // afterwards only SHADOWS_OFF may be on.
    for (int i = 0; i < kShadowKeywordCount; ++i)
        GlobalShaderKeywords.Enable(GetShadowKeywordIndex(static_cast<ShadowKeyword>(i)));
    ShadowKeywordsOff();
    EXPECT_EQ(GetShadowKeywordIndex(kShadowKeywordOff), GetShaderKeywordIndex("SHADOWS_OFF"));
    EXPECT_TRUE(GlobalShaderKeywords.IsEnabled(GetShaderKeywordIndex("SHADOWS_OFF")));
    for (const char* name : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT",
                             "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE"})
        EXPECT_FALSE(GlobalShaderKeywords.IsEnabled(GetShaderKeywordIndex(name))) << name;

    // The normal is the plain cross product, not normalised: its length of 6 is twice the
    // triangle's area of 3.
    EXPECT_EQ(TriangleNormal(Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 3, 0)), Vector3f(0, 0, 6));

    ShadowSettings shadows;
    // Moves two fields off their defaults so that Reset has to restore them.
    shadows.m_Type = 2;
    shadows.m_Bias = 9.0f;
    shadows.Reset();
    EXPECT_EQ(shadows.m_Type, 0);
    EXPECT_EQ(shadows.m_Resolution, -1);
    EXPECT_FLOAT_EQ(shadows.m_Strength, 1.0f);
    EXPECT_FLOAT_EQ(shadows.m_Bias, 0.05f);
    EXPECT_FLOAT_EQ(shadows.m_Softness, 4.0f);
    EXPECT_FLOAT_EQ(shadows.m_SoftnessFade, 1.0f);
}

TEST(MemoryBlockTest, GrowsByDoublingOrTwiceTheNeedAndKeepsContents)
{
    MemoryBlock block(64);
    EXPECT_EQ(block.GetCapacity(), 64u);
    const uint32_t first = 0xdeadbeef;
    const size_t firstOffset = block.Append(&first, sizeof(first));
    EXPECT_EQ(firstOffset, 0u);
    // Reserves bytes without copying any: 4 + 60 fills the 64 exactly, which does not yet grow the
    // block.
    const size_t fill = block.Append(60);
    EXPECT_EQ(fill, 4u);
    EXPECT_EQ(block.GetCapacity(), 64u);

    // One byte more than fits: twice the capacity.
    const size_t next = block.Append(1);
    EXPECT_EQ(next, 64u);
    EXPECT_EQ(block.GetCapacity(), 128u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block.GetData()) % 16u, 0u);
    // Read back through the offset, since growing may move the storage and leave old pointers
    // dangling.
    EXPECT_EQ(*block.At<uint32_t>(firstOffset), first);

    // A request past twice the capacity: twice the needed size.
    const size_t large = block.Append(1000);
    EXPECT_EQ(large, 65u);
    // 65 + 1000 = 1065 bytes are needed, more than twice 128, so the capacity becomes 2130.
    EXPECT_EQ(block.GetCapacity(), 2u * 1065u);
    EXPECT_EQ(*block.At<uint32_t>(firstOffset), first);

    // Shrinking the used size keeps the capacity, and the next append continues at offset 4.
    block.SetUsedSize(4);
    EXPECT_EQ(block.GetUsedSize(), 4u);
    EXPECT_EQ(block.GetCapacity(), 2u * 1065u);
    EXPECT_EQ(block.Append(4), 4u);
    block.Clear();
    EXPECT_EQ(block.GetUsedSize(), 0u);

    MemoryBlock empty;
    EXPECT_EQ(empty.Append(8), 0u);
    // Twice the 8 bytes needed, by the same rule as the large request above.
    EXPECT_EQ(empty.GetCapacity(), 16u);
}
} // namespace
