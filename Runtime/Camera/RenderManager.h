#pragma once

#include "Runtime/BaseClasses/GameManager.h"

class Camera;

// The global manager of rendering (manager-table slot 6). It keeps the camera being rendered;
// none outside camera rendering. Read from the main data file with the other essential managers.
class RenderManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RenderManager, GlobalGameManager, 30)
    DECLARE_OBJECT_SERIALIZE()
public:
    RenderManager(MemoryLabel label, ObjectCreationMode mode);

    Camera* GetCurrentCameraPtr() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }

private:
    Camera* m_CurrentCamera = nullptr;
};

// The manager of slot 6. Before one is loaded (tools, and tests that render without main data)
// a detached manager that is in no table and has no instance ID stands in, so rendering code
// never has to test for it.
RenderManager& GetRenderManager();
// Null while slot 6 is empty.
RenderManager* GetRenderManagerPtr();

void RegisterRenderManagerClass();
void RegisterRenderManagerCallbacks();
