/*
 * Implements the camera component, from its settings to a finished image. Culling fills
 * m_VisibleNodes and Render draws that list, so a cull has to come first. Matrices are lazy:
 * setters raise dirty flags and getters rebuild what is stale, from view and projection to their
 * product and the inverses. Render draws the depth textures, the scene, flares, image filters and
 * the GUI, then releases what was needed for that one image. StandaloneRender and the cube map
 * functions run the same cull and render steps on request and can save and restore the device
 * state around them.
 */
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/IntermediateRenderer.h"

#include "External/shaderlang/Library/ShaderLibrary.h"
#include "External/shaderlang/Library/properties.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderPipelineHooks.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Export/ColorSpaceConversion.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ProjectSettings.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/BuiltinShaderParamWrites.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kPi = 3.14159265358979f;
constexpr int kVisibleNodesReserve = 200;
// The layer mask's bits are a hidden setting that is diffed bit by bit.
constexpr int kCullingMaskBitsMetaFlags = 0x400001;
constexpr int kRenderTextureFormatDepth = 1;
constexpr int kRenderTextureFormatARGB32 = 0;

// The serialized form of the culling mask.
struct CullingMaskField
{
    uint32_t m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferUInt32(m_Bits, "m_Bits", kCullingMaskBitsMetaFlags);
    }
};

Transform* CameraTransform(const Camera& camera)
{
    Tovak::GameObject* gameObject = const_cast<Camera&>(camera).GetGameObject();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryTransform()) : nullptr;
}

// Null in a run without a graphics device. Callers check it, so culling and matrix work still
// function there.
GfxDevice* Device()
{
    return IsGfxDevice() ? &GetGfxDevice() : nullptr;
}

const QualitySetting* CurrentQuality()
{
    QualitySettings* settings = GetQualitySettingsPtr();
    // The list is tested for emptiness first because GetCurrent needs at least one quality level
    // to refer to.
    return settings != nullptr && !settings->GetQualitySettings().empty() ? &settings->GetCurrent() : nullptr;
}

int CurrentAntiAliasing()
{
    const QualitySetting* quality = CurrentQuality();
    return quality != nullptr ? quality->m_AntiAliasing : 0;
}

// Looks at the upper left 3x3 block and ignores the fourth row and column, so an ordinary centred
// perspective matrix counts as having no skew, while an off-centre one has a non-zero entry in the
// third column.
bool HasOffDiagonal3x3(const Matrix4x4f& m)
{
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && m.Get(row, column) != 0.0f)
                return true;
    return false;
}

bool SupportsHDRFormat()
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return false;
    const int format = device->ResolveDefaultHDRRenderTextureFormat();
    // The format is used as a table index, so a result outside the table counts as unsupported
    // instead of being looked up.
    return format >= 0 && format < kRTFormatTableSize && GetGraphicsCaps().supportsRenderTextureFormat[format];
}

bool SupportsRenderTextureFormat(int format)
{
    return format >= 0 && format < kRTFormatTableSize && GetGraphicsCaps().supportsRenderTextureFormat[format];
}

FastPropertyName PropertyName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

void OnTransformChangedMessage(Tovak::Component* receiver, int, MessageData&)
{
    // The cast holds because InitializeCameraClass registers this callback for the Camera class
    // ID.
    static_cast<Camera*>(receiver)->OnTransformChanged();
}

// Rows of the view of each cube face, +X, -X, +Y, -Y, +Z, -Z.
const float kCubemapFaceTable[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
} // namespace

// The viewport starts with zero size, so IsValidToRender refuses the camera until Reset, loading
// or a setter supplies a real rect.
Camera::Camera(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_NormalizedViewPortRect(0.0f, 0.0f, 0.0f, 0.0f)
{
    m_VisibleNodes.reserve(kVisibleNodesReserve);
    m_RenderLoop = CreateRenderLoop(*this);
}

Camera::~Camera()
{
    // The depth textures go back to the buffer manager and the render manager drops its pointer
    // while the camera's members are still intact. The culler is flushed before it is destroyed.
    CleanupDepthTextures();
    GetRenderManager().RemoveCamera(this);
    ClearIntermediateRenderers();
    if (m_Culler)
        m_Culler->Flush();
    m_Culler.reset();
    DeleteRenderLoop(m_RenderLoop);
}

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags", kMetaFlagSetting);
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor", kMetaFlagSetting);
    transfer.Transfer(m_NormalizedViewPortRect, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClip, "near clip plane");
    transfer.Transfer(m_FarClip, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view", kMetaFlagSetting);
    transfer.Transfer(m_Orthographic, "orthographic");
    // The bool before this takes a single byte, so the stream is padded to bring the following
    // float back to an aligned position.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    // The mask travels through a local wrapper, which gives it its own type name and a nested
    // m_Bits field in the data. It is copied back only when reading, so writing leaves the member
    // alone.
    CullingMaskField mask;
    mask.m_Bits = m_CullingMask;
    transfer.Transfer(mask, "m_CullingMask");
    if (transfer.IsReading())
        m_CullingMask = mask.m_Bits;
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_TargetTexture, "m_TargetTexture");
    transfer.Transfer(m_HDR, "m_HDR");
}

IMPLEMENT_OBJECT_SERIALIZE(Camera)

void Camera::Reset()
{
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f);
    m_NormalizedViewPortRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_Depth = 0.0f;
    // A provisional value: UpdateAspectIfImplicit replaces it with the ratio of the real pixel
    // rect unless an aspect was set by hand.
    m_Aspect = 1.0f;
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_RenderingPath = -1;
    m_Orthographic = false;
    m_HDR = false;
    m_TransparencySortMode = 0;
    m_OrthographicSize = 100.0f;
    m_FieldOfView = 60.0f;
    // The fields above were assigned directly, without the setters that raise these flags.
    SetDirtyFlags();
}

// The flags of the two inverse matrices are not raised here. GetWorldToCameraMatrix and
// GetWorldToClipMatrix raise them when they rebuild the matrix the inverse is taken from.
void Camera::SetDirtyFlags()
{
    m_WorldToCameraDirty = true;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    // Keeps the path within -1 to 2, where -1 means that the player settings decide.
    if (m_RenderingPath < -1)
        m_RenderingPath = -1;
    if (m_RenderingPath > 2)
        m_RenderingPath = 2;
    // A perspective projection breaks down at a near distance of zero or less. An orthographic one
    // does not, so its near plane is left as it is.
    if (!m_Orthographic && m_NearClip < 0.01f)
        m_NearClip = 0.01f;
    // Runs after the near plane is corrected, because the limit is derived from it. Near 0.3 with
    // far 0.1 gives a far plane of 0.31.
    if (m_FarClip < m_NearClip + 0.01f)
        m_FarClip = m_NearClip + 0.01f;
}

void Camera::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Loading may have changed the depth or the target texture, so a camera the manager already
    // holds is taken out and added again under its new values.
    if ((mode & 1) == 0 && IsAddedToManager())
        ReAddToRenderManager();
    SetDirtyFlags();
    // Has to follow the transfer, since the ratio comes from the viewport rect and target that
    // were just read.
    UpdateAspectIfImplicit();
    UpgradeClearFlags();
    if (m_HDR)
        CheckHDRSupport();
}

void Camera::ReAddToRenderManager()
{
    GetRenderManager().RemoveCamera(this);
    GetRenderManager().AddCamera(this);
}

void Camera::AddToUpdateLists()
{
    GetRenderManager().AddCamera(this);
    UpdateAspectIfImplicit();
    // Starting from the current position keeps the first Render after activation from reporting
    // the distance from some earlier place as velocity.
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
}

void Camera::RemoveFromUpdateLists()
{
    // The culler is emptied while the camera is still registered. GetCuller creates one if there
    // is none, so this works for a camera that was never culled.
    GetCuller().Flush();
    GetRenderManager().RemoveCamera(this);
}

Culler& Camera::GetCuller()
{
    if (!m_Culler)
        m_Culler = std::make_unique<Culler>();
    return *m_Culler;
}

