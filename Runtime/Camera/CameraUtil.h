#pragma once

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>

class Camera;
class GfxDevice;

// A device rectangle: pixel position and size.
struct RectInt
{
    int x = 0;
    int y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const RectInt& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

// Screen position of p in the viewport (x, y), with z its distance in front of the camera;
// false (and zero) when p lies in the camera plane.
bool ProjectPoint(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                  const RectInt& viewport, Vector3f& out);
// The world point at the screen position s.xy, s.z in front of the camera; false (and zero)
// when it cannot be found.
bool UnprojectPoint(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                    const RectInt& viewport, Vector3f& out);
// UnprojectPoint in two halves, for several depths along one screen position (a ray's two
// points): the first does all that depends on the position alone, the second the depth. The
// same arithmetic, so the points are those UnprojectPoint gives bit for bit.
struct ScreenUnprojection
{
    Vector3f q;
    Vector3f position;
    Vector3f axis;
    float t = 0.0f;
    bool projective = false;
};
bool BeginUnprojection(float x, float y, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                       const RectInt& viewport, ScreenUnprojection& unprojection);
bool UnprojectAtDepth(const ScreenUnprojection& unprojection, float z, Vector3f& out);

// Positions round half up, sizes truncate after adding a half; negative sizes give 0.
// Inline: the conversions round the pixel rect on every call.
inline RectInt RectfToRectInt(const Rectf& rect)
{
    // Round half up; below zero the float is truncated toward zero after the shift, so round down.
    auto position = [](float value) {
        const float shifted = value + 0.5f;
        if (shifted >= 0.0f)
            return static_cast<int>(shifted);
        return static_cast<int>(shifted - 0.99999994f);
    };
    auto size = [](float value) -> std::uint32_t {
        const float shifted = value + 0.5f;
        // Converting a negative float to unsigned is undefined: an inverted rect is empty.
        if (!(shifted >= 1.0f))
            return 0;
        return static_cast<std::uint32_t>(shifted);
    };
    RectInt out;
    out.x = position(rect.x);
    out.y = position(rect.y);
    out.width = size(rect.width);
    out.height = size(rect.height);
    return out;
}
// To the device's origin: unchanged while a render texture is active or the device reads back
// unflipped; else mirrored in the screen height.
RectInt FlipRectForDevice(GfxDevice& device, const RectInt& rect);
void SetGLViewport(const Rectf& rect);

// (0, 0) on devices without half-texel offsets (both GL devices).
void GetHalfTexelOffset(float& x, float& y);
void ApplyHalfTexelOffset(bool flip, Matrix4x4f& matrix);
// Pixel-exact orthographic projection of the rect (near -1, far 100).
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flip);
void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noOffset);
// Viewport and pixel matrix of the whole window.
void SetupPixelCorrectCoordinates();

// The camera's pixel rect, or the window rect at the origin without a camera.
Rectf GetCameraOrWindowRect(const Camera* camera);

// The device's view, world and projection matrices, saved around temporary drawing.
class DeviceMatrixState
{
public:
    void Save();
    // View first: setting it resets the world matrix.
    void Restore() const;

private:
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};
