/*
 * Draws a picture of each tree prototype into one shared texture, for far trees to be shown as
 * flat quads. The constructor fixes the width and the strips through ComputeImposterLayout and
 * makes the hidden camera. UpdateImposters then compares the viewer's pitch and yaw with the
 * cached pair and, after a large enough turn, clears the whole texture and has RenderPrototype
 * fill one strip after another. GetBillboardParams works from the same cached pitch, so the quads
 * are turned to match the pictures and it needs an UpdateImposters call before it.
 */
#include "Runtime/Terrain/ImposterRenderTexture.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderPassSetup.h"
#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int kHideAndDontSave = 13;
constexpr int kDontSave = 4;
constexpr uint32_t kClearSolidColor = 2;
constexpr uint32_t kClearNothing = 4;
// 0.1 degree: smaller turns keep the pictures.
constexpr float kAngleThreshold = 0.0017453292f;
constexpr float kRadiansToDegrees = 57.295776f;
// Into the imposter texture, leaving it bound with the camera's matrices for the draws that follow.
constexpr int kRenderIntoTextureAndKeepState = kRenderFlagSetRenderTarget | kRenderFlagDontRestoreRenderState;

// Caps wide trees at a square strip: 2.5 becomes 1, while 0.5 stays. The layout and the camera
// aspect both go through here, so a picture has the proportions its strip was laid out for.
float StripAspect(float aspect)
{
    // A flat mesh gives an infinite or NaN aspect; it must not poison the texture width.
    return std::isfinite(aspect) ? std::min(aspect, 1.0f) : 1.0f;
}

Transform* TransformOf(Camera& camera)
{
    Tovak::GameObject* gameObject = camera.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}
} // namespace

// Each strip is 256 texels times its aspect, plus one, and the total is rounded to the nearer
// power of two. Aspects 0.5 and 1 give 129 + 257 = 386; 512 is 126 away and 256 is 130 away, so
// the width is 512. An empty list gives width 1 and no areas.
int ComputeImposterLayout(const std::vector<float>& aspects, std::vector<Rectf>& areas)
{
    const float height = static_cast<float>(ImposterRenderTexture::kImageHeight);
    float sum = 0.0f;
    for (float aspect : aspects)
        sum += height * StripAspect(aspect) + 1.0f;
    const auto c = static_cast<std::uint32_t>(sum + 0.5f);
    const std::uint32_t p = NextPowerOfTwo(c);
    std::uint32_t width = (c - p / 2) < (p - c) ? p / 2 : p;
    width = std::min<std::uint32_t>(std::max<std::uint32_t>(width, 1), ImposterRenderTexture::kMaxWidth);
    const float w = static_cast<float>(width);
    areas.assign(aspects.size(), Rectf());
    float offset = 0.0f;
    for (size_t i = 0; i < aspects.size(); ++i)
    {
        // Shares are fractions of the unrounded sum, so a texture narrower than the sum squeezes
        // the strips instead of pushing the last ones out. With the sum of 386 above, the first
        // strip takes 128 / 386 = 0.33 of the width.
        const float share = height * StripAspect(aspects[i]) / sum;
        // One texel is left free on both sides of a strip, so filtering at its edge does not pick
        // up the neighbouring tree.
        areas[i] = Rectf(1.0f / w + offset, 0.0f, share - 2.0f / w, 1.0f);
        offset += share;
    }
    return static_cast<int>(width);
}