void Camera::UpgradeClearFlags()
{
    // Values 1 to 4 are the modes ClearCameraTarget understands and pass through unchanged, so
    // running this on every load is harmless. Anything else is mapped onto one of them below;
    // 0x4100, for example, becomes 2 unless the skybox case applies first.
    if (m_ClearFlags >= 1 && m_ClearFlags <= 4)
        return;
    Tovak::GameObject* gameObject = GetGameObject();
    const bool skyboxComponent = gameObject != nullptr && GetSkyboxComponentMaterial(*gameObject) != nullptr;
    const RenderSettings* settings = GetRenderSettingsPtr();
    const bool sceneSkybox = settings != nullptr && settings->GetSkyboxMaterial() != nullptr;
    if (skyboxComponent && sceneSkybox && !m_Orthographic)
        m_ClearFlags = 1;
    else if (m_ClearFlags == 0x100)
        m_ClearFlags = 3;
    else if (m_ClearFlags == 0x4000 || m_ClearFlags == 0x4100)
        m_ClearFlags = 2;
    else if (m_ClearFlags == 0)
        m_ClearFlags = 4;
    else
        m_ClearFlags = 1;
}

// Only warns. m_HDR keeps its value, and SetupRender decides for itself, through m_UsingHDR,
// whether HDR can be used.
void Camera::CheckHDRSupport()
{
    if (CurrentAntiAliasing() > 0 && CalculateRenderingPath() == 1)
        LogMessage("HDR and MultisampleAntiAliasing (in Forward Rendering Path) is not supported. This camera will "
                   "render without HDR buffers. Disable Antialiasing in the Quality settings if you want to use HDR.",
                   0, TOVAK_FILE, __LINE__, kLogModeWarning, GetInstanceID());
    if (!SupportsHDRFormat())
        LogMessage("HDR RenderTexture format is not supported on this platform. This camera will render without "
                   "HDR buffers.",
                   0, TOVAK_FILE, __LINE__, kLogModeWarning, GetInstanceID());
}

// ---------------------------------------------------------------------------------------------
// Settings

