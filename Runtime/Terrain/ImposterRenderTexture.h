#pragma once

#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"

#include <vector>

class Camera;
class RenderTexture;
class TreeDatabase;

// One picture per tree prototype, side by side in one render texture, taken by a hidden
// orthographic camera from the viewing camera's pitch and yaw; far trees are drawn as quads
// textured from it. Inert (no texture, no camera) where the device cannot render to textures or
// run vertex programs.
class ImposterRenderTexture
{
public:
    static constexpr int kImageHeight = 256;
    static constexpr int kMaxWidth = 2048;

    explicit ImposterRenderTexture(TreeDatabase& database);
    ~ImposterRenderTexture();
    ImposterRenderTexture(const ImposterRenderTexture&) = delete;
    ImposterRenderTexture& operator=(const ImposterRenderTexture&) = delete;

    // Re-renders the pictures when the camera turned by 0.1 degree or more, or after invalidation.
    void UpdateImposters(Camera& camera);
    // k1 = 1 - cos(pitch) and the weight of the camera's up direction in the billboards.
    void GetBillboardParams(float& k1, float& k2) const;
    void InvalidateAngles();

    bool IsSupported() const { return m_Supported; }
    RenderTexture* GetTexture() const { return m_Texture; }
    Camera* GetCamera() const { return m_Camera; }
    const std::vector<Rectf>& GetAreas() const { return m_Areas; }
    const Matrix4x4f& GetCameraMatrix() const { return m_CameraMatrix; }
    float GetCachedPitch() const { return m_CachedPitch; }
    float GetCachedYaw() const { return m_CachedYaw; }
    // How often the pictures were rendered.
    int GetRenderCount() const { return m_RenderCount; }

private:
    void RenderPrototype(int index);

    TreeDatabase& m_Database;
    std::vector<Rectf> m_Areas;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Texture = nullptr;
    bool m_Supported = false;
    float m_CachedPitch;
    float m_CachedYaw;
    Matrix4x4f m_CameraMatrix;
    int m_RenderCount = 0;
    int m_CameraObjectID = 0;
    int m_TextureID = 0;
};

// The width of the imposter texture and the prototypes' normalised areas in it, from the
// prototypes' aspects (a non-finite aspect counts as 1).
int ComputeImposterLayout(const std::vector<float>& aspects, std::vector<Rectf>& areas);
