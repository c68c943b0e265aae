/*
 * Converts points between world space and viewport pixels, and sets the device viewport and
 * matrices for drawing in pixels. Unprojection runs in two steps: BeginUnprojection finds one
 * world point under the screen position and stores it in a ScreenUnprojection, then
 * UnprojectAtDepth slides that point to the wanted depth. The point conversions depend on their
 * arguments alone, while the drawing helpers change the device and read its active render texture
 * to choose flip and offset direction.
 */
#include "Runtime/Camera/CameraUtil.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/ScreenManager.h"

#include <algorithm>
#include <cmath>

namespace
{
// A degenerate camera (empty viewport, zero field of view or aspect) leaves non-finite matrices;
// what passes through them is no result.
bool AllFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Zeroes the output so that a failed conversion never hands back a partial or non-finite point.
bool Fail(Vector3f& out)
{
    out = Vector3f(0.0f, 0.0f, 0.0f);
    return false;
}
} // namespace

bool ProjectPoint(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                  const RectInt& viewport, Vector3f& out)
{
    Vector3f clip;
    if (!worldToClip.PerspectiveMultiplyPoint3(p, clip))
    {
        out = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    // Maps clip -1..1 onto the viewport: with x 0 and width 800, clip 0.5 gives 1.5 * 800 * 0.5 =
    // 600.
    out.x = static_cast<float>(viewport.x) + (clip.x + 1.0f) * static_cast<float>(viewport.width) * 0.5f;
    out.y = static_cast<float>(viewport.y) + (clip.y + 1.0f) * static_cast<float>(viewport.height) * 0.5f;
    // The camera looks down its negative Z axis, hence the minus. Nothing here rejects a negative
    // z, so a caller must test its sign to know that the point is in front.
    out.z = -Dot(cameraToWorld.GetAxisZ(), p - cameraToWorld.GetPosition());
    if (!AllFinite(out))
        return Fail(out);
    return true;
}

// On false the contents of u are incomplete and must not reach UnprojectAtDepth.
bool BeginUnprojection(float x, float y, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                       const RectInt& viewport, ScreenUnprojection& u)
{
    // An empty viewport has no screen to unproject from.
    if (viewport.width <= 0 || viewport.height <= 0)
        return false;
    // Inverts the mapping of ProjectPoint: pixel 600 of 800 gives 0.5. The clip depth only picks a
    // point on the line; UnprojectAtDepth replaces it with the real depth.
    const Vector3f clip((x - static_cast<float>(viewport.x)) * 2.0f / static_cast<float>(viewport.width) - 1.0f,
                        (y - static_cast<float>(viewport.y)) * 2.0f / static_cast<float>(viewport.height) - 1.0f,
                        0.95f);
    if (!clipToWorld.PerspectiveMultiplyPoint3(clip, u.q) || !AllFinite(u.q))
        return false;
    u.position = cameraToWorld.GetPosition();
    u.axis = cameraToWorld.GetAxisZ();
    u.t = -Dot(u.axis, u.q - u.position);
    // Written as a negated comparison so that NaN fails too; UnprojectAtDepth divides by t.
    if (!(std::fabs(u.t) >= 1.0e-6f))
        return false;
    // A bottom row other than 0, 0, 0, 1 means that the inverse divides by w, so the view lines
    // meet at the camera instead of running parallel.
    u.projective = clipToWorld[3] != 0.0f || clipToWorld[7] != 0.0f || clipToWorld[11] != 0.0f ||
                   clipToWorld[15] != 1.0f;
    return true;
}

bool UnprojectAtDepth(const ScreenUnprojection& u, float z, Vector3f& out)
{
    // Perspective scales the line from the camera through q: with t 10 and z 5 the result lies
    // halfway. Otherwise q moves along the backward axis: with t 10 and z 4 it comes 6 closer,
    // leaving depth 4.
    if (u.projective)
        out = u.position + (u.q - u.position) * (z / u.t);
    else
        out = u.q + u.axis * (u.t - z);
    if (!AllFinite(out))
        return Fail(out);
    return true;
}

bool UnprojectPoint(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                    const RectInt& viewport, Vector3f& out)
{
    ScreenUnprojection unprojection;
    if (!BeginUnprojection(s.x, s.y, cameraToWorld, clipToWorld, viewport, unprojection))
        return Fail(out);
    return UnprojectAtDepth(unprojection, s.z, out);
}

RectInt FlipRectForDevice(GfxDevice& device, const RectInt& rect)
{
    // Both GL devices consult their readback flip.
    if (device.GetActiveRenderTexture() != nullptr || !device.GetReadbackFlip())
        return rect;
    // Without a screen manager the height counts as 0, so a rect with y of 0 or more comes out
    // empty.
    const int screenHeight = GetScreenManagerPtr() != nullptr ? GetScreenManager().GetHeight() : 0;
    const int top = screenHeight - rect.y - static_cast<int>(rect.height);
    const int bottom = screenHeight - rect.y;
    RectInt out = rect;
    // Cuts off what falls below 0: on a 600 high screen, y 500 and height 200 give top -100 and
    // bottom 100, so y 0 and height 100.
    out.y = std::max(top, 0);
    // A rect wholly above the screen would wrap as unsigned.
    out.height = static_cast<std::uint32_t>(std::max(bottom - out.y, 0));
    return out;
}

void SetGLViewport(const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    const RectInt flipped = FlipRectForDevice(device, RectfToRectInt(rect));
    device.SetViewport(flipped.x, flipped.y, static_cast<int>(flipped.width), static_cast<int>(flipped.height));
}

void GetHalfTexelOffset(float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    if (!IsGfxDevice() || !GetGfxDevice().GetHalfTexelOffset())
        return;
    // The direction depends on the active target, so the target must be set before the offset is
    // asked for.
    const float offset = GetGfxDevice().GetActiveRenderTexture() != nullptr ? 0.5f : -0.5f;
    x = offset;
    y = offset;
}

// Multiplying by the matrix scale turns the pixel offset into clip units: at a scale of 2/800,
// half a pixel becomes 0.00125. This suits an orthographic matrix, whose elements 12 and 13 are
// its translation.
void ApplyHalfTexelOffset(bool flip, Matrix4x4f& matrix)
{
    float x;
    float y;
    GetHalfTexelOffset(x, y);
    if (flip)
        y = -y;
    // Devices without the offset (both GL devices) leave the matrix as it is.
    if (x != 0.0f)
        matrix[12] -= matrix[0] * x;
    if (y != 0.0f)
        matrix[13] -= matrix[5] * y;
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setIdentityView, bool flip)
{
    Matrix4x4f matrix = rect.ToOrthoMatrix();
    ApplyHalfTexelOffset(flip, matrix);
    device.SetProjectionMatrix(matrix);
    if (setIdentityView)
        device.SetViewMatrix(Matrix4x4f::identity);
}

void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool noOffset)
{
    GfxDevice& device = GetGfxDevice();
    float dx = 0.0f;
    float dy = 0.0f;
    if (device.GetHalfTexelOffset() && !noOffset)
    {
        int viewport[4];
        device.GetViewport(viewport);
        // Half a pixel in the 0..1 range of this projection, taken from the current viewport,
        // which must therefore be set first. A zero size gives no offset instead of a division by
        // zero.
        dx = viewport[2] != 0 ? 0.5f / static_cast<float>(viewport[2]) : 0.0f;
        dy = viewport[3] != 0 ? 0.5f / static_cast<float>(viewport[3]) : 0.0f;
        if (device.GetActiveRenderTexture() == nullptr)
        {
            dx = -dx;
            dy = -dy;
        }
    }
    Matrix4x4f matrix;
    matrix.SetOrtho(dx, dx + 1.0f, dy, dy + 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(matrix);
    device.SetViewMatrix(Matrix4x4f::identity);
}

// Overwrites the viewport, projection and view without saving them. DeviceMatrixState can bring
// back the matrices, but not the viewport.
void SetupPixelCorrectCoordinates()
{
    const Rectf window = GetRenderManager().GetWindowRect();
    SetGLViewport(window);
    LoadPixelMatrix(window, GetGfxDevice(), true, false);
}

Rectf GetCameraOrWindowRect(const Camera* camera)
{
    return camera != nullptr ? camera->GetPixelRect() : GetRenderManager().GetWindowRectAtOrigin();
}

// Holds one set of matrices: a second Save overwrites the first, so nested drawing needs an object
// for each level.
void DeviceMatrixState::Save()
{
    GfxDevice& device = GetGfxDevice();
    m_View = device.GetViewMatrix();
    m_World = device.GetWorldMatrix();
    m_Projection = device.GetProjectionMatrix();
}

void DeviceMatrixState::Restore() const
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(m_View);
    device.SetWorldMatrix(m_World);
    device.SetProjectionMatrix(m_Projection);
}
