/*
 * Draws a projector's material over the scene geometry that lies inside its volume.
 * RenderRenderable builds the projection matrices, then culls the scene against the projector's
 * frustum; the cull calls ProjectorCullCallback for the nodes it finds, and the callback drops
 * those outside the camera's view and redraws the rest with the projector's passes. Both share one
 * ProjectorRenderContext. AddToUpdateLists places the projector in the render queue its material
 * asks for.
 */
#include "Runtime/Camera/Projector.h"

#include "External/shaderlang/Library/intshader.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingParameters.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>

namespace
{
// Rows of the built-in matrix table.
constexpr int kMatrixProjector = 7;
constexpr int kMatrixProjectorDistance = 8;
constexpr int kMatrixProjectorClip = 9;
// AddToUpdateLists never registers a projector under this queue but moves it to kDefaultQueue.
constexpr int kOpaqueQueue = 2000;

// Handed to the cull callback through its untyped user pointer. It lives on RenderRenderable's
// stack, so it is valid only while that Cull call runs.
struct ProjectorRenderContext
{
    Tovak::Material* material = nullptr;
    Shader* shader = nullptr;
    int subShaderIndex = 0;
    int passCount = 0;
    CullingParameters cameraParameters;
    // The three bases map world space to projector space; the callback multiplies each by a node's
    // world matrix so that shaders can start from object space.
    Matrix4x4f projectorBase;
    Matrix4x4f distanceBase;
    Matrix4x4f clipBase;
};

bool FiniteMatrix(const Matrix4x4f& m)
{
    return std::all_of(std::begin(m.m_Data), std::end(m.m_Data), [](float v) { return std::isfinite(v); });
}

Matrix4x4f Scale(const Vector3f& v)
{
    Matrix4x4f m;
    m.SetScale(v);
    return m;
}

Matrix4x4f Translate(const Vector3f& v)
{
    Matrix4x4f m;
    m.SetTranslate(v);
    return m;
}

// A material without a shader does not opt out, so its slot still receives the projection.
bool IgnoresProjectors(Tovak::Material& material)
{
    Shader* shader = material.GetShader();
    return shader != nullptr && shader->GetShaderLangShader() != nullptr &&
           shader->GetShaderLangShader()->GetIgnoreProjector();
}

int ProjectorCullCallback(void* userData, const SceneNode& node, const AABB& bounds)
{
    ProjectorRenderContext& context = *static_cast<ProjectorRenderContext*>(userData);
    const CullingParameters& camera = context.cameraParameters;
    // The cull already tested the projector's planes; testing the camera's planes here leaves only
    // nodes inside both volumes.
    if (!IntersectAABBFrustumFull(bounds, camera.planes) || IsLayerDistanceCulled(node.layer, bounds, camera))
        return 0;
    BaseRenderer& renderer = *node.renderer;
    // The world matrix read next must be current, so the transform info is refreshed first.
    renderer.RefreshTransformInfo();
    const TransformInfo& info = renderer.GetTransformInfo();

    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // These matrices are shared device state, so they are overwritten for each node before its
    // passes are drawn.
    values.matrices[kMatrixProjector] = context.projectorBase * info.worldMatrix;
    values.matrices[kMatrixProjectorDistance] = context.distanceBase * info.worldMatrix;
    values.matrices[kMatrixProjectorClip] = context.clipBase * info.worldMatrix;
    device.SetWorldMatrixAndType(info.worldMatrix, info.transformType);

    for (int pass = 0; pass < context.passCount; ++pass)
    {
        const ChannelAssigns* channels =
            context.material->SetPassWithShader(pass, context.shader, context.subShaderIndex);
        // A pass that yields no channel assignments has nothing to draw with and is skipped; later
        // passes still run.
        if (channels == nullptr)
            continue;
        for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        {
            // An empty slot draws with the default material, as the render loops do.
            Tovak::Material* material = renderer.GetMaterial(slot).Resolve();
            if (material == nullptr)
                material = Tovak::Material::GetDefaultMaterial();
            // Decided per slot, so one renderer can receive the projection on some subsets and not
            // on others.
            if (material != nullptr && IgnoresProjectors(*material))
                continue;
            renderer.Render(renderer.GetSubsetIndex(slot), *channels);
        }
    }
    return 1;
}
} // namespace

