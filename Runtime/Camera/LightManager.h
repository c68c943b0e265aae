#pragma once

#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class Light;
struct ShadowCameraData;

// A light as the camera being rendered sees it.
struct ActiveLight
{
    Light* light = nullptr;
    // The light's volume meets the camera's view.
    bool visible = false;
    // Signed distance of the light's centre along the view direction; -inf for directional.
    float viewDepth = 0.0f;
    AABB bounds;
};

// A light that reaches one object, ranked for it.
struct ObjectLight
{
    Light* light = nullptr;
    float importance = 0.0f;
    bool visible = false;
};

// Every enabled light on an active game object, in order of arrival, and the brightest
// directional light among them (the main light). Held by the scene's render settings.
class LightManager
{
public:
    LightManager() = default;
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    void AddLight(Light& light);
    void RemoveLight(Light& light);
    void UpdateMainLight(Light& light);
    void RecalculateMainLight();

    Light* GetMainLight() const { return m_MainLight; }
    float GetMainLightBrightness() const { return m_MainLightBrightness; }
    LinkedList<Light>& GetAllLights() { return m_Lights; }

    // Around one camera's rendering. The asynchronous search (deferred path only) runs as one
    // job into its own list; End waits for it before freeing both lists.
    void StartLightCulling(const ShadowCameraData& data, bool asynchronous);
    void EndLightCulling();
    void FindActiveLights(const ShadowCameraData& data, std::vector<ActiveLight>& out);

    const std::vector<ActiveLight>& GetActiveLights() const { return m_ActiveLights; }
    bool IsCullingStarted() const { return m_CullingStarted; }
    bool IsCullingAsynchronous() const { return m_CullingAsynchronous; }
    bool IsCullingDone() const { return m_CullingDone; }

private:
    static void* FindActiveLightsJob(void* self);

    LinkedList<Light> m_Lights;
    std::vector<ActiveLight> m_ActiveLights;
    Light* m_MainLight = nullptr;
    float m_MainLightBrightness = 0.0f;
    bool m_CullingStarted = false;
    bool m_CullingAsynchronous = false;
    bool m_CullingDone = false;

    std::vector<ActiveLight> m_AsyncActiveLights;
    const ShadowCameraData* m_AsyncData = nullptr;
    int m_AsyncGroup = -1;
};
