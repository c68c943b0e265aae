#pragma once

#include "Runtime/Utilities/LinkedList.h"

class Light;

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

private:
    LinkedList<Light> m_Lights;
    Light* m_MainLight = nullptr;
    float m_MainLightBrightness = 0.0f;
};