// The infinite cached angles make the first UpdateImposters call render. The prototypes must
// already be in the database, because the strips are computed only here.
ImposterRenderTexture::ImposterRenderTexture(TreeDatabase& database)
    : m_Database(database), m_CachedPitch(std::numeric_limits<float>::infinity()),
      m_CachedYaw(std::numeric_limits<float>::infinity())
{
    m_CameraMatrix.SetIdentity();
    if (!RenderTexture::IsEnabled() || !GetGraphicsCaps().hasVertexPrograms)
        return;
    m_Supported = true;
    std::vector<float> aspects;
    for (const auto& prototype : m_Database.GetRenderPrototypes())
        aspects.push_back(prototype->treeAspect);
    const int width = ComputeImposterLayout(aspects, m_Areas);

    m_Texture = static_cast<RenderTexture*>(ProduceObject<RenderTexture>(kMemTexture, kCreateObjectDefault));
    if (m_Texture != nullptr)
    {
        Object::AllocateInstanceID(*m_Texture);
        m_Texture->ResetDefaults();
        m_Texture->SetHideFlags(kDontSave);
        m_Texture->SetWidth(width);
        m_Texture->SetHeight(kImageHeight);
        m_Texture->SetColorFormat(0);
        m_Texture->SetDepthFormat(1);
        m_Texture->SetCubemap(false);
        m_Texture->SetName("Tree Imposter Texture");
        m_Texture->SetMipMap(true);
        m_Texture->SetMipMapBias(-1.0f);
        m_Texture->AfterLoad(4);
        m_TextureID = m_Texture->GetInstanceID();
    }

    Tovak::GameObject* object =
        CreateGameObjectWithHideFlags("Imposter Camera", true, kHideAndDontSave, "Transform", "Camera", nullptr);
    m_Camera = object != nullptr ? object->QueryComponent<Camera>() : nullptr;
    // The instance ID is kept beside the pointer because the destructor must be able to ask
    // whether the object still exists.
    m_CameraObjectID = object != nullptr ? object->GetInstanceID() : 0;
    if (m_Camera == nullptr)
        return;
    m_Camera->SetTargetTexture(m_Texture);
    m_Camera->SetClearFlags(kClearSolidColor);
    m_Camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0.0f));
    m_Camera->SetOrthographic(true);
    // With an empty culling mask the camera draws no scene objects of its own; RenderPrototype
    // draws the tree meshes by hand.
    m_Camera->SetCullingMask(0);
    m_Camera->SetEnabled(false);
}

ImposterRenderTexture::~ImposterRenderTexture()
{
    // By instance ID: at shutdown the engine may have destroyed both already.
    if (Object* object = FindObjectByInstanceId(m_CameraObjectID))
        DestroyObjectImmediate(object);
    if (Object* texture = FindObjectByInstanceId(m_TextureID))
        DestroyObjectImmediate(texture);
}

// Infinity fails the isfinite test in UpdateImposters, so the next call renders whatever the
// viewer's angles are.
void ImposterRenderTexture::InvalidateAngles()
{
    m_CachedPitch = std::numeric_limits<float>::infinity();
    m_CachedYaw = std::numeric_limits<float>::infinity();
}

void ImposterRenderTexture::UpdateImposters(Camera& camera)
{
    Transform* viewer = TransformOf(camera);
    const Vector3f euler =
        viewer != nullptr ? QuaternionToEuler(viewer->GetRotation()) : Vector3f(0.0f, 0.0f, 0.0f);
    const float pitch = euler.x;
    const float yaw = euler.y;
    // The comparison is with the angles last rendered, not those of the last frame, so slow turns
    // add up: at 0.04 degree a frame the third frame reaches 0.12 and renders. A texture that is
    // not created also forces a rendering.
    if (m_Texture != nullptr && m_Texture->IsCreated() && std::isfinite(m_CachedPitch) && std::isfinite(m_CachedYaw) &&
        std::fabs(DeltaAngleRad(m_CachedPitch, pitch)) < kAngleThreshold &&
        std::fabs(DeltaAngleRad(m_CachedYaw, yaw)) < kAngleThreshold)
        return;
    // Stored before the camera checks, so GetBillboardParams follows the viewer even if no picture
    // can be drawn.
    m_CachedPitch = pitch;
    m_CachedYaw = yaw;
    if (m_Camera == nullptr)
        return;
    Transform* transform = TransformOf(*m_Camera);
    if (transform == nullptr)
        return;
    // The viewer's roll is dropped, so the trees stand upright in their strips. The angles are in
    // radians up to here and the transform takes degrees.
    transform->SetLocalEulerAngles(Vector3f(pitch * kRadiansToDegrees, yaw * kRadiansToDegrees, 0.0f));
    // Read after the turn but before RenderPrototype starts moving the camera from tree to tree.
    m_CameraMatrix = m_Camera->GetCameraToWorldMatrix();
    ++m_RenderCount;

    Camera* remembered = GetRenderManager().GetCurrentCameraPtr();
    // The previous update left the last strip as viewport and clearing switched off. Both are
    // reset so that this one pass clears the entire texture.
    m_Camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    m_Camera->SetClearFlags(kClearSolidColor);
    m_Camera->StandaloneRender(kRenderIntoTextureAndKeepState, nullptr, "");
    const auto& prototypes = m_Database.GetRenderPrototypes();
    for (size_t i = 0; i < prototypes.size() && i < m_Areas.size(); ++i)
        RenderPrototype(static_cast<int>(i));
    // The passes above leave the imposter camera's state bound, so the camera that was current
    // before has to be set up again.
    Camera::SetupCurrent(remembered);
}

