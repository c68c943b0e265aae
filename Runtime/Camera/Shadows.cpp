/*
 * Derives from a camera, a light and the quality level the values that shadow rendering works
 * with. SetupShadowCameraData fills its struct in steps that build on each other: the shadow
 * distance, the clip matrices, the frustum planes taken from them, and then the fade sphere and
 * layer distances. The distance and the sphere read the current quality level on every call, so a
 * changed level takes effect at the next setup. Keyword indices are looked up once and kept in one
 * static table that the keyword functions share.
 */
#include "Runtime/Camera/Shadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>

namespace
{
// The order must match the ShadowKeyword enum: the index found for name i is stored in slot i and
// read back by enum value.
const char* const kShadowKeywordNames[kShadowKeywordCount] = {
    "SHADOWS_OFF",  "SHADOWS_DEPTH",         "SHADOWS_SCREEN", "SHADOWS_CUBE",
    "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
};

struct ShadowKeywordIndices
{
    int index[kShadowKeywordCount] = {};
    bool resolved = false;
};

ShadowKeywordIndices& ShadowKeywords()
{
    static ShadowKeywordIndices keywords;
    return keywords;
}

// Without a quality manager the defaults of a fresh level stand.
const QualitySetting& CurrentQuality()
{
    // Static because the function returns a reference, which must outlive the call.
    static const QualitySetting kDefaultLevel;
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality ? quality->GetCurrent() : kDefaultLevel;
}
} // namespace

void InitShadowKeywords()
{
    ShadowKeywordIndices& keywords = ShadowKeywords();
    if (keywords.resolved)
        return;
    for (int i = 0; i < kShadowKeywordCount; ++i)
        keywords.index[i] = GetShaderKeywordIndex(kShadowKeywordNames[i]);
    keywords.resolved = true;
}

int GetShadowKeywordIndex(ShadowKeyword keyword)
{
    // Resolving here lets callers skip InitShadowKeywords. The keyword must be below
    // kShadowKeywordCount, since the array access is unchecked.
    InitShadowKeywords();
    return ShadowKeywords().index[keyword];
}

float GetShadowDistance(const Camera& camera)
{
    return std::min(camera.GetFar(), CurrentQuality().m_ShadowDistance);
}

float ShadowFovFactor(const Camera& camera)
{
    // Runs from 0.4 for a very narrow view down to 0 at 180 degrees; a 60 degree view gives (1 -
    // 1/3) * 0.4, about 0.267.
    return std::clamp(1.0f - camera.GetFov() / 180.0f, 0.0f, 1.0f) * 0.4f;
}

bool CalculateShadowFadeCenter(const Camera& camera, Vector3f& outCenter, float& inOutRadius)
{
    if (CurrentQuality().m_ShadowProjection == 0)
        return false;
    const float distance = GetShadowDistance(camera);
    const float k = ShadowFovFactor(camera);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The camera-to-world rotation applied to (0, 0, -k d).
    outCenter = camera.GetPosition() - cameraToWorld.GetAxisZ() * (k * distance);
    // The centre offset and the radius add up to the full distance, so the sphere meets the shadow
    // distance on the view axis. With distance 150 and a 60 degree view the centre lies 40 ahead
    // and the radius is 110.
    inOutRadius = distance * (1.0f - k);
    return true;
}