void Camera::SetFov(float degrees)
{
    m_FieldOfView = degrees;
    // The view matrix does not depend on the field of view, so just the projection and the product
    // built from it go stale. While a projection set by hand is in force, GetProjectionMatrix
    // ignores this flag and returns that matrix.
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

void Camera::SetNear(float distance)
{
    m_NearClip = distance;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

void Camera::SetFar(float distance)
{
    m_FarClip = distance;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

void Camera::SetOrthographicSize(float size)
{
    m_OrthographicSize = size;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

void Camera::SetOrthographic(bool orthographic)
{
    m_Orthographic = orthographic;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
    // From here on, changes of the viewport or target no longer touch the aspect, until
    // ResetAspect makes it implicit again.
    m_ImplicitAspect = false;
}

void Camera::ResetAspect()
{
    const Rectf rect = GetPixelRect();
    // A pixel rect of 1920 by 1080 gives about 1.778.
    m_Aspect = rect.width / rect.height;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
    m_ImplicitAspect = true;
}

void Camera::UpdateAspectIfImplicit()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

void Camera::SetDepth(float depth)
{
    m_Depth = depth;
    if (IsActive() && GetEnabled())
    {
        // Removing and adding again lets the render manager place the camera by its new depth. As
        // a side effect the culler is flushed and the velocity starts again from zero.
        RemoveFromUpdateLists();
        AddToUpdateLists();
    }
}

// An entry of 0 stands for the far clip distance when layers are culled by planes; see
// CalculateFarCullDistances.
void Camera::SetLayerCullDistances(const float distances[32])
{
    std::memcpy(m_LayerCullDistances, distances, sizeof(m_LayerCullDistances));
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    // Comes after the assignment because the aspect is computed from the new rect.
    UpdateAspectIfImplicit();
}

namespace
{
// The size of what the camera renders into: its target texture, else the window.
[[gnu::always_inline]] inline void TargetSize(const Camera& camera, float& width, float& height)
{
    if (RenderTexture* target = camera.GetTargetTexture())
    {
        width = static_cast<float>(target->GetWidth());
        height = static_cast<float>(target->GetHeight());
        return;
    }
    const Rectf window = GetRenderManager().GetWindowRect();
    width = window.width;
    height = window.height;
}
} // namespace

void Camera::SetScreenViewportRect(const Rectf& pixels)
{
    float width;
    float height;
    TargetSize(*this, width, height);
    // Avoids dividing by a zero-sized target. The empty rect stored instead makes IsValidToRender
    // refuse the camera. Otherwise 960 by 540 pixels of a 1920 by 1080 target become 0.5 by 0.5.
    if (width <= 0.0f || height <= 0.0f)
        SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    else
        SetNormalizedViewportRect(
            Rectf(pixels.x / width, pixels.y / height, pixels.width / width, pixels.height / height));
}

namespace
{
// Inline in the conversions, which want the rect on every call.
[[gnu::always_inline]] inline Rectf PixelRectOf(const Camera& camera)
{
    float width;
    float height;
    TargetSize(camera, width, height);
    const Rectf& v = camera.GetNormalizedViewportRect();
    const float x = v.x * width;
    const float y = v.y * height;
    const float w = v.width * width;
    const float h = v.height * height;
    Rectf rect;
    // Cuts the viewport to the target. With a target 800 wide, x at -0.25 and width 1, the raw
    // span is -200 to 600 and the result starts at 0 with width 600. A viewport wholly outside
    // gets width 0, not a negative one.
    rect.x = std::max(x, 0.0f);
    rect.y = std::max(y, 0.0f);
    rect.width = std::max(std::min(x + w, width) - rect.x, 0.0f);
    rect.height = std::max(std::min(y + h, height) - rect.y, 0.0f);
    return rect;
}
} // namespace

Rectf Camera::GetPixelRect() const
{
    return PixelRectOf(*this);
}

// With a target texture this is the whole texture, whatever the viewport says. GetPixelRect is the
// one that applies the viewport.
Rectf Camera::GetCameraTargetRect() const
{
    if (RenderTexture* target = GetTargetTexture())
        return Rectf(0.0f, 0.0f, static_cast<float>(target->GetWidth()), static_cast<float>(target->GetHeight()));
    return GetPixelRect();
}

Rectf Camera::GetCurrentTargetRect() const
{
    // A current target that differs from the camera's own is an intermediate one, and it is used
    // in full. The viewport applies when drawing straight to the camera's own target or to the
    // window.
    if (m_CurrentTargetTexture != nullptr && m_CurrentTargetTexture != GetTargetTexture())
        return Rectf(0.0f, 0.0f, static_cast<float>(m_CurrentTargetTexture->GetWidth()),
                     static_cast<float>(m_CurrentTargetTexture->GetHeight()));
    return GetPixelRect();
}

RenderTexture* Camera::ResolveTargetTexture() const
{
    return m_TargetTexture.Resolve();
}

void Camera::SetTargetTexture(RenderTexture* texture)
{
    const int id = texture != nullptr ? texture->GetInstanceID() : 0;
    // Compared by instance ID, so setting the same texture again does not disturb the manager's
    // lists.
    if (id == m_TargetTexture.GetInstanceID())
        return;
    RenderManager& manager = GetRenderManager();
    // Read before the camera is removed and added again, because the step at the end needs the
    // state from before that.
    const bool wasCurrent = manager.GetCurrentCameraPtr() == this;
    RenderTexture* previous = GetTargetTexture();
    m_TargetTexture = PPtr<RenderTexture>::FromInstanceID(id);
    if (IsAddedToManager())
    {
        // The manager has to see the camera leave and enter again, as its target is different now.
        manager.RemoveCamera(this);
        manager.AddCamera(this);
    }
    // The camera is made current again only when it moves from one texture to another, not when it
    // gains or loses a target.
    if (wasCurrent && previous != nullptr && texture != nullptr)
        manager.SetCurrentCamera(this);
}

// Takes effect in Render calls that pass no shader of their own; a shader passed there wins over
// this one.
void Camera::SetReplacementShader(Shader* shader, const std::string& tag)
{
    m_ReplacementShader = PPtr<Shader>(shader);
    m_ReplacementTag = tag;
}

void Camera::ResetReplacementShader()
{
    m_ReplacementShader = PPtr<Shader>();
    m_ReplacementTag.clear();
}

// ---------------------------------------------------------------------------------------------
// Matrices

void Camera::CalculateProjectionMatrix(float nearClip, float farClip, Matrix4x4f& out) const
{
    // The orthographic size is half the visible height. Size 5 with aspect 2 covers -10 to 10
    // across and -5 to 5 upwards.
    if (m_Orthographic)
        out.SetOrtho(-m_OrthographicSize * m_Aspect, m_OrthographicSize * m_Aspect, -m_OrthographicSize,
                     m_OrthographicSize, nearClip, farClip);
    else
        out.SetPerspective(m_FieldOfView, m_Aspect, nearClip, farClip);
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    // A projection set by hand is returned as it is, even when the dirty flag is up. The flag then
    // waits until the projection is implicit again.
    if (m_ImplicitProjection && m_ProjectionDirty)
    {
        CalculateProjectionMatrix(m_NearClip, m_FarClip, m_Projection);
        m_ProjectionDirty = false;
    }
    return m_Projection;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& projection)
{
    m_Projection = projection;
    // The near, far and field of view settings stay as they were, so code that reads them
    // directly, such as the far distance used in culling, does not follow this matrix.
    m_ImplicitProjection = false;
    m_WorldToClipDirty = true;
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = true;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    if (m_ImplicitWorldToCamera && m_WorldToCameraDirty)
    {
        Matrix4x4f worldToLocal;
        // The version without scale is used so that scaling the game object does not stretch the
        // view.
        if (Transform* transform = CameraTransform(*this))
            transform->GetWorldToLocalMatrixNoScale(worldToLocal);
        // The transform faces along its positive z axis while view space looks along negative z. A
        // point 5 units ahead, local (0, 0, 5), ends at (0, 0, -5).
        m_WorldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        m_WorldToCamera *= worldToLocal;
        m_WorldToCameraDirty = false;
        // The inverse is marked stale here, at the rebuild, so the places that dirty the view need
        // not know about it.
        m_CameraToWorldDirty = true;
    }
    return m_WorldToCamera;
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCamera = matrix;
    m_ImplicitWorldToCamera = false;
    m_WorldToClipDirty = true;
    // Must be raised here, because GetWorldToCameraMatrix skips its rebuild, and the flag with it,
    // while the matrix is explicit.
    m_CameraToWorldDirty = true;
}

void Camera::ResetWorldToCameraMatrix()
{
    m_ImplicitWorldToCamera = true;
    m_WorldToCameraDirty = true;
    m_WorldToClipDirty = true;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    // This flag alone is tested, not those of the two source matrices. Code that makes the view or
    // the projection stale must therefore raise it as well.
    if (m_WorldToClipDirty)
    {
        // A point goes through the view first and the projection second. Both getters rebuild
        // their matrix if needed.
        m_WorldToClip = GetProjectionMatrix() * GetWorldToCameraMatrix();
        m_WorldToClipDirty = false;
        m_ClipToWorldDirty = true;
    }
    return m_WorldToClip;
}

void Camera::RebuildCameraToWorld() const
{
    // Called before the test because this getter may itself raise the flag tested next.
    const Matrix4x4f& worldToCamera = GetWorldToCameraMatrix();
    if (m_CameraToWorldDirty)
    {
        InvertMatrix4x4Full(worldToCamera, m_CameraToWorld);
        m_CameraToWorldDirty = false;
    }
}

void Camera::RebuildClipToWorld() const
{
    const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
    if (m_ClipToWorldDirty)
    {
        // Whether the inverse exists is kept beside it, since ScreenToWorldPoint and
        // ScreenPointToRay need a fallback for a singular matrix.
        m_ClipToWorldInvertible = InvertMatrix4x4Full(worldToClip, m_ClipToWorld);
        m_ClipToWorldDirty = false;
    }
}

void Camera::OnTransformChanged()
{
    // The projection does not depend on the transform and stays valid. With a view set by hand,
    // the first flag has no effect until the view is reset.
    m_WorldToCameraDirty = true;
    m_WorldToClipDirty = true;
}

namespace
{
// A clip plane of a projection without skew: row 3 + sign x row 2 is the plane, scaled.
float ProjectionPlaneDistance(const Matrix4x4f& m, float sign)
{
    float row2[4];
    float row3[4];
    m.GetRow(2, row2);
    m.GetRow(3, row3);
    const Vector3f normal(row3[0] + sign * row2[0], row3[1] + sign * row2[1], row3[2] + sign * row2[2]);
    // Dividing by the length of the normal turns the scaled plane into a distance. With row 2 =
    // (0, 0, -2, -3) and row 3 = (0, 0, -1, 0), sign 1 gives 3 / 3 = 1 for the near plane and sign
    // -1 gives 3 / 1 = 3 for the far plane.
    return -sign * (row3[3] + sign * row2[3]) / Magnitude(normal);
}
} // namespace

float Camera::GetProjectionNear() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    // A calculated projection was made from this setting, so nothing needs extracting. A skewed
    // matrix does not fit the formula below, so the setting is used there too.
    if (m_ImplicitProjection || HasOffDiagonal3x3(m))
        return m_NearClip;
    return ProjectionPlaneDistance(m, 1.0f);
}

float Camera::GetProjectionFar() const
{
    const Matrix4x4f& m = GetProjectionMatrix();
    if (m_ImplicitProjection || HasOffDiagonal3x3(m))
        return m_FarClip;
    return ProjectionPlaneDistance(m, -1.0f);
}

Vector3f Camera::GetPosition() const
{
    Transform* transform = CameraTransform(*this);
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

int Camera::CalculateRenderingPath() const
{
    int path = m_RenderingPath;
    if (path == -1)
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        path = settings != nullptr ? settings->GetRenderingPath() : 1;
    }
    // Paths 1 and 2 end the same way: as 1 when the hardware has shader level 20 and vertex
    // programs, else as 0. The result is therefore never 2.
    if (path == 1 || path == 2)
    {
        const GfxCapabilities& caps = GetGraphicsCaps();
        return caps.shaderLevel >= 20 && caps.hasVertexPrograms ? 1 : 0;
    }
    return path;
}

bool Camera::IsValidToRender() const
{
    const Rectf& v = m_NormalizedViewPortRect;
    if (v.width <= 1e-5f || v.height <= 1e-5f)
        return false;
    // Refuses a viewport that lies completely outside the target. One that overlaps in part is
    // accepted and cut by the pixel rect.
    if (v.x >= 1.0f || v.x + v.width <= 0.0f || v.y >= 1.0f || v.y + v.height <= 0.0f)
        return false;
    if (m_FarClip <= m_NearClip)
        return false;
    // An orthographic camera may have any near distance and even a negative size, as long as the
    // size is not practically zero.
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClip > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

Tovak::Material* Camera::GetSkyboxMaterial() const
{
    Tovak::GameObject* gameObject = const_cast<Camera*>(this)->GetGameObject();
    // A skybox on the camera's own game object takes precedence over the one in the render
    // settings.
    if (gameObject != nullptr)
        if (Tovak::Material* material = GetSkyboxComponentMaterial(*gameObject))
            return material;
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
}

void Camera::CopyFrom(Camera& other)
{
    Transform* mine = CameraTransform(*this);
    Transform* theirs = CameraTransform(other);
    if (mine != nullptr && theirs != nullptr)
    {
        // The transform is moved before the matrices are copied, so dirty flags raised by the move
        // are overwritten with the other camera's flags, which match the copied matrices.
        mine->SetLocalScale(theirs->GetLocalScale());
        mine->SetPosition(theirs->GetPosition());
        mine->SetRotation(theirs->GetRotation());
    }
    Tovak::GameObject* gameObject = GetGameObject();
    Tovak::GameObject* otherObject = other.GetGameObject();
    if (gameObject != nullptr && otherObject != nullptr)
        gameObject->SetLayer(otherObject->GetLayer());

    m_ClearFlags = other.m_ClearFlags;
    m_BackGroundColor = other.m_BackGroundColor;
    m_NormalizedViewPortRect = other.m_NormalizedViewPortRect;
    m_CullingMask = other.m_CullingMask;
    m_Depth = other.m_Depth;
    m_Velocity = other.m_Velocity;
    m_LastPosition = other.m_LastPosition;
    m_OrthographicSize = other.m_OrthographicSize;
    m_FieldOfView = other.m_FieldOfView;
    m_NearClip = other.m_NearClip;
    m_FarClip = other.m_FarClip;
    m_Aspect = other.m_Aspect;
    m_WorldToCamera = other.m_WorldToCamera;
    m_Projection = other.m_Projection;
    m_WorldToClip = other.m_WorldToClip;
    m_WorldToCameraDirty = other.m_WorldToCameraDirty;
    m_ProjectionDirty = other.m_ProjectionDirty;
    m_WorldToClipDirty = other.m_WorldToClipDirty;
    // The inverses are not copied, so both are marked for a rebuild from the matrices taken over
    // above.
    m_CameraToWorldDirty = true;
    m_ClipToWorldDirty = true;
    m_ImplicitWorldToCamera = other.m_ImplicitWorldToCamera;
    m_ImplicitAspect = other.m_ImplicitAspect;
    m_Orthographic = other.m_Orthographic;
    m_TargetTexture = other.m_TargetTexture;
    m_CurrentTargetTexture = other.m_CurrentTargetTexture;
    m_ReplacementShader = other.m_ReplacementShader;
    m_ReplacementTag = other.m_ReplacementTag;
    m_DepthTextureMode = other.m_DepthTextureMode;
}

// ---------------------------------------------------------------------------------------------
// Conversions

Vector3f Camera::ScreenToViewportPoint(const Vector3f& p) const
{
    const Rectf rect = PixelRectOf(*this);
    // With a rect starting at 100 and 400 wide, x = 300 becomes 0.5. The depth in z passes through
    // unchanged.
    return Vector3f((p.x - rect.x) / rect.width, (p.y - rect.y) / rect.height, p.z);
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& p) const
{
    const Rectf rect = PixelRectOf(*this);
    return Vector3f(p.x * rect.width + rect.x, p.y * rect.height + rect.y, p.z);
}

// The point is returned whether or not the projection worked; a caller that cares passes ok and
// checks it.
Vector3f Camera::WorldToScreenPoint(const Vector3f& p, bool* ok) const
{
    Vector3f out;
    const bool projected =
        ProjectPoint(p, CameraToWorld(), GetWorldToClipMatrix(), RectfToRectInt(PixelRectOf(*this)), out);
    if (ok != nullptr)
        *ok = projected;
    return out;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& p) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(p));
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& p) const
{
    Vector3f out;
    bool invertible = false;
    const Matrix4x4f& clipToWorld = ClipToWorld(&invertible);
    // A singular world-to-clip matrix has no inverse to unproject through.
    if (!invertible)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // p.z is the depth in front of the camera in world units, which is how
    // CalculateFarPlaneWorldWidth passes the far clip distance.
    UnprojectPoint(p, CameraToWorld(), clipToWorld, RectfToRectInt(PixelRectOf(*this)), out);
    return out;
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& p) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(p));
}

