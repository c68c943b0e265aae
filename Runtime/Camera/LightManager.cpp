/*
 * Ranks lights as they arrive, change and leave, and tests them against one camera's view. The
 * main light and its brightness are cached as a pair: another light is compared with that pair
 * alone, while dimming or removing the main light scans the whole list again. StartLightCulling
 * and EndLightCulling bracket a camera's rendering, with the results found either at once or by a
 * job that fills a separate list.
 */
#include "Runtime/Camera/LightManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/JobScheduler.h"

#include <algorithm>
#include <limits>

void LightManager::AddLight(Light& light)
{
    m_Lights.PushBack(light);
    UpdateMainLight(light);
}

void LightManager::RemoveLight(Light& light)
{
    // Unlinked first, or the scan below could choose the departing light again and leave
    // m_MainLight pointing at it.
    light.RemoveFromList();
    if (m_MainLight == &light)
        RecalculateMainLight();
}

void LightManager::UpdateMainLight(Light& light)
{
    // Stays 0 for a light that does not qualify, which the tests below treat as never eligible.
    float brightness = 0.0f;
    if (light.GetType() == kLightDirectional && light.GetRenderMode() != kLightRenderModeNotImportant &&
        light.GetLightmappingForRender() != 2)
    {
        const ColorRGBAf& color = light.GetColor();
        brightness = (0.3f * color.r + 0.59f * color.g + 0.11f * color.b) * light.GetIntensity();
        // Shadows outweigh plain brightness: a white light of intensity 1 scores 16 with shadows
        // and so beats an unshadowed white one of intensity 15.
        if (light.GetShadowType() != 0)
            brightness *= 16.0f;
    }
    // The main light got dimmer, so another may now lead and the cached pair cannot tell which.
    // The scan clears m_MainLight first and visits each light once, so it does not come back into
    // this branch.
    if (m_MainLight == &light && brightness < m_MainLightBrightness)
    {
        RecalculateMainLight();
        return;
    }
    // The strict comparison lets the earlier light in the list win a tie. A main light that grew
    // brighter also passes here, which refreshes its stored brightness.
    if ((m_MainLight == nullptr || brightness > m_MainLightBrightness) && brightness > 0.0f)
    {
        m_MainLight = &light;
        m_MainLightBrightness = brightness;
    }
}

void LightManager::RecalculateMainLight()
{
    m_MainLight = nullptr;
    m_MainLightBrightness = 0.0f;
    for (Light* light : m_Lights)
        UpdateMainLight(*light);
}

void LightManager::StartLightCulling(const ShadowCameraData& data, bool asynchronous)
{
    m_CullingStarted = true;
    if (asynchronous)
    {
        m_CullingAsynchronous = true;
        // Only the address is kept, so the caller's data must stay alive until EndLightCulling.
        // The job also walks m_Lights, so lights must not be added or removed before then.
        m_AsyncData = &data;
        JobScheduler& scheduler = GetJobScheduler();
        m_AsyncGroup = scheduler.AcquireJobGroup(0);
        if (m_AsyncGroup >= 0)
            scheduler.SubmitJob(m_AsyncGroup, &LightManager::FindActiveLightsJob, this, nullptr);
        return;
    }
    FindActiveLights(data, m_ActiveLights);
    m_CullingDone = true;
}

void* LightManager::FindActiveLightsJob(void* self)
{
    LightManager& manager = *static_cast<LightManager*>(self);
    manager.FindActiveLights(*manager.m_AsyncData, manager.m_AsyncActiveLights);
    return nullptr;
}

void LightManager::EndLightCulling()
{
    if (m_AsyncGroup >= 0)
    {
        // Must come before the resets below, because the job still reads m_AsyncData and writes
        // its list.
        GetJobScheduler().WaitForGroup(m_AsyncGroup);
        m_AsyncGroup = -1;
    }
    m_AsyncData = nullptr;
    m_CullingStarted = false;
    m_CullingAsynchronous = false;
    m_CullingDone = false;
    // Swapping with an empty temporary releases the memory, which clear() need not do.
    std::vector<ActiveLight>().swap(m_ActiveLights);
    std::vector<ActiveLight>().swap(m_AsyncActiveLights);
}

void LightManager::FindActiveLights(const ShadowCameraData& data, std::vector<ActiveLight>& out)
{
    out.clear();
    Plane viewPlane;
    viewPlane.SetNormalAndPosition(data.viewDirection, data.viewPosition);
    const float farClip = data.camera != nullptr ? data.camera->GetFar() : 0.0f;
    const float infinity = std::numeric_limits<float>::infinity();
    for (Light* light : m_Lights)
    {
        // These lights get no entry at all, whereas one that merely fails the view tests is still
        // listed with visible false.
        if (light->GetLightmappingForRender() == 2 || light->GetCullingMask() == 0)
            continue;
        ActiveLight active;
        active.light = light;
        if (light->GetType() == kLightDirectional)
        {
            active.visible = true;
            // Infinite depth and bounds express that a directional light has no position and
            // reaches everywhere.
            active.viewDepth = -infinity;
            active.bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(infinity, infinity, infinity));
            out.push_back(active);
            continue;
        }
        Matrix4x4f lightToWorld;
        if (Tovak::GameObject* gameObject = light->GetGameObject())
            if (Transform* transform = gameObject->QueryComponent<Transform>())
                transform->GetLocalToWorldMatrixNoScale(lightToWorld);
        const Vector3f center = lightToWorld.GetPosition();
        float radius = light->GetRange();
        if (light->GetType() == kLightSpot)
            radius *= light->GetInvCosHalfSpotAngle();
        active.visible = IntersectSpherePlaneBounds(center, radius, data.cameraFrustumPlanes, 6);
        active.viewDepth = viewPlane.GetDistanceToPoint(center);
        if (light->GetType() == kLightSpot)
        {
            Vector3f points[5];
            CalculateSpotLightPyramid(*light, lightToWorld, points);
            float nearest = viewPlane.GetDistanceToPoint(points[0]);
            MinMaxAABB box(points[0], points[0]);
            for (int i = 1; i < 5; ++i)
            {
                nearest = std::min(nearest, viewPlane.GetDistanceToPoint(points[i]));
                box.Encapsulate(points[i]);
            }
            // Sphere and pyramid each give a lower limit for the spot's depth, and the larger is
            // the tighter one. With centre depth 20, radius 12 and nearest corner 15, max(8, 15)
            // is 15, so a far clip of 14 hides the light.
            nearest = std::max(active.viewDepth - radius, nearest);
            if (farClip < nearest)
                active.visible = false;
            active.bounds = AABB(box);
        }
        else
        {
            active.bounds = AABB(center, Vector3f(radius, radius, radius));
        }
        out.push_back(active);
    }
}
