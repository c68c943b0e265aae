#pragma once

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"

class RenderTexture;

// What shaders read of the camera being rendered: its viewport, the rectangle of its target,
// whether it renders in HDR, and its projection. The camera component fills these.
class Camera
{
public:
    Camera() = default;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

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
    Rectf m_PixelRect;
    Rectf m_ScreenRect;
    RenderTexture* m_TargetTexture = nullptr;
    bool m_HDR = false;
    bool m_UsingHDR = false;
    Matrix4x4f m_Projection;
};