Ray Camera::ScreenPointToRay(float x, float y) const
{
    const RectInt viewport = RectfToRectInt(PixelRectOf(*this));
    const Matrix4x4f& cameraToWorld = CameraToWorld();
    bool invertible = false;
    const Matrix4x4f& clipToWorld = ClipToWorld(&invertible);
    // Both points lie on one screen position: what depends on it alone is done once.
    ScreenUnprojection unprojection;
    Vector3f nearPoint;
    Vector3f farPoint;
    // The ray is laid through two points at this screen position, one at the near distance and one
    // a unit deeper. It therefore starts at the near plane and not at the camera, and the same
    // code serves perspective and orthographic views.
    if (invertible && BeginUnprojection(x, y, cameraToWorld, clipToWorld, viewport, unprojection) &&
        UnprojectAtDepth(unprojection, m_NearClip, nearPoint) &&
        UnprojectAtDepth(unprojection, m_NearClip + 1.0f, farPoint))
        return Ray(nearPoint, NormalizeVector3(farPoint - nearPoint));
    // Without a usable inverse the result is a ray from the camera position along the world z
    // axis, not along the view direction.
    return Ray(GetPosition(), Vector3f(0.0f, 0.0f, 1.0f));
}

Ray Camera::ViewportPointToRay(float x, float y) const
{
    const Vector3f screen = ViewportToScreenPoint(Vector3f(x, y, 0.0f));
    return ScreenPointToRay(screen.x, screen.y);
}

float Camera::CalculateFarPlaneWorldWidth() const
{
    const Rectf rect = GetPixelRect();
    // Unprojects the two lower corners of the pixel rect at the far distance and measures the gap
    // between them.
    const Vector3f left = ScreenToWorldPoint(Vector3f(rect.x, rect.y, m_FarClip));
    const Vector3f right = ScreenToWorldPoint(Vector3f(rect.x + rect.width, rect.y, m_FarClip));
    return Magnitude(right - left);
}

// ---------------------------------------------------------------------------------------------
// Rendering

void Camera::PerformCulling(Camera& parameterCamera, bool force, bool useOcclusion)
{
    // A recursive request is refused by the culler; it must not empty the list the outer pass
    // is still filling.
    if (!(m_Culler && m_Culler->IsCulling()))
        m_VisibleNodes.clear();
    // The list was emptied above, so a Render after a refused cull finds no nodes of an earlier
    // frame.
    if (!IsValidToRender())
        return;
    SetCullingOrRenderingActive(true);
    // Taken before the message is sent, because afterwards the object may be gone and its members
    // must not be read.
    const int instanceID = GetInstanceID();
    {
        MessageData data;
        SendMessage(kOnPreCull, data);
    }
    // OnPreCull may have destroyed the camera.
    if (PPtr<Camera>::FromInstanceID(instanceID).Resolve() != this)
    {
        SetCullingOrRenderingActive(false);
        return;
    }
    CullingParameters parameters;
    // The view may come from another camera, while the culler, the intermediate renderers and the
    // resulting list are this camera's own.
    parameterCamera.CalculateCullingParameters(parameters, useOcclusion);
    if (parameters.cullingMask != 0)
    {
        const CommonScriptingClasses* common = GetCommonScriptingClassesPtr();
        if (common != nullptr && common->cullAllTerrains != nullptr)
        {
            // The scripting call takes the address of its argument, so it gets a local copy of the
            // mask that lives through the call. This happens before Cull, and not at all when no
            // layer is visible.
            std::uint32_t mask = parameters.cullingMask;
            void* arguments[] = {&mask};
            CallStaticScriptingMethod(common->cullAllTerrains, arguments);
        }
    }
    // force lets StandaloneCull work for a camera that is disabled or on an inactive object.
    if ((IsActive() && GetEnabled()) || force)
        GetCuller().Cull(parameters, &m_IntermediateRenderers, m_VisibleNodes);
    SetCullingOrRenderingActive(false);
}

void Camera::Cull()
{
    PerformCulling(*this, false, m_UseOcclusionCulling);
}

void Camera::StandaloneCull()
{
    PerformCulling(*this, true, m_UseOcclusionCulling);
}