void ImposterRenderTexture::RenderPrototype(int index)
{
    const TreeDatabase::Prototype& p = *m_Database.GetRenderPrototypes()[static_cast<size_t>(index)];
    if (p.imposterMaterials.empty())
        return;
    Transform* transform = TransformOf(*m_Camera);
    // Aims at the middle of the picture. A tree of height 10, width 6 and visible height 9 puts
    // the camera at y = 4 with a half height of 5, so a level view spans -1 to 9.
    transform->SetPosition(Vector3f(0.0f, p.treeVisibleHeight - p.treeHeight * 0.5f, 0.0f));
    // Backs away along the view direction, 32 units for that tree, to get the whole of it in front
    // of the camera. An orthographic picture keeps its scale at that distance.
    const Vector3f back =
        RotateVectorByQuaternion(transform->GetRotation(), Vector3f(0.0f, 0.0f, -2.0f * (p.treeWidth + p.treeHeight)));
    transform->SetPosition(transform->GetPosition() + back);
    m_Camera->OnTransformChanged();

    // Clearing here could wipe strips already drawn.
    m_Camera->SetClearFlags(kClearNothing);
    m_Camera->SetNormalizedViewportRect(m_Areas[static_cast<size_t>(index)]);
    m_Camera->SetAspect(StripAspect(p.treeAspect));
    m_Camera->SetOrthographicSize(std::max(p.treeHeight, p.treeWidth) * 0.5f);
    // Draws nothing itself: it binds the strip's viewport and matrices for the mesh draws below.
    m_Camera->StandaloneRender(kRenderIntoTextureAndKeepState, nullptr, "");

    Mesh* mesh = p.mesh.Resolve();
    if (mesh == nullptr)
        return;
    FastPropertyName color;
    color.Init("_Color");
    FastPropertyName halfOverCutoff;
    halfOverCutoff.Init("_HalfOverCutoff");
    FastPropertyName bend;
    bend.Init("_TerrainEngineBendTree");
    Matrix4x4f identity;
    identity.SetIdentity();
    // The index i selects the material, its saved colour and its cutoff, and goes on to the mesh
    // draw. The colour and cutoff lists must therefore be at least as long as the material list.
    for (size_t i = 0; i < p.imposterMaterials.size(); ++i)
    {
        Tovak::Material* material = p.imposterMaterials[i];
        if (material == nullptr)
            continue;
        material->SetColor(color, p.originalMaterialColors[i]);
        material->SetFloat(halfOverCutoff, p.inverseAlphaCutoff[i]);
        material->SetMatrix(bend, identity);
        const int passes = material->GetPassCount();
        for (int j = 0; j < passes; ++j)
        {
            if (!PassRequireOptionsSatisfied(j, *material))
                continue;
            const ChannelAssigns* channels = material->SetPass(j);
            if (channels != nullptr)
                DrawMeshNowAtPose(*channels, *mesh, Vector3f(0.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                                  static_cast<int>(i));
        }
    }
}

// The pitch is first brought to a signed angle, so 350 degrees counts as -10. The up weight stays
// at 0.1 below 40 degrees and then rises smoothly to 1 at 90: a pitch of 65 gives 0.5, with k1 = 1
// - cos(65) = 0.58.
void ImposterRenderTexture::GetBillboardParams(float& k1, float& k2) const
{
    float a = m_CachedPitch * kRadiansToDegrees;
    if (a > 90.0f)
        a -= 360.0f;
    k1 = 1.0f - std::cos(a / kRadiansToDegrees);
    const float magnitude = std::fabs(a);
    k2 = magnitude < 40.0f ? 0.1f : std::max(SmoothStepLerp(0.0f, 1.0f, (magnitude - 40.0f) / 50.0f), 0.1f);
}
