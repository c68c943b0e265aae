#include "Runtime/Camera/LightManager.h"

#include "Runtime/Camera/Light.h"

void LightManager::AddLight(Light& light)
{
    m_Lights.PushBack(light);
    UpdateMainLight(light);
}

void LightManager::RemoveLight(Light& light)
{
    light.RemoveFromList();
    if (m_MainLight == &light)
        RecalculateMainLight();
}

void LightManager::UpdateMainLight(Light& light)
{
    float brightness = 0.0f;
    if (light.GetType() == kLightDirectional && light.GetRenderMode() != kLightRenderModeNotImportant &&
        light.GetLightmappingForRender() != 2)
    {
        const ColorRGBAf& color = light.GetColor();
        brightness = (0.3f * color.r + 0.59f * color.g + 0.11f * color.b) * light.GetIntensity();
        if (light.GetShadowType() != 0)
            brightness *= 16.0f;
    }
    if (m_MainLight == &light && brightness < m_MainLightBrightness)
    {
        RecalculateMainLight();
        return;
    }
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