void Camera::CalculateCullingParameters(CullingParameters& out, bool useOcclusion) const
{
    const Matrix4x4f& worldToClip = GetWorldToClipMatrix();
    out.worldToClipMatrix = worldToClip;
    const Vector3f position = GetPosition();
    out.viewPosition = position;
    float offset = 0.0f;
    // Besides the planes this yields the offset that turns a distance from the camera into a plane
    // distance, which the layer distances below need.
    CalculateFrustumPlanes(out.planes, worldToClip, m_FarClip, offset, false);
    out.position = position;
    out.fieldOfView = m_FieldOfView;
    out.orthoSize = m_OrthographicSize;
    out.pixelHeight = static_cast<std::int32_t>(GetPixelRect().height);
    out.planeCount = 6;
    out.cullType = kCullTypeNone;
    out.isOrthographic = m_Orthographic;
    out.lodMasks = nullptr;
    out.scratchBuffer = nullptr;
    out.useOcclusionCulling = useOcclusion;
    out.cullingMask = m_CullingMask;
    if (m_LayerCullSpherical)
    {
        // Spherical distances are copied as they stand: no offset is added, and 0 is not replaced
        // by the far clip distance here.
        std::memcpy(out.layerFarCullDistances, m_LayerCullDistances, sizeof(m_LayerCullDistances));
        out.cullType = kCullTypeSphericalLayerDistances;
    }
    else
    {
        CalculateFarCullDistances(out.layerFarCullDistances, offset);
        out.cullType = kCullTypePlanarLayerDistances;
    }
}

void Camera::CalculateFrustumPlanes(Plane planes[6], const Matrix4x4f& matrix, float farDistance, float& outOffset,
                                    bool rebuild) const
{
    ExtractProjectionPlanes(matrix, planes);
    // With a view set by hand the transform does not describe the camera, so the planes taken from
    // the matrix stay. The offset is then worked back from the far plane and the given far
    // distance.
    if (!m_ImplicitWorldToCamera && !rebuild)
    {
        outOffset = planes[kFarCullingPlane].distance - farDistance;
        return;
    }
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    const Vector3f position = cameraToWorld.GetPosition();
    // The camera's z axis points backwards because of the flip in the view matrix, hence the
    // minus.
    const Vector3f direction = -cameraToWorld.GetAxisZ();
    planes[4].SetNormalAndPosition(direction, position);
    // Near and far are set from the clip distances instead of the matrix. For a camera at z = 10
    // looking along positive z with near 0.3, the near plane's distance goes from -10 to -10.3, so
    // points from z = 10.3 onwards are inside.
    planes[4].distance -= m_NearClip;
    planes[kFarCullingPlane].SetNormalAndPosition(-direction, position);
    // Must be read before the far distance is added. In the same example it is 10, and with a far
    // distance of 1000 the plane's distance becomes 1010.
    outOffset = planes[kFarCullingPlane].distance;
    planes[kFarCullingPlane].distance += farDistance;
}

void Camera::CalculateFarCullDistances(float out[32], float offset) const
{
    // A layer without a distance of its own uses the far clip. With an offset of 10, a layer
    // distance of 50 gives 60 and a zero entry with a far clip of 1000 gives 1010.
    for (int i = 0; i < 32; ++i)
        out[i] = (m_LayerCullDistances[i] != 0.0f ? m_LayerCullDistances[i] : m_FarClip) + offset;
}

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[6])
{
    auto row = [&matrix](int r, float out[4]) {
        for (int c = 0; c < 4; ++c)
            out[c] = matrix.Get(r, c);
    };
    float rows[4][4];
    for (int r = 0; r < 4; ++r)
        row(r, rows[r]);
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int side = 0; side < 2; ++side)
        {
            const float sign = side == 0 ? 1.0f : -1.0f;
            // The planes come out as left, right, bottom, top, near, far. Plane 0 is row 3 plus
            // row 0, which is the clip test x >= -w written as a plane, so the normals point into
            // the view volume.
            Plane& plane = planes[axis * 2 + side];
            plane.normal = Vector3f(rows[3][0] + sign * rows[axis][0], rows[3][1] + sign * rows[axis][1],
                                    rows[3][2] + sign * rows[axis][2]);
            plane.distance = rows[3][3] + sign * rows[axis][3];
            // Scales the plane to a unit normal, which makes its distance a length in world units
            // that can be compared with clip distances.
            plane.Normalize();
        }
    }
}

void Camera::Render(int flags, Shader* shader, const std::string& tag)
{
    if (!IsValidToRender())
        return;
    // A shader passed by the caller also turns off the pre-render and post-render messages, the
    // image filters and the GUI. A replacement shader set on the camera does not.
    const bool explicitShader = shader != nullptr;
    std::string replacementTag = tag;
    if (!explicitShader)
    {
        shader = m_ReplacementShader.Resolve();
        replacementTag = m_ReplacementTag;
    }
    SetCullingOrRenderingActive(true);

    const Vector3f position = GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    // Needs the old m_LastPosition, so it runs before that is overwritten. A move of 0.5 units at
    // an inverse delta time of 60 gives 30 units per second.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 1.0f);
    m_LastPosition = position;

    GetRenderManager().SetCurrentCamera(this);
    // Comes before the main set-up because it activates its own targets and calls SetupRender with
    // other flags, which the next call then overrides.
    RenderDepthTextures();
    SetupRender(explicitShader ? flags : flags | kRenderFlagPrepareImageFilters);
    const int instanceID = GetInstanceID();
    DoRender(explicitShader, shader, replacementTag);
    // A script may have destroyed the camera from OnPostRender: touch nothing of it then.
    if (PPtr<Camera>::FromInstanceID(instanceID).Resolve() != this)
    {
        SetCullingOrRenderingActive(false);
        ShaderLang::Pass::ReleaseGrabTextures();
        return;
    }

    const RenderPipelineHooks& hooks = GetRenderPipelineHooks();
    // A standalone render finishes these stages even for a disabled camera. Otherwise they are
    // skipped if the camera is no longer enabled after drawing.
    if ((flags & kRenderFlagStandalone) != 0 || GetEnabled())
    {
        // Not run when a shader replaces the materials, whether it was passed in or set on the
        // camera.
        if (shader == nullptr)
            RenderFlaresAndObjectCallbacks();
        if (!explicitShader)
        {
            if (hooks.renderImageFiltersStage)
                hooks.renderImageFiltersStage(*this);
            else
                m_RenderLoop->RenderImageFiltersStage(GetTargetTexture(), false);
        }
        // The filters are done with their intermediate targets, so the GUI is drawn for the
        // camera's own target.
        m_CurrentTargetTexture = GetTargetTexture();
        if (!explicitShader)
        {
            if (hooks.renderGUILayer)
                hooks.renderGUILayer(*this);
            else
                RenderCameraGUILayer(*this);
        }
    }
    else
        m_CurrentTargetTexture = GetTargetTexture();

    SetCullingOrRenderingActive(false);
    // Waits until the drawing is over, since the visible nodes may refer to these renderers. The
    // depth textures are released last because the stages above may still sample them.
    ClearIntermediateRenderers();
    if (hooks.releaseTemporaryTargets)
        hooks.releaseTemporaryTargets(*this);
    else
        m_RenderLoop->ReleaseTemporaryTargets();
    CleanupDepthTextures();
}

void Camera::RenderFlaresAndObjectCallbacks()
{
    const RenderPipelineHooks& hooks = GetRenderPipelineHooks();
    Tovak::GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr && hooks.renderFlares)
    {
        // A renderFlares hook has an effect only together with a hasEnabledFlareLayer hook that
        // finds an enabled layer. The built-in path below makes the same check itself.
        if (hooks.hasEnabledFlareLayer && hooks.hasEnabledFlareLayer(*gameObject))
            hooks.renderFlares(*this);
    }
    else if (gameObject != nullptr)
    {
        const FlareLayer* layer = gameObject->QueryComponent<FlareLayer>();
        if (layer != nullptr && layer->GetEnabled())
            GetFlareManager().RenderFlares();
    }
    // Object callbacks run even when the camera has no flare layer.
    GetRenderManager().InvokeOnRenderObject();
}

void Camera::ClearIntermediateRenderers()
{
    DeleteIntermediateRenderersFrom(m_IntermediateRenderers, 0);
}

