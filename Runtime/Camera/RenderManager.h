#pragma once

class Camera;

// Keeps the camera being rendered; none outside camera rendering.
class RenderManager
{
public:
    Camera* GetCurrentCameraPtr() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }

private:
    Camera* m_CurrentCamera = nullptr;
};

RenderManager& GetRenderManager();
