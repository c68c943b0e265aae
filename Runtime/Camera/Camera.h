#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/VisibleNode.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector3f.h"

class Cubemap;
class Culler;
class Plane;
struct CullingParameters;
class IntermediateRenderer;
class RenderTexture;
class Shader;
struct ImageFilter;
struct RenderLoop;

namespace Tovak
{
class Material;
}

// Bits of Camera::Render and Camera::StandaloneRender.
enum CameraRenderFlags
{
    // Run the post-scene steps even for a disabled camera component.
    kRenderFlagStandalone = 1,
    // Activate the camera's target and set the device viewport.
    kRenderFlagSetRenderTarget = 2,
    // Prepare the image filters; set internally when no shader is passed.
    kRenderFlagPrepareImageFilters = 4,
    // StandaloneRender only: leave the device state as the render left it.
    kRenderFlagDontRestoreRenderState = 8,
};

// The camera component (class 20): one view of the scene, from its game object's transform,
// projected perspective or orthographic onto a part of the back buffer or a render texture.
class Camera : public Behaviour
{
    DECLARE_OBJECT_CLASS(Camera, Behaviour, 20)
    DECLARE_OBJECT_SERIALIZE()
public:
    Camera(MemoryLabel label, ObjectCreationMode mode);
    ~Camera() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override { Reset(); }
    void Reset();
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    // Projection settings; each marks the projection and world-to-clip dirty.
    float GetFov() const { return m_FieldOfView; }
    void SetFov(float degrees);
    float GetNear() const { return m_NearClip; }
    void SetNear(float distance);
    float GetFar() const { return m_FarClip; }
    void SetFar(float distance);
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float size);
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool orthographic);
    float GetAspect() const { return m_Aspect; }
    void SetAspect(float aspect);
    void ResetAspect();
    void UpdateAspectIfImplicit();
    bool IsProjectionDirty() const { return m_ProjectionDirty; }
    bool IsWorldToClipDirty() const { return m_WorldToClipDirty; }

    // 1 skybox, 2 solid colour, 3 depth only, 4 nothing.
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    void SetBackgroundColor(const ColorRGBAf& color) { m_BackGroundColor = color; }
    // Bit n set: the camera sees layer n.
    uint32_t GetCullingMask() const { return m_CullingMask; }
    void SetCullingMask(uint32_t mask) { m_CullingMask = mask; }
    float GetDepth() const { return m_Depth; }
    // An enabled camera takes its new place in the render order at once.
    void SetDepth(float depth);
    int GetRenderingPath() const { return m_RenderingPath; }
    void SetRenderingPath(int path) { m_RenderingPath = path; }
    int GetDepthTextureMode() const { return m_DepthTextureMode; }
    void SetDepthTextureMode(int mode) { m_DepthTextureMode = mode; }
    bool GetUseOcclusionCulling() const { return m_UseOcclusionCulling; }
    void SetUseOcclusionCulling(bool use) { m_UseOcclusionCulling = use; }
    int GetTransparencySortMode() const { return m_TransparencySortMode; }
    void SetTransparencySortMode(int mode) { m_TransparencySortMode = mode; }
    const float* GetLayerCullDistances() const { return m_LayerCullDistances; }
    void SetLayerCullDistances(const float distances[32]);
    bool GetLayerCullSpherical() const { return m_LayerCullSpherical; }
    void SetLayerCullSpherical(bool spherical) { m_LayerCullSpherical = spherical; }
    const Vector3f& GetVelocity() const { return m_Velocity; }

    // The viewport as fractions of the target.
    const Rectf& GetNormalizedViewportRect() const { return m_NormalizedViewPortRect; }
    void SetNormalizedViewportRect(const Rectf& rect);
    // The viewport in pixels of the target, clipped to it.
    Rectf GetPixelRect() const;
    Rectf GetScreenViewportRect() const { return GetPixelRect(); }
    void SetScreenViewportRect(const Rectf& pixels);
    // The whole target render texture when the camera has one, else its pixel rect.
    Rectf GetCameraTargetRect() const;
    // The full size of the current target when that is not the camera's own target texture.
    Rectf GetCurrentTargetRect() const;

    // Null without a look-up when the camera draws to the screen.
    RenderTexture* GetTargetTexture() const { return m_TargetTexture.IsNull() ? nullptr : ResolveTargetTexture(); }
    // Moves the camera between the on-screen and off-screen lists.
    void SetTargetTexture(RenderTexture* texture);
    RenderTexture* GetCurrentTargetTexture() const { return m_CurrentTargetTexture; }
    void SetCurrentTargetTexture(RenderTexture* texture) { m_CurrentTargetTexture = texture; }
    int GetCubemapFace() const { return m_CubemapFace; }

    void SetReplacementShader(Shader* shader, const std::string& tag);
    void ResetReplacementShader();
    int GetReplacementShaderInstanceID() const { return m_ReplacementShader.GetInstanceID(); }
    const std::string& GetReplacementTag() const { return m_ReplacementTag; }

    // The camera renders in HDR when both are on: its own setting, and the render path's
    // support for it.
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetUsingHDR() const { return m_UsingHDR; }
    void SetUsingHDR(bool hdr) { m_UsingHDR = hdr; }

    // Lazily rebuilt while implicit and dirty; a custom matrix stays until its reset.
    const Matrix4x4f& GetProjectionMatrix() const;
    void SetProjectionMatrix(const Matrix4x4f& projection);
    void ResetProjectionMatrix();
    const Matrix4x4f& GetWorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const Matrix4x4f& matrix);
    void ResetWorldToCameraMatrix();
    const Matrix4x4f& GetWorldToClipMatrix() const;
    // Full inverses, kept until the matrix they invert is rebuilt or set.
    Matrix4x4f GetCameraToWorldMatrix() const { return CameraToWorld(); }
    Matrix4x4f GetClipToWorldMatrix() const { return ClipToWorld(); }
    // The projection of this camera with other clip planes.
    void CalculateProjectionMatrix(float nearClip, float farClip, Matrix4x4f& out) const;
    // The clip planes the projection really has (derived from a custom one when it allows).
    float GetProjectionNear() const;
    float GetProjectionFar() const;
    void OnTransformChanged();

    Vector3f GetPosition() const;
    int CalculateRenderingPath() const;
    bool IsValidToRender() const;
    Tovak::Material* GetSkyboxMaterial() const;

    // Camera space conversions; screen points are pixels of the target, viewport points
    // fractions of the pixel rect, z the distance in front of the camera.
    Vector3f ScreenToViewportPoint(const Vector3f& p) const;
    Vector3f ViewportToScreenPoint(const Vector3f& p) const;
    Vector3f WorldToScreenPoint(const Vector3f& p, bool* ok = nullptr) const;
    Vector3f WorldToViewportPoint(const Vector3f& p) const;
    Vector3f ScreenToWorldPoint(const Vector3f& p) const;
    Vector3f ViewportToWorldPoint(const Vector3f& p) const;
    Ray ScreenPointToRay(float x, float y) const;
    Ray ViewportPointToRay(float x, float y) const;
    float CalculateFarPlaneWorldWidth() const;

    // Copies the view (transform, layer and the camera's settings) of another camera.
    void CopyFrom(Camera& other);

    std::vector<VisibleNode>& GetVisibleNodes() { return m_VisibleNodes; }
    RenderLoop& GetRenderLoop() { return *m_RenderLoop; }
    std::vector<IntermediateRenderer*>& GetIntermediateRenderers() { return m_IntermediateRenderers; }
    Culler& GetCuller();

    void Cull();
    void StandaloneCull();
    void CalculateCullingParameters(CullingParameters& out, bool useOcclusion) const;
    // Six planes from matrix; offset is where the far plane lies beyond the camera along the view.
    void CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& matrix, float farDistance, float& outOffset,
                                bool rebuild) const;
    void CalculateFarCullDistances(float out[32], float offset) const;
    void Render(int flags, Shader* shader, const std::string& tag);
    void StandaloneRender(int flags, Shader* shader, const std::string& tag);
    void SetupRender(int flags);
    void DoRender(bool explicitShader, Shader* shader, const std::string& tag);
    // Scripting DoClear: clears with the stored colour and draws the skybox.
    void Clear();
    void RenderSkybox();
    void RenderDepthTextures();
    void CleanupDepthTextures();
    RenderTexture* GetDepthTexture() const { return m_DepthTexture; }
    RenderTexture* GetDepthNormalsTexture() const { return m_DepthNormalsTexture; }
    // Renders the faces of faceMask (bit i: +X, -X, +Y, -Y, +Z, -Z) into a cube render texture.
    bool RenderToCubemap(RenderTexture* cube, int faceMask);
    // The same into the faces of a cube map texture (ARGB32 or RGB24), through a temporary
    // render texture read back face by face.
    bool RenderToCubemapTexture(Cubemap* cubemap, int faceMask);

    // The camera's image filters (on its render loop): the scripting host adds one for each
    // behaviour with an image-effect method on the camera's game object.
    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    // The multisampled back buffer resolves by itself; otherwise image filters need a texture.
    bool NeedsIntermediateTarget() const;
    // The scene goes straight to the back buffer: no intermediate texture, no target texture, and
    // a multisampled back buffer or a clear that is neither skybox nor colour.
    bool ShouldRenderToBackBuffer(bool intermediate) const;

    // Makes the camera current and sets up its target, viewport and matrices; null makes none
    // current and activates the back buffer.
    static void SetupCurrent(Camera* camera);