void Camera::AddImageFilter(const ImageFilter& filter)
{
    m_RenderLoop->GetImageFilters().AddImageFilter(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    m_RenderLoop->GetImageFilters().RemoveImageFilter(filter);
}

bool Camera::NeedsIntermediateTarget() const
{
    // With a multisampled back buffer the camera draws directly, and the presence of image filters
    // makes no difference.
    if (GetGraphicsCaps().hasMultiSample && CurrentAntiAliasing() > 1)
        return false;
    return m_RenderLoop->HasImageFilters();
}

bool Camera::ShouldRenderToBackBuffer(bool intermediate) const
{
    // Multisampling is the case in which clear modes 1 and 2 still go straight to the back buffer.
    // Without it, those two modes take the other branch in SetupRender.
    const bool multisampledBackBuffer = GetGraphicsCaps().hasMultiSample && CurrentAntiAliasing() > 1;
    return !intermediate && GetTargetTexture() == nullptr &&
           (multisampledBackBuffer || (m_ClearFlags != 1 && m_ClearFlags != 2));
}

void Camera::SetupRender(int flags)
{
    const bool intermediate = NeedsIntermediateTarget();
    ImageFilters& filters = m_RenderLoop->GetImageFilters();
    if ((flags & kRenderFlagPrepareImageFilters) != 0)
        filters.Prepare(intermediate, m_HDR && m_UsingHDR);

    if (ShouldRenderToBackBuffer(intermediate))
        m_CurrentTargetTexture = nullptr;
    else
    {
        // The first filter's input receives the scene when there is one. Otherwise the camera's
        // own target does, which is null for the window.
        RenderTexture* first = filters.GetFirstTargetTexture();
        m_CurrentTargetTexture = first != nullptr ? first : GetTargetTexture();
    }

    RenderManager& manager = GetRenderManager();
    const RectInt viewport = RectfToRectInt(GetPixelRect());
    // Written straight into the manager's storage and before the device check, so the current
    // viewport is right even without a device. These are the values before the flip for the
    // device.
    int* current = manager.GetCurrentViewPortWriteable();
    current[0] = viewport.x;
    current[1] = viewport.y;
    current[2] = static_cast<int>(viewport.width);
    current[3] = static_cast<int>(viewport.height);

    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    // Without this flag the active target and the device viewport stay untouched.
    // RenderDepthTexture and RestoreRenderState count on that when they want just the matrices and
    // shader values.
    if ((flags & kRenderFlagSetRenderTarget) != 0)
    {
        RectInt rect = viewport;
        if (m_CurrentTargetTexture != nullptr)
        {
            // A cube target needs a face, which RenderCubeFaces leaves in m_CubemapFace. Other
            // targets take -1.
            RenderTexture::SetActive(m_CurrentTargetTexture,
                                     m_CurrentTargetTexture->GetDimension() == 4 ? m_CubemapFace : -1);
            rect = RectfToRectInt(GetCurrentTargetRect());
        }
        else
            RenderTexture::SetActive(nullptr, -1);
        rect = FlipRectForDevice(*device, rect);
        device->SetViewport(rect.x, rect.y, static_cast<int>(rect.width), static_cast<int>(rect.height));
    }
    device->SetProjectionMatrix(GetProjectionMatrix());
    device->SetViewMatrix(GetWorldToCameraMatrix());
    SetCameraShaderProps();
    // HDR is in use only when the format is supported and antialiasing is off.
    m_UsingHDR = SupportsHDRFormat() && CurrentAntiAliasing() == 0;
}

void Camera::SetCameraShaderProps()
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    Transform* transform = CameraTransform(*this);

    const Vector3f position = GetPosition();
    SetBuiltinVector(values, "_WorldSpaceCameraPos", Vector4f(position.x, position.y, position.z, 0.0f));
    Matrix4x4f worldToLocal;
    Matrix4x4f localToWorld;
    if (transform != nullptr)
    {
        transform->GetWorldToLocalMatrixNoScale(worldToLocal);
        transform->GetLocalToWorldMatrixNoScale(localToWorld);
    }
    // This is the transform's own matrix without the z flip, so it differs from the view matrix
    // that GetWorldToCameraMatrix returns.
    SetBuiltinMatrix(values, "_WorldToCamera", worldToLocal);
    SetBuiltinMatrix(values, "_CameraToWorld", localToWorld);
    if (ShaderLang::PropertySheet* global = ShaderLang::GlobalShaderProperties)
    {
        Matrix4x4f reflection = localToWorld;
        // Mirrors the camera's local y axis before the rotation and translation to world space
        // apply.
        reflection.Scale(Vector3f(1.0f, -1.0f, 1.0f));
        global->SetMatrix(PropertyName("_Reflection"), reflection.m_Data);
    }

    TimeManager* time = GetTimeManagerPtr();
    const float t = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
    // At 10 seconds this holds 0.5, 10, 20 and 30.
    SetBuiltinVector(values, "_Time", Vector4f(t / 20.0f, t, t * 2.0f, t * 3.0f));
    SetBuiltinVector(values, "_SinTime",
                     Vector4f(std::sin(t / 8.0f), std::sin(t / 4.0f), std::sin(t / 2.0f), std::sin(t)));
    SetBuiltinVector(values, "_CosTime",
                     Vector4f(std::cos(t / 8.0f), std::cos(t / 4.0f), std::cos(t / 2.0f), std::cos(t)));
    // Each entry runs from 0 up to pi and starts over, at one to four times normal speed.
    SetBuiltinVector(values, "_PiTime",
                     Vector4f(std::fmod(t, kPi), std::fmod(2.0f * t, kPi), std::fmod(3.0f * t, kPi),
                              std::fmod(4.0f * t, kPi)));

    const float nearPlane = GetProjectionNear();
    const float farPlane = GetProjectionFar();
    const float flip = device->GetReadbackFlip() ? -1.0f : 1.0f;
    SetBuiltinVector(values, "_ProjectionParams", Vector4f(flip, nearPlane, farPlane, 1.0f / farPlane));
    const Rectf rect = GetPixelRect();
    SetBuiltinVector(values, "_ScreenParams",
                     Vector4f(rect.width, rect.height, 1.0f + 1.0f / rect.width, 1.0f + 1.0f / rect.height));
    // Computed in double because far / near can be large. With near 1 and far 100 the vector is
    // (-99, 100, -0.99, 1), so 1 / (x * d + y) turns a depth d of 0 into 0.01 and 1 into 1, the
    // fraction of the far distance. The last two entries give the distance itself, 1 and 100.
    const double ratio = static_cast<double>(farPlane) / static_cast<double>(nearPlane);
    SetBuiltinVector(values, "_ZBufferParams",
                     Vector4f(static_cast<float>(1.0 - ratio), static_cast<float>(ratio),
                              static_cast<float>((1.0 - ratio) / farPlane), static_cast<float>(ratio / farPlane)));
    // In linear colour space the middle grey has to be converted so that it still stands for the
    // same shade.
    const float grey = GetActiveColorSpace() == 1 ? GammaToLinearSpace(0.5f) : 0.5f;
    SetBuiltinVector(values, "tovak_ColorSpaceGrey", Vector4f(grey, grey, grey, 0.5f));
}

void Camera::DoRender(bool explicitShader, Shader* shader, const std::string& tag)
{
    if (!IsValidToRender())
        return;
    if (!explicitShader)
    {
        MessageData data;
        SendMessage(kOnPreRender, data);
    }
    if (GfxDevice* device = Device())
    {
        RenderTexture* active = RenderTexture::GetActive();
        // Switched on just for the clear below, and only when drawing to the back buffer in linear
        // colour space.
        device->SetPassFlagHook(active != nullptr ? false : GetActiveColorSpace() == 1);
        // With a replacement shader the skybox argument is false, so mode 1 clears the background
        // colour as well.
        ClearCameraTarget(m_ClearFlags, GetCurrentTargetRect(), ConvertColorToActiveSpace(m_BackGroundColor),
                          shader == nullptr && GetSkyboxMaterial() != nullptr, 1.0f, 0);
        device->SetPassFlagHook(false);
    }

    const RenderPipelineHooks& hooks = GetRenderPipelineHooks();
    // In both branches an installed hook takes over the drawing completely, and the built-in loop
    // runs only without one.
    if (shader != nullptr)
    {
        if (hooks.renderSceneShaderReplacement)
            hooks.renderSceneShaderReplacement(*this, m_VisibleNodes, *shader, tag);
        else
            RenderSceneShaderReplacement(m_VisibleNodes, *shader, tag);
    }
    else if (hooks.doRenderLoop)
        hooks.doRenderLoop(*this, CalculateRenderingPath(), m_VisibleNodes);
    else
        DoRenderLoop(*m_RenderLoop, CalculateRenderingPath(), m_VisibleNodes, false);

    // The passes just drawn may have left their own normalization and backface state behind, so it
    // is put back before scripts run.
    if (GfxDevice* device = Device())
        device->SetNormalizationBackface(static_cast<NormalizationMode>(0), false);
    if (!explicitShader)
    {
        MessageData data;
        SendMessage(kOnPostRender, data);
    }
}

