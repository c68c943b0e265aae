#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Utilities/LinkedList.h"

#include <list>
#include <map>
#include <vector>

class Camera;

// Something the render loops call at the render-queue position it registered with.
class Renderable
{
public:
    virtual ~Renderable() = default;
    virtual void RenderRenderable(int queue) = 0;
};

// The global manager of rendering (manager-table slot 6): the cameras in two depth-sorted lists
// (by instance ID, so a destroyed camera is skipped), the current camera, the window and
// viewport rectangles, the renderables at queue positions and the OnRenderObject behaviours.
class RenderManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(RenderManager, GlobalGameManager, 30)
    DECLARE_OBJECT_SERIALIZE()
public:
    using CameraList = std::list<int>;
    using Renderables = std::multimap<int, Renderable*>;

    RenderManager(MemoryLabel label, ObjectCreationMode mode);
    ~RenderManager() override;

    Camera* GetCurrentCameraPtr() const { return m_CurrentCamera; }
    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }

    // Inside a camera loop both only queue the change; it applies when the loop ends.
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);

    void AddRenderable(int queue, Renderable* renderable);
    // Every entry of it, whatever its queue.
    void RemoveRenderable(Renderable* renderable);
    const Renderables& GetRenderables() const { return m_Renderables; }

    // The on-screen cameras that resolve adjust an implicit aspect.
    void SetWindowRect(const Rectf& window);
    void SetWindowRect(const Rectf& window, const Rectf& viewport);
    const Rectf& GetWindowRect() const { return m_WindowRect; }
    Rectf GetWindowRectAtOrigin() const { return Rectf(0.0f, 0.0f, m_WindowRect.width, m_WindowRect.height); }
    const Rectf& GetViewportRect() const { return m_ViewportRect; }
    const int* GetCurrentViewPort() const { return m_CurrentViewPort; }
    int* GetCurrentViewPortWriteable() { return m_CurrentViewPort; }

    void RenderOffscreenCameras();
    void RenderCameras();
    bool IsInsideCameraLoop() const { return m_InsideRenderLoop; }

    // OnRenderObject of every listed behaviour; one may unlink itself or another meanwhile.
    void InvokeOnRenderObject();
    void AddOnRenderObject(ListNode& node) { m_OnRenderObjectCallbacks.PushBack(node); }

    const CameraList& GetOnscreenCameras() const { return m_Cameras; }
    const CameraList& GetOffscreenCameras() const { return m_OffScreenCameras; }
    // On-screen then off-screen, each in render order, those that resolve.
    void GetAllCameras(std::vector<Camera*>& cameras) const;

private:
    void ApplyCameraListChanges();
    void RenderCameraList(const CameraList& cameras, bool withScene);

    Camera* m_CurrentCamera = nullptr;
    CameraList m_Cameras;
    CameraList m_OffScreenCameras;
    CameraList m_CamerasToAdd;
    CameraList m_CamerasToRemove;
    bool m_InsideRenderLoop = false;
    Rectf m_WindowRect;
    Rectf m_ViewportRect;
    int m_CurrentViewPort[4];
    Renderables m_Renderables;
    LinkedList<Behaviour> m_OnRenderObjectCallbacks;
};

// The manager of slot 6. Before one is loaded (tools, and tests that render without main data)
// a detached manager that is in no table and has no instance ID stands in, so rendering code
// never has to test for it.
RenderManager& GetRenderManager();
// Null while slot 6 is empty.
RenderManager* GetRenderManagerPtr();

// The render manager's answers to the screen, player loop, capture and read-back code; it
// forwards to whichever manager GetRenderManager gives at the time of the call.
void InstallRenderManagerHooks();

void RegisterRenderManagerClass();
void RegisterRenderManagerCallbacks();