private:
    void SetDirtyFlags();
    // The cached inverses, checked inline (the conversions read them on every call) and rebuilt
    // out of line when the matrix they invert is dirty.
    const Matrix4x4f& CameraToWorld() const
    {
        if ((m_ImplicitWorldToCamera && m_WorldToCameraDirty) || m_CameraToWorldDirty) [[unlikely]]
            RebuildCameraToWorld();
        return m_CameraToWorld;
    }
    // False when the world-to-clip matrix is singular (the inverse is then zero).
    const Matrix4x4f& ClipToWorld(bool* invertible = nullptr) const
    {
        if (m_WorldToClipDirty || m_ClipToWorldDirty) [[unlikely]]
            RebuildClipToWorld();
        if (invertible != nullptr)
            *invertible = m_ClipToWorldInvertible;
        return m_ClipToWorld;
    }
    void RebuildCameraToWorld() const;
    RenderTexture* ResolveTargetTexture() const;
    void RebuildClipToWorld() const;
    void ReAddToRenderManager();
    void UpgradeClearFlags();
    void CheckHDRSupport();
    void SetCameraShaderProps();
    void RenderFlaresAndObjectCallbacks();
    void ClearIntermediateRenderers();
    void RenderDepthTexture(RenderTexture*& slot, int format, Shader* shader, const ColorRGBAf& clearColor,
                            const char* property);
    void PerformCulling(Camera& parameterCamera, bool force, bool useOcclusion);
    // The faces of faceMask with the cube's view; cubemap given: each face is read back into it
    // from the active target.
    void RenderCubeFaces(RenderTexture* cube, Cubemap* cubemap, int faceMask);

    std::vector<VisibleNode> m_VisibleNodes;
    uint32_t m_ClearFlags = 1;
    ColorRGBAf m_BackGroundColor;
    Rectf m_NormalizedViewPortRect;
    std::vector<IntermediateRenderer*> m_IntermediateRenderers;
    uint32_t m_CullingMask = 0xffffffffu;
    float m_Depth = 0.0f;
    Vector3f m_Velocity;
    Vector3f m_LastPosition;
    float m_OrthographicSize = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    int m_RenderingPath = -1;
    float m_LayerCullDistances[32] = {};
    bool m_LayerCullSpherical = false;
    float m_Aspect = 1.0f;
    int m_TransparencySortMode = 0;
    std::unique_ptr<Culler> m_Culler;
    mutable Matrix4x4f m_WorldToCamera;
    mutable Matrix4x4f m_Projection;
    mutable Matrix4x4f m_WorldToClip;
    mutable bool m_WorldToCameraDirty = true;
    mutable bool m_ProjectionDirty = true;
    mutable bool m_WorldToClipDirty = true;
    // The inverses of m_WorldToCamera and m_WorldToClip; dirty whenever those are written.
    mutable Matrix4x4f m_CameraToWorld;
    mutable Matrix4x4f m_ClipToWorld;
    mutable bool m_CameraToWorldDirty = true;
    mutable bool m_ClipToWorldDirty = true;
    mutable bool m_ClipToWorldInvertible = false;
    bool m_ImplicitWorldToCamera = true;
    bool m_ImplicitProjection = true;
    bool m_ImplicitAspect = true;
    bool m_Orthographic = false;
    bool m_UseOcclusionCulling = true;
    PPtr<RenderTexture> m_TargetTexture;
    bool m_HDR = false;
    bool m_UsingHDR = false;
    RenderTexture* m_CurrentTargetTexture = nullptr;
    int m_CubemapFace = -1;
    PPtr<Shader> m_ReplacementShader;
    std::string m_ReplacementTag;
    int m_DepthTextureMode = 0;
    RenderTexture* m_DepthTexture = nullptr;
    RenderTexture* m_DepthNormalsTexture = nullptr;
    RenderLoop* m_RenderLoop = nullptr;
};

// Clears the rect of the current target: flags 1 (skybox; depth only when there is one),
// 2 solid colour, 3 depth only, 4 nothing; scissored to the rect.
void ClearCameraTarget(uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox,
                       float depth, int stencil);
// Scripting GL.ClearWithSkybox.
void ClearWithSkybox(bool clearDepth, Camera* camera);

// The device state a standalone render saves around itself.
struct SavedRenderState
{
    int viewport[4] = {};
    int currentCamera = 0;
    int activeRenderTexture = 0;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;
};
void StoreRenderState(SavedRenderState& state);
void RestoreRenderState(const SavedRenderState& state);

// Left, right, bottom, top, near and far planes of a clip matrix, normalised.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6]);

void RegisterCameraClass();
void InitializeCameraClass();
void RegisterCameraCallbacks();