void ClearCameraTarget(uint32_t clearFlags, const Rectf& rect, const ColorRGBAf& color, bool hasSkybox,
                       float depth, int stencil)
{
    uint32_t bits;
    switch (clearFlags)
    {
    case 1:
        // One bit fewer is cleared when a skybox is going to be drawn over the background anyway.
        bits = hasSkybox ? 6u : 7u;
        break;
    case 3:
        bits = 6u;
        break;
    case 4:
        // Mode 4 keeps what is in the target, so it leaves before the scissor or the statistics
        // are touched.
        return;
    default:
        bits = 7u;
        break;
    }
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    // The scissor limits the clear to the camera's rect, so cameras that share a target do not
    // wipe each other's area.
    const RectInt scissor = FlipRectForDevice(*device, RectfToRectInt(rect));
    device->SetScissorRect(scissor.x, scissor.y, static_cast<int>(scissor.width), static_cast<int>(scissor.height));
    const float rgba[4] = {color.r, color.g, color.b, color.a};
    const auto start = std::chrono::steady_clock::now();
    device->Clear(bits, rgba, depth, stencil);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Measures how long the call takes on the CPU, in nanoseconds, and adds it to the frame's
    // total.
    device->GetFrameStats().clearTicks +=
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count());
    // Left on, the scissor would also cut the draws that follow.
    device->DisableScissor();
}

void Camera::Clear()
{
    ClearCameraTarget(m_ClearFlags, GetCurrentTargetRect(), m_BackGroundColor, GetSkyboxMaterial() != nullptr, 1.0f,
                      0);
    // Drawn after the clear, and only in clear mode 1, as RenderSkybox checks for itself.
    RenderSkybox();
}

void Camera::RenderSkybox()
{
    if (m_ClearFlags != 1)
        return;
    if (Tovak::Material* skybox = GetSkyboxMaterial())
        Skybox::RenderSkyboxMaterial(skybox, *this);
}

// Unlike Camera::RenderSkybox this ignores the camera's clear mode and loads the camera's matrices
// itself. Without a skybox it does nothing, so the depth is not cleared either.
void ClearWithSkybox(bool clearDepth, Camera* camera)
{
    if (camera == nullptr)
        return;
    Tovak::Material* skybox = camera->GetSkyboxMaterial();
    GfxDevice* device = Device();
    if (skybox == nullptr || device == nullptr)
        return;
    device->SetProjectionMatrix(camera->GetProjectionMatrix());
    device->SetViewMatrix(camera->GetWorldToCameraMatrix());
    if (clearDepth)
    {
        const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        device->Clear(6u, black, 1.0f, 0);
    }
    Skybox::RenderSkyboxMaterial(skybox, *camera);
}

void Camera::SetupCurrent(Camera* camera)
{
    if (camera != nullptr)
    {
        GetRenderManager().SetCurrentCamera(camera);
        camera->SetupRender(kRenderFlagStandalone | kRenderFlagSetRenderTarget);
        return;
    }
    // Null means no current camera, and drawing goes back to the window.
    GetRenderManager().SetCurrentCamera(nullptr);
    if (IsGfxDevice())
        RenderTexture::SetActive(nullptr, -1);
}

void StoreRenderState(SavedRenderState& state)
{
    GfxDevice& device = GetGfxDevice();
    device.GetViewport(state.viewport);
    Camera* current = GetRenderManager().GetCurrentCameraPtr();
    // The camera and the texture are remembered by instance ID, so one destroyed before the
    // restore resolves to null instead of leaving a dangling pointer.
    state.currentCamera = current != nullptr ? current->GetInstanceID() : 0;
    RenderTexture* active = RenderTexture::GetActive();
    state.activeRenderTexture = active != nullptr ? active->GetInstanceID() : 0;
    state.world = device.GetWorldMatrix();
    state.view = device.GetViewMatrix();
    state.projection = device.GetProjectionMatrix();
}

void RestoreRenderState(const SavedRenderState& state)
{
    Camera* camera = PPtr<Camera>::FromInstanceID(state.currentCamera).Resolve();
    GetRenderManager().SetCurrentCamera(camera);
    if (camera != nullptr)
        camera->SetupRender(0);
    RenderTexture::SetActive(PPtr<RenderTexture>::FromInstanceID(state.activeRenderTexture).Resolve(), -1);
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(state.viewport[0], state.viewport[1], state.viewport[2], state.viewport[3]);
    device.SetViewMatrix(state.view);
    device.SetWorldMatrix(state.world);
    device.SetProjectionMatrix(state.projection);
}

void Camera::StandaloneRender(int flags, Shader* shader, const std::string& tag)
{
    if (GetPlayerLoopHooks().updatePendingRenderers)
        GetPlayerLoopHooks().updatePendingRenderers();
    const bool restore = (flags & kRenderFlagDontRestoreRenderState) == 0 && IsGfxDevice();
    SavedRenderState state;
    if (restore)
        StoreRenderState(state);

    GetRenderManager().SetCurrentCamera(this);
    // The window or target may have changed size since the last render, and the cull needs the
    // right aspect.
    UpdateAspectIfImplicit();
    StandaloneCull();

    // The restore flag concerns this function alone and is taken out. The standalone flag makes
    // Render run its late stages for a disabled camera too.
    const int renderFlags = (flags & ~kRenderFlagDontRestoreRenderState) | kRenderFlagStandalone;
    GfxDevice* device = Device();
    // Some devices accept drawing only between a begin and an end of frame. The answer is kept so
    // that the two calls stay paired.
    const bool frame = device != nullptr && device->NeedsFrameAroundCameraRender();
    if (frame)
        device->BeginFrameForCamera();
    Render(renderFlags, shader, tag);
    if (frame)
        device->EndFrame();

    if (restore)
        RestoreRenderState(state);
}

// ---------------------------------------------------------------------------------------------
// Depth textures and cube maps

void Camera::RenderDepthTextures()
{
    const int softParticles = GetShaderKeywordIndex("SOFTPARTICLES_ON");
    // Switched off before the early returns, so a camera without a depth texture does not inherit
    // the keyword from the one rendered before it.
    GlobalShaderKeywords.Disable(softParticles);
    const int mode = m_DepthTextureMode;
    if (mode == 0 || !RenderTexture::IsEnabled() || GetGraphicsCaps().shaderLevel < 20 ||
        !SupportsRenderTextureFormat(kRenderTextureFormatDepth))
        return;
    const QualitySetting* quality = CurrentQuality();
    // Soft particles read the depth texture, so the quality setting counts only when bit 1 of the
    // mode asks for it.
    if (quality != nullptr && quality->m_SoftParticles && (mode & 1) != 0)
        GlobalShaderKeywords.Enable(softParticles);
    if (!IsValidToRender())
        return;
    const RenderPipelineHooks& hooks = GetRenderPipelineHooks();
    bool rendered = false;
    if ((mode & 1) != 0)
    {
        Shader* shader = hooks.depthTextureShader ? hooks.depthTextureShader() : nullptr;
        RenderDepthTexture(m_DepthTexture, kRenderTextureFormatDepth, shader, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f),
                           "_CameraDepthTexture");
        rendered = rendered || m_DepthTexture != nullptr;
    }
    if ((mode & 2) != 0)
    {
        Shader* shader = hooks.depthNormalTextureShader ? hooks.depthNormalTextureShader() : nullptr;
        RenderDepthTexture(m_DepthNormalsTexture, kRenderTextureFormatARGB32, shader,
                           ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f), "_CameraDepthNormalsTexture");
        rendered = rendered || m_DepthNormalsTexture != nullptr;
    }
    // Releases the last texture from being the active target before later passes sample it.
    if (rendered && IsGfxDevice())
        RenderTexture::SetActive(nullptr, -1);
}

