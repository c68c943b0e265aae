#pragma once

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"

#include <vector>

// What the screen capture needs of the render manager and its cameras: the window rectangle, the
// on-screen camera list, rendering it, and each camera's viewport and projection. Cameras are
// named by instance ID, as the render manager's list keeps them; a destroyed camera no longer
// resolves. The camera code installs its implementation; without one nothing can be rendered.
class RenderManagerHooks
{
public:
    virtual ~RenderManagerHooks() = default;

    // In pixels.
    virtual Rectf GetWindowRect() = 0;
    // The device's screen manager sets it whenever the size follows a rotation.
    virtual void SetWindowRect(const Rectf&) {}
    // The camera list in render order.
    virtual void GetCameras(std::vector<int>& cameras) = 0;
    // RenderManager::RenderCameras.
    virtual void RenderCameras() = 0;

    // The operations below do nothing (and answer defaults) for a camera that does not resolve.
    virtual bool CameraExists(int camera) = 0;
    virtual Rectf GetNormalizedViewportRect(int camera) = 0;
    virtual void SetNormalizedViewportRect(int camera, const Rectf& rect) = 0;
    virtual bool IsOrthographic(int camera) = 0;
    // The viewport in pixels.
    virtual Rectf GetPixelRect(int camera) = 0;
    // Column-major; recomputed first when the projection is implicit and dirty.
    virtual Matrix4x4f GetProjectionMatrix(int camera) = 0;
    // A custom projection: the camera stops deriving it.
    virtual void SetProjectionMatrix(int camera, const Matrix4x4f& projection) = 0;
    // Back to the implicit projection (implicit flag and both dirty flags set).
    virtual void ResetProjectionMatrix(int camera) = 0;
};

// Null when no implementation is installed.
RenderManagerHooks* GetRenderManagerHooks();
void SetRenderManagerHooks(RenderManagerHooks* hooks);