Projector::Projector(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void Projector::ResetDefaults()
{
    Super::ResetDefaults();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

template <class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Super::Transfer(transfer);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
    transfer.Transfer(m_FieldOfView, "m_FieldOfView");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

IMPLEMENT_OBJECT_SERIALIZE(Projector)

void Projector::AddToUpdateLists()
{
    RenderManager& manager = GetRenderManager();
    // Removing first keeps a repeated call from registering the projector twice, and moves it when
    // the material's queue has changed.
    manager.RemoveRenderable(this);
    Tovak::Material* material = m_Material.Resolve();
    int queue = material != nullptr ? material->GetActualRenderQueue() : kDefaultQueue;
    if (queue == kOpaqueQueue)
        queue = kDefaultQueue;
    manager.AddRenderable(queue, this);
    m_RegisteredQueue = queue;
}

void Projector::RemoveFromUpdateLists()
{
    GetRenderManager().RemoveRenderable(this);
    m_RegisteredQueue = -1;
}

void Projector::GetClampedNearFar(float& nearPlane, float& farPlane) const
{
    nearPlane = m_NearClipPlane;
    farPlane = m_FarClipPlane;
    if (m_Orthographic)
        return;
    // A perspective projection needs a near plane above zero and a far plane beyond it: near 0 and
    // far 0 become 0.01 and 0.02. Orthographic planes are returned unchanged and may be zero or
    // negative.
    nearPlane = std::max(nearPlane, 0.01f);
    farPlane = std::max(farPlane, nearPlane + 0.01f);
}

Matrix4x4f Projector::GetProjectionMatrix(float nearPlane, float farPlane) const
{
    Matrix4x4f m;
    if (m_Orthographic)
    {
        const float s = m_OrthographicSize;
        const float a = m_AspectRatio;
        // The size is half the height: size 10 with aspect 2 spans -20 to 20 across and -10 to 10
        // up.
        m.SetOrtho(-s * a, s * a, -s, s, nearPlane, farPlane);
    }
    else
        m.SetPerspective(m_FieldOfView, m_AspectRatio, nearPlane, farPlane);
    return m;
}

bool Projector::HasValidVolume(float nearPlane, float farPlane) const
{
    // These values would cause a division by zero in the matrices. Near and far can still be equal
    // after clamping, because at a near plane of 1000000 adding 0.01 is lost to float rounding.
    if (m_AspectRatio == 0.0f || farPlane == 0.0f || farPlane == nearPlane)
        return false;
    if (m_Orthographic)
        return m_OrthographicSize != 0.0f;
    return m_FieldOfView > 0.0f && m_FieldOfView < 180.0f;
}

void Projector::RenderRenderable(int /*queue*/)
{
    Tovak::Material* material = m_Material.Resolve();
    if (material == nullptr)
        return;
    Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    Tovak::GameObject* gameObject = GetGameObject();
    // The projector's own layer must be in the camera's culling mask; the layers it projects onto
    // are filtered separately, by m_IgnoreLayers.
    if (camera == nullptr || gameObject == nullptr || (camera->GetCullingMask() & (1u << gameObject->GetLayer())) == 0)
        return;
    Transform* transform = gameObject->QueryComponent<Transform>();
    Tovak::Scene* scene = GetScenePtr();
    if (transform == nullptr || scene == nullptr)
        return;

    float n = 0.0f;
    float f = 0.0f;
    GetClampedNearFar(n, f);
    // A volume that cannot be inverted would hand NaN to the device and to the plane tests.
    if (!HasValidVolume(n, f))
        return;
    const Matrix4x4f projection = GetProjectionMatrix(n, f);
    Matrix4x4f worldToLocal;
    // Leaves out the transform's scale, so scaling the object does not resize the projection.
    transform->GetWorldToLocalMatrixNoScale(worldToLocal);
    // The projector faces along its local +z, while the projection matrix looks along -z.
    const Matrix4x4f flipZ = Scale(Vector3f(1.0f, 1.0f, -1.0f));
    Matrix4x4f depthToX;
    depthToX.m_Data[0] = 0.0f;
    depthToX.m_Data[8] = 1.0f; // output x = input z

    ProjectorRenderContext context;
    // Halving x and y and then adding half of w turns the clip range -w..w into 0..w, so after the
    // divide the volume's edges fall on texture coordinates 0 and 1.
    context.projectorBase = Translate(Vector3f(0.5f, 0.5f, 0.0f)) * projection * flipZ *
                            Scale(Vector3f(0.5f, 0.5f, 1.0f)) * worldToLocal;
    // Yields depth divided by the far distance in x: with far 100, a point 25 deep gives 0.25.
    context.distanceBase = depthToX * Scale(Vector3f(1.0f / f, 1.0f / f, 1.0f / f)) * worldToLocal;
    const float invRange = 1.0f / (f - n);
    // Yields 0 at the near plane and 1 at the far plane: with near 10 and far 110, depth 60 gives
    // (60 - 10) / 100 = 0.5.
    context.clipBase = depthToX * Scale(Vector3f(invRange, invRange, invRange)) * Translate(Vector3f(-n, -n, -n)) *
                       worldToLocal;
    const Matrix4x4f frustum = projection * flipZ * worldToLocal;
    // Catches what the range checks let through, such as a NaN aspect ratio, which compares
    // unequal to 0.
    if (!FiniteMatrix(context.projectorBase) || !FiniteMatrix(context.distanceBase) ||
        !FiniteMatrix(context.clipBase) || !FiniteMatrix(frustum))
        return;

    context.material = material;
    context.shader = material->GetShader();
    ShaderLang::IntShader* lang = context.shader != nullptr ? context.shader->GetShaderLangShader() : nullptr;
    ShaderLang::SubShader* subShader = lang != nullptr ? lang->GetSubShader(0) : nullptr;
    // Without a usable subshader the count is 0 and the callback draws no passes. The count comes
    // from subshader 0, matching the context's default subShaderIndex.
    context.passCount = subShader != nullptr ? subShader->GetTotalPassCount() : 0;

    GfxDevice& device = GetGfxDevice();
    // The callback leaves the last drawn node's world matrix on the device, so copies are taken
    // here and put back after the cull.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    camera->CalculateCullingParameters(context.cameraParameters, false);
    // The changes go into a copy because the callback still needs the camera's own planes and
    // layer distances.
    CullingParameters working = context.cameraParameters;
    ExtractProjectionPlanes(frustum, working.planes);
    working.cullType = kCullTypeNone;
    // Every layer receives the projection except those whose bit is set: with only bit 8 set, just
    // layer 8 is left out.
    working.cullingMask = ~m_IgnoreLayers.m_Bits;
    working.useOcclusionCulling = false;
    scene->Cull(working, &ProjectorCullCallback, &context, &camera->GetIntermediateRenderers());

    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void RegisterProjectorClass()
{
    RegisterClassAfterBase<Projector>(&RegisterBehaviourClass, false);
}

void InitializeProjectorClass()
{
    // Data saved with the older spelling of these two names still loads into the current fields.
    RegisterFieldRename("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterFieldRename("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

void RegisterProjectorCallbacks()
{
    RegisterClassCallbacks(Projector::GetClassIDStatic(), &RegisterProjectorClass, &InitializeProjectorClass, nullptr);
}