void Camera::RenderDepthTexture(RenderTexture*& slot, int format, Shader* shader, const ColorRGBAf& clearColor,
                                const char* property)
{
    // Leaves the slot as it was, so an earlier texture in it still gets released by
    // CleanupDepthTextures.
    if (shader == nullptr || !IsGfxDevice())
        return;
    if (slot != nullptr)
    {
        GetRenderBufferManager().ReleaseTempBuffer(slot);
        slot = nullptr;
    }
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(-1, -1, 1, format, 0, 0, 1);
    if (texture == nullptr)
        return;
    // The slot holds the buffer until CleanupDepthTextures or the next call returns it to the
    // buffer manager.
    slot = texture;
    RenderTexture::SetActive(texture, -1);
    const float rgba[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    GetGfxDevice().Clear(7u, rgba, 1.0f, 0);
    // Flags of 0 load the matrices and shader values but keep the texture activated above as the
    // target.
    SetupRender(0);
    SetCullingOrRenderingActive(true);
    if (GetRenderPipelineHooks().renderSceneShaderReplacement)
        GetRenderPipelineHooks().renderSceneShaderReplacement(*this, m_VisibleNodes, *shader, "RenderType");
    else
        RenderSceneShaderReplacement(m_VisibleNodes, *shader, "RenderType");
    SetCullingOrRenderingActive(false);
    GetGfxDevice().SetNormalizationBackface(static_cast<NormalizationMode>(0), false);
    // Published once its contents are complete, for the shaders of the main pass.
    texture->SetGlobalShaderProperty(PropertyName(property));
}

void Camera::CleanupDepthTextures()
{
    if (m_DepthTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(m_DepthTexture);
    if (m_DepthNormalsTexture != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(m_DepthNormalsTexture);
    // The slots are cleared so that a second call, such as the one in the destructor after a
    // Render, does not release a buffer twice.
    m_DepthTexture = nullptr;
    m_DepthNormalsTexture = nullptr;
}

namespace
{
bool CanRenderCubemaps()
{
    return GetGraphicsCaps().maxCubeMapSize > 0 && RenderTexture::IsEnabled() && IsGfxDevice();
}
} // namespace

void Camera::RenderCubeFaces(RenderTexture* cube, Cubemap* cubemap, int faceMask)
{
    SavedRenderState state;
    StoreRenderState(state);
    GetRenderManager().SetCurrentCamera(this);
    const PPtr<RenderTexture> savedTarget = m_TargetTexture;
    // Assigned directly, not through SetTargetTexture, so the camera keeps its place in the render
    // manager during this temporary change.
    m_TargetTexture = PPtr<RenderTexture>(cube);
    const int savedPath = m_RenderingPath;
    const float savedFov = m_FieldOfView;
    const float savedAspect = m_Aspect;
    const bool savedImplicitAspect = m_ImplicitAspect;
    // Six square views of 90 degrees meet at their edges and cover all directions without gaps.
    m_FieldOfView = 90.0f;
    m_Aspect = 1.0f;
    m_ImplicitAspect = false;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;

    Matrix4x4f translation;
    translation.SetTranslate(-GetPosition());
    GfxDevice& device = GetGfxDevice();
    // For a Cubemap one flat texture serves all faces and is read back after each. A cube render
    // texture is drawn face by face instead.
    if (cubemap != nullptr)
        RenderTexture::SetActive(cube, -1);
    for (int face = 0; face < 6; ++face)
    {
        // Bit n of the mask selects face n, so 5 renders +X and +Y, and 63 renders all six.
        if ((faceMask & (1 << face)) == 0)
            continue;
        if (cubemap == nullptr)
        {
            m_CubemapFace = face;
            RenderTexture::SetActive(cube, face);
        }
        // The face views have determinant 1, whereas the usual view with its z flip has -1.
        // Triangles therefore appear with reversed winding, and the backface test must be
        // inverted.
        device.SetInvertBackfaces(true);
        const float(*rows)[3] = kCubemapFaceTable[face];
        Matrix4x4f view;
        view.SetBasisTransposed(Vector3f(rows[0][0], rows[0][1], rows[0][2]),
                                Vector3f(rows[1][0], rows[1][1], rows[1][2]),
                                Vector3f(rows[2][0], rows[2][1], rows[2][2]));
        // Moves the camera to the origin first and then turns it to the face, which replaces the
        // transform's rotation altogether.
        SetWorldToCameraMatrix(view * translation);
        // Each face looks another way, so the visible list has to be built again before it is
        // drawn.
        StandaloneCull();
        Render(kRenderFlagStandalone, nullptr, std::string());
        if (cubemap != nullptr)
        {
            const int size = cubemap->GetDataWidth();
            cubemap->ReadPixels(face, 0, 0, size, size, 0, 0, device.GetReadbackFlip(), false);
        }
    }
    // Back to the value for no particular face, or a later SetupRender on a cube target would keep
    // selecting the last one.
    m_CubemapFace = -1;

    ResetWorldToCameraMatrix();
    m_RenderingPath = savedPath;
    m_FieldOfView = savedFov;
    m_Aspect = savedAspect;
    m_ImplicitAspect = savedImplicitAspect;
    // The field of view and aspect were put back without their setters, so the projection still
    // holds the 90 degree version until these flags are seen.
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
    // Must come before the restore, which may call SetupRender on this very camera and then reads
    // its target and projection.
    m_TargetTexture = savedTarget;
    RestoreRenderState(state);
    device.SetInvertBackfaces(false);
}

bool Camera::RenderToCubemap(RenderTexture* cube, int faceMask)
{
    if (cube == nullptr || cube->GetDimension() != 4)
    {
        ErrorString("Render texture must be a cubemap");
        return false;
    }
    if (!CanRenderCubemaps())
        return false;
    RenderCubeFaces(cube, nullptr, faceMask);
    return true;
}

bool Camera::RenderToCubemapTexture(Cubemap* cubemap, int faceMask)
{
    if (cubemap == nullptr)
    {
        ErrorString("Cubemap is null");
        return false;
    }
    // The faces are read back into the cubemap's own pixels, which works for these two formats
    // only.
    if (cubemap->GetTextureFormat() != kTexFormatARGB32 && cubemap->GetTextureFormat() != kTexFormatRGB24)
    {
        ErrorString("Unsupported cubemap format - needs to be ARGB32 or RGB24");
        return false;
    }
    if (!CanRenderCubemaps())
        return false;
    const int size = cubemap->GetDataWidth();
    // Made the size of a cubemap face, so the pixels copy over one to one.
    RenderTexture* temporary =
        GetRenderBufferManager().GetTempBuffer(size, size, 1, kRenderTextureFormatARGB32, 0, 0, 0);
    if (temporary == nullptr)
    {
        ErrorString("Error while rendering to cubemap - failed to get temporary render texture");
        return false;
    }
    RenderCubeFaces(temporary, cubemap, faceMask);
    GetRenderBufferManager().ReleaseTempBuffer(temporary);
    cubemap->SetStoredColorSpace(1);
    // Done once after all faces are read. Faces left out by the mask keep the pixels they had.
    cubemap->UpdateImageData();
    return true;
}

void RegisterCameraClass()
{
    RegisterClassAfterBase<Camera>(&RegisterBehaviourClass, false);
}

void InitializeCameraClass()
{
    // Data that stores the field as "is ortho graphic" is read into orthographic.
    RegisterFieldRename("Camera", "is ortho graphic", "orthographic");
    // This is how a moved transform reaches the camera: the message marks the view matrix and the
    // world-to-clip matrix as stale.
    RegisterMessageCallback(Camera::GetClassIDStatic(), kOnTransformChanged, &OnTransformChangedMessage);
}

void RegisterCameraCallbacks()
{
    RegisterClassCallbacks(Camera::GetClassIDStatic(), &RegisterCameraClass, &InitializeCameraClass, nullptr);
}