void SetupShadowCameraData(Camera& camera, const Vector3f& viewPosition, ShadowCameraData& data)
{
    data.camera = &camera;
    data.shadowDistance = GetShadowDistance(camera);
    data.viewPosition = viewPosition;
    data.viewDirection = -camera.GetCameraToWorldMatrix().GetAxisZ();
    const Rectf pixelRect = camera.GetPixelRect();
    data.viewWidth = pixelRect.width;
    data.viewHeight = pixelRect.height;
    data.projectionNear = camera.GetProjectionNear();
    data.projectionFar = camera.GetProjectionFar();
    data.shadowRangeFraction = data.shadowDistance / data.projectionFar;

    data.worldToClip = camera.GetWorldToClipMatrix();
    InvertMatrix4x4Full(data.worldToClip, data.clipToWorld);

    // A plain frustum has each far corner where its near corner, pushed out from the view
    // position by far / near, lands; anything else (an oblique or custom projection) is
    // replaced by the camera's own perspective for the shadow frustum.
    Vector3f corners[8];
    TransformClipCubeCorners(data.clipToWorld, corners);
    const float ratio = data.projectionFar / data.projectionNear;
    bool plainFrustum = true;
    for (int i = 0; i < 4; ++i)
    {
        const Vector3f& nearCorner = corners[i];
        const Vector3f& farCorner = corners[i + 4];
        const Vector3f expected = viewPosition + (nearCorner - viewPosition) * ratio;
        // Both sides are squared, so 0.01 allows a far corner to be off by a tenth of the length
        // of its near-to-far edge.
        if (SqrMagnitude(expected - farCorner) > 0.01f * SqrMagnitude(farCorner - nearCorner))
            plainFrustum = false;
    }
    if (!plainFrustum)
    {
        Matrix4x4f projection;
        camera.CalculateProjectionMatrix(camera.GetNear(), camera.GetFar(), projection);
        data.worldToClip = projection;
        data.worldToClip *= camera.GetWorldToCameraMatrix();
        InvertMatrix4x4Full(data.worldToClip, data.clipToWorld);
    }

    // Must follow the projection check, because the planes come from whichever worldToClip that
    // check left in place.
    camera.CalculateFrustumPlanes(data.shadowFrustumPlanes, data.worldToClip, data.shadowDistance,
                                  data.farPlaneOffset, true);
    std::copy(data.shadowFrustumPlanes, data.shadowFrustumPlanes + 6, data.cameraFrustumPlanes);
    // The two plane sets differ only here: the shadow set ends at the shadow distance, the camera
    // set at the camera's far distance.
    data.cameraFrustumPlanes[5].distance = data.farPlaneOffset + camera.GetFar();

    data.fadeCenter = Vector3f(0.0f, 0.0f, 0.0f);
    // Stands when there is no fade sphere: large enough to take in any practical scene, while its
    // square, 1e30, still fits a float.
    float radius = 1e15f;
    data.hasFadeCenter = CalculateShadowFadeCenter(camera, data.fadeCenter, radius);
    data.fadeRadius = radius;
    data.fadeRadiusSquared = radius * radius;

    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + 32, data.layerCullDistances);
    data.layerCullSpherical = camera.GetLayerCullSpherical();
}

void CalculateSpotLightPyramid(const Light& light, const Matrix4x4f& lightToWorld, Vector3f out[5])
{
    const float d = light.GetRange();
    // Range times the tangent of the half angle. A 90 degree spot has a cotangent of 1, so at
    // range 10 the far corners sit 10 to each side of the axis.
    const float h = d / light.GetCotanHalfSpotAngle();
    out[0] = lightToWorld.GetPosition();
    out[1] = lightToWorld.MultiplyPoint3(Vector3f(-h, -h, d));
    out[2] = lightToWorld.MultiplyPoint3(Vector3f(h, -h, d));
    out[3] = lightToWorld.MultiplyPoint3(Vector3f(h, h, d));
    out[4] = lightToWorld.MultiplyPoint3(Vector3f(-h, h, d));
}

void ShadowKeywordsOff()
{
    // Exactly one of the shadow keywords, the off variant, is left enabled; the loop relies on it
    // being the first enum value.
    GlobalShaderKeywords.Enable(GetShadowKeywordIndex(kShadowKeywordOff));
    for (int i = kShadowKeywordDepth; i < kShadowKeywordCount; ++i)
        GlobalShaderKeywords.Disable(GetShadowKeywordIndex(static_cast<ShadowKeyword>(i)));
}
