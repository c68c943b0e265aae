#pragma once

#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector3f.h"

class Camera;
class Light;

// The camera as the shadow code and the light search see it: matrices, a frustum cut at the
// shadow distance, the per-layer culling distances and a fade sphere.
struct ShadowCameraData
{
    Camera* camera = nullptr;
    Matrix4x4f clipToWorld;
    Matrix4x4f worldToClip;
    Vector3f viewPosition;
    Vector3f viewDirection;
    float viewWidth = 0.0f;
    float viewHeight = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    float farPlaneOffset = 0.0f;
    Plane cameraFrustumPlanes[6];
    Plane shadowFrustumPlanes[6];
    Vector3f fadeCenter;
    float fadeRadius = 0.0f;
    float fadeRadiusSquared = 0.0f;
    bool hasFadeCenter = false;
    float shadowDistance = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    float shadowRangeFraction = 0.0f;
};

enum ShadowKeyword
{
    kShadowKeywordOff = 0,
    kShadowKeywordDepth,
    kShadowKeywordScreen,
    kShadowKeywordCube,
    kShadowKeywordSoft,
    kShadowKeywordSplitSpheres,
    kShadowKeywordNative,
    kShadowKeywordCount
};

// Resolves the shadow keyword indices (done once at start-up; later calls return the same).
void InitShadowKeywords();
int GetShadowKeywordIndex(ShadowKeyword keyword);

void SetupShadowCameraData(Camera& camera, const Vector3f& viewPosition, ShadowCameraData& data);
float GetShadowDistance(const Camera& camera);
// False, with centre and radius untouched, when the quality level projects no fade sphere.
bool CalculateShadowFadeCenter(const Camera& camera, Vector3f& outCenter, float& inOutRadius);
float ShadowFovFactor(const Camera& camera);
// The apex, then the four far corners of the light's cone pyramid, through lightToWorld.
void CalculateSpotLightPyramid(const Light& light, const Matrix4x4f& lightToWorld, Vector3f out[5]);
void ShadowKeywordsOff();
