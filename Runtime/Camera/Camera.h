#pragma once

#include <cstdint>

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"

class RenderTexture;

// The camera component (class 20): one view of the scene. This is what the engine uses of it so
// far: the projection settings scripts set, the layers it sees and what it clears, its viewport,
// the rectangle of its target, HDR, and its projection, which shaders read while it renders.
class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour, 20)
public:
    Camera(MemoryLabel label, ObjectCreationMode mode);

    // Joining the render manager's camera lists comes with rendering; nothing to do before.
    void AddToUpdateLists() override {}
    void RemoveFromUpdateLists() override {}

    // Stored as given, without a range check; the projection follows on its next read.
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float degrees);
    float GetNear() const { return m_NearClip; }
    void SetNear(float distance);
    float GetFar() const { return m_FarClip; }
    void SetFar(float distance);
    bool IsProjectionDirty() const { return m_ProjectionDirty; }
    bool IsWorldToClipDirty() const { return m_WorldToClipDirty; }

    // 1 skybox, 2 solid colour, 3 depth only, 4 nothing.
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    // Bit n set: the camera sees layer n.
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }

    // The viewport in pixels.
    const Rectf& GetPixelRect() const { return m_PixelRect; }
    void SetPixelRect(const Rectf& rect) { m_PixelRect = rect; }

    // The whole target render texture when the camera has one, else its screen rectangle.
    Rectf GetCameraTargetRect() const;
    RenderTexture* GetTargetTexture() const { return m_TargetTexture; }
    void SetTargetTexture(RenderTexture* texture) { m_TargetTexture = texture; }
    void SetScreenRect(const Rectf& rect) { m_ScreenRect = rect; }

    // The camera renders in HDR when both are on: its own setting, and the render path's
    // support for it.
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    void SetUsingHDR(bool hdr) { m_UsingHDR = hdr; }

    const Matrix4x4f& GetProjectionMatrix() const { return m_Projection; }
    void SetProjectionMatrix(const Matrix4x4f& projection) { m_Projection = projection; }

private:
    uint32_t m_ClearFlags = 1;
    uint32_t m_CullingMask = 0xffffffffu;
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    bool m_ProjectionDirty = true;
    bool m_WorldToClipDirty = true;
    Rectf m_PixelRect;
    Rectf m_ScreenRect;
    RenderTexture* m_TargetTexture = nullptr;
    bool m_HDR = false;
    bool m_UsingHDR = false;
    Matrix4x4f m_Projection;
};

void RegisterCameraClass();
void RegisterCameraCallbacks();
