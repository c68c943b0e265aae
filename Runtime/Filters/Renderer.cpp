/*
 * Keeps each renderer's entry in the scene in step with its enabled, visible and active state, and
 * supplies the matrices, bounds, materials and properties it draws with. A scene handle of -1
 * means not registered, and most methods that touch the scene test it first. Joining the scene is
 * queued and happens in UpdateRenderer, while leaving it happens at once. Transform and layer
 * messages arrive through callbacks at the end; the first only sets dirty flags, which
 * UpdateTransformInfo acts on later.
 */
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Camera/LODGroup.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <cmath>

namespace
{
// Renderers whose scene registration must be refreshed; the most recently queued first.
LinkedList<Renderer>& PendingUpdates()
{
    // Built on the first call, so the list exists whenever a renderer first asks for it.
    static LinkedList<Renderer> list;
    return list;
}

Transform* s_IdentityTransform = nullptr;

constexpr int kRendererSettingFlags = 1;
constexpr int kIdentityTransformHideFlags = 13;

// One NaN or infinity among the six values is enough to fail the box.
bool IsFinite(const AABB& box)
{
    const float values[6] = {box.m_Center.x, box.m_Center.y, box.m_Center.z,
                             box.m_Extent.x, box.m_Extent.y, box.m_Extent.z};
    for (float value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

Tovak::Scene* SceneForRegistration()
{
    return GetScenePtr();
}
} // namespace

// The list node carries a pointer back to its renderer, which is how the update walk gets from
// node to object.
Renderer::Renderer(RendererType type, MemoryLabel label, ObjectCreationMode mode)
    : Tovak::Component(label, mode), BaseRenderer(type), m_PendingUpdateNode(this)
{
}

// Everything that holds a raw pointer to this renderer is told to drop it. The scene entry is
// removed directly rather than through RemoveFromScene, which could send messages from an object
// already being destroyed.
Renderer::~Renderer()
{
    delete m_CustomProperties;
    m_CustomProperties = nullptr;
    if (m_CullingAnimation != nullptr)
        m_CullingAnimation->RemoveCullingRenderer(this);
    m_CullingAnimation = nullptr;
    if (m_LODGroup != nullptr)
        m_LODGroup->RemoveRenderer(*this);
    m_LODGroup = nullptr;
    // Works for whichever list holds the node, the pending one or the one being walked.
    m_PendingUpdateNode.RemoveFromList();
    // Destroyed without being deactivated first (a single-object destroy, the shut-down sweep):
    // the scene must not keep a pointer to it.
    if (m_SceneHandle != -1)
        if (Tovak::Scene* scene = SceneForRegistration())
            scene->RemoveRenderer(m_SceneHandle);
}

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    // The order of these calls sets the order of the serialized fields, so moving one changes the
    // data layout.
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kRendererSettingFlags);
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", kRendererSettingFlags);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", kRendererSettingFlags);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", kRendererSettingFlags);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", kRendererSettingFlags);
    transfer.Transfer(m_UseLightProbes, "m_UseLightProbes");
    transfer.Align();
    transfer.Transfer(m_LightProbeAnchor, "m_LightProbeAnchor");
}

IMPLEMENT_OBJECT_SERIALIZE(Renderer)

void Renderer::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Loading writes m_Enabled straight into the field, so SetVisible is called with its current
    // value to act on it.
    if ((mode & 1) == 0)
        SetVisible(m_Visible);
    // A disabled renderer on an active object is queued too; UpdateRenderer then finds that it
    // should not be in the scene and leaves it out.
    SetInPendingUpdateList(IsActive());
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    // The material and subset lists are loaded separately and can differ in length.
    SyncSubsetIndices();
}

void Renderer::ResetForOwner()
{
    Super::ResetForOwner();
    SetMaterialCount(1);
}

void Renderer::SupportedMessagesDidChange(int /*mask*/)
{
    Tovak::Scene* scene = SceneForRegistration();
    Tovak::GameObject* gameObject = GetGameObject();
    // Nothing is lost by returning early, because UpdateSceneInfo sets the same flag once the
    // renderer is registered.
    if (m_SceneHandle == -1 || scene == nullptr || gameObject == nullptr)
        return;
    scene->GetNode(m_SceneHandle).hasWillRenderObject =
        (gameObject->GetSupportedMessages() & kWillRenderObjectSupported) != 0;
}

void Renderer::Deactivate(int mode)
{
    Super::Deactivate(mode);
    RemoveFromScene();
    // Unlinked last, so a queueing caused by the invisibility message sent during removal does not
    // survive.
    SetInPendingUpdateList(false);
}

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    // One visible renderer is enough to make the animation visible, so no other is consulted.
    if (m_CullingAnimation != nullptr)
        m_CullingAnimation->SetVisible(true);
    MessageData data;
    SendMessage(kOnBecameVisible, data);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    // Other renderers of the same animation may still be on screen, so it has to work out the
    // answer from all of them.
    if (m_CullingAnimation != nullptr)
        m_CullingAnimation->UpdateVisibilityFromRenderers();
    MessageData data;
    SendMessage(kOnBecameInvisible, data);
}

void Renderer::SendWillRenderObject()
{
    MessageData data;
    SendMessage(kOnWillRenderObject, data);
}

int Renderer::GetLayer() const
{
    Tovak::GameObject* gameObject = const_cast<Renderer*>(this)->GetGameObject();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    // An empty table stands for the identity mapping, so material 2 draws subset 2. Otherwise the
    // index must lie within the table.
    return m_SubsetIndices.empty() ? materialIndex : static_cast<int>(m_SubsetIndices[static_cast<size_t>(materialIndex)]);
}

bool Renderer::ShouldBeInScene()
{
    return m_Enabled && m_Visible && IsActive();
}

void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool should = ShouldBeInScene();
    // Acts only when the wanted state differs from the registered one. A renderer hidden while
    // still waiting to be added has no handle, so it stays queued and UpdateRenderer drops it.
    if (should != (m_SceneHandle != -1))
    {
        if (should)
            SetInPendingUpdateList(true);
        else
        {
            RemoveFromScene();
            SetInPendingUpdateList(false);
        }
    }
    // Outside the test above, so the animation is asked to recheck even when the registration did
    // not change.
    if (m_CullingAnimation != nullptr)
        m_CullingAnimation->UpdateVisibilityFromRenderers();
}

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passing the unchanged visibility reruns the registration logic with the new enabled flag.
    SetVisible(m_Visible);
}

void Renderer::SetInPendingUpdateList(bool queued)
{
    // Keeps a node from being linked twice. A renderer still waiting in the walk list also counts
    // as queued and stays there.
    if (m_PendingUpdateNode.IsInList() == queued)
        return;
    if (queued)
    {
        LinkedList<Renderer>& list = PendingUpdates();
        // An empty list has no first node to insert in front of, hence the separate case.
        if (list.IsEmpty())
            list.PushBack(m_PendingUpdateNode);
        else
            LinkedList<Renderer>::InsertBefore(*list.begin().GetNode(), m_PendingUpdateNode);
    }
    else
        m_PendingUpdateNode.RemoveFromList();
}

void Renderer::UpdateAllPendingRenderers()
{
    // The queue moves into a walk list taken from the front each time: an update that unlinks or
    // destroys any other queued renderer simply takes it out of the walk, and a renderer queued
    // during the walk lands in the real list for the next one.
    LinkedList<Renderer> walk;
    walk.Swap(PendingUpdates());
    while (!walk.IsEmpty())
    {
        Renderer& renderer = **walk.begin();
        // Unlinked before its update, so the renderer can queue itself again for the next walk;
        // while linked, that request would be ignored. It also guarantees that the loop advances.
        renderer.m_PendingUpdateNode.RemoveFromList();
        renderer.UpdateRenderer();
    }
}

void Renderer::UpdateRenderer()
{
    if (!ShouldBeInScene())
    {
        RemoveFromScene();
        return;
    }
    if (m_SceneHandle == -1)
    {
        Tovak::Scene* scene = SceneForRegistration();
        if (scene == nullptr)
            return;
        m_SceneHandle = scene->AddRenderer(*this);
    }
    // Reached by renderers that were registered already as well, so queueing one again refreshes
    // its bounds, layer and LOD data.
    UpdateSceneInfo();
}

void Renderer::UpdateSceneInfo()
{
    Tovak::Scene* scene = SceneForRegistration();
    if (m_SceneHandle == -1 || scene == nullptr)
        return;
    AABB bounds;
    GetWorldAABB(bounds);
    scene->SetRendererAABB(m_SceneHandle, bounds);
    SceneNode& node = scene->GetNode(m_SceneHandle);
    Tovak::GameObject* gameObject = GetGameObject();
    node.hasWillRenderObject =
        gameObject != nullptr && (gameObject->GetSupportedMessages() & kWillRenderObjectSupported) != 0;
    node.layer = GetLayer();
    UpdateLODGroupInfo();
}

void Renderer::UpdateLODGroupInfo()
{
    Tovak::Scene* scene = SceneForRegistration();
    if (m_SceneHandle == -1 || scene == nullptr)
        return;
    SceneNode& node = scene->GetNode(m_SceneHandle);
    // Index 0 with an empty mask is what the node gets when the renderer belongs to no LOD group.
    int lodGroupIndex = 0;
    std::uint32_t lodMask = 0;
    if (m_LODGroup != nullptr)
        m_LODGroup->GetRendererLODInfo(*this, lodGroupIndex, lodMask);
    node.lodGroupIndex = lodGroupIndex;
    node.lodMask = lodMask;
}

void Renderer::RemoveFromScene()
{
    if (m_SceneHandle == -1)
        return;
    // Read first, because IsVisibleInScene is false as soon as the handle is -1.
    const bool wasVisible = IsVisibleInScene();
    if (Tovak::Scene* scene = SceneForRegistration())
        scene->RemoveRenderer(m_SceneHandle);
    // Cleared before the notification, so a message receiver that calls back into this renderer
    // finds it unregistered and cannot remove it twice.
    m_SceneHandle = -1;
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::TransformChanged()
{
    // A moved transform spoils both matrix and bounds. SetTransformDirty alone marks just the
    // bounds, for changes to materials or subsets.
    m_MatrixDirty = true;
    SetTransformDirty();
}

void Renderer::SetTransformDirty()
{
    // Set even outside the scene, so the bounds are still known to be stale when the renderer is
    // registered later.
    m_BoundsDirty = true;
    if (m_SceneHandle == -1)
        return;
    if (Tovak::Scene* scene = SceneForRegistration())
        scene->SetRendererDirty(m_SceneHandle);
}

void Renderer::LayerChanged()
{
    // An unregistered renderer needs nothing here, since UpdateSceneInfo reads the layer on
    // registration.
    if (m_SceneHandle == -1)
        return;
    if (Tovak::Scene* scene = SceneForRegistration())
        scene->GetNode(m_SceneHandle).layer = GetLayer();
}

Transform& Renderer::GetBatchRootTransform()
{
    // A filled subset table is what marks a renderer as statically batched. Such a renderer draws
    // with the batch root and never with its own transform, even if the root does not resolve.
    if (m_SubsetIndices.empty())
    {
        Tovak::GameObject* gameObject = GetGameObject();
        if (gameObject != nullptr)
            if (Transform* own = gameObject->QueryComponent<Transform>())
                return *own;
    }
    else if (Transform* root = m_StaticBatchRoot.Resolve())
        return *root;
    CreateIdentityTransform();
    return *s_IdentityTransform;
}

void Renderer::UpdateTransformInfo()
{
    Transform& transform = GetBatchRootTransform();
    TransformInfo& info = m_TransformInfo;
    if (m_MatrixDirty)
    {
        info.invScale = 1.0f;
        info.transformType = transform.CalculateTransformMatrix(info.worldMatrix);
    }
    if (m_BoundsDirty)
        UpdateLocalAABB();
    // Taken before the matrix is rewritten below, while worldMatrix and the local box still belong
    // together.
    info.worldAABB = TransformAABB(info.localAABB, info.worldMatrix);
    // Without scale the first matrix is final and the separate scale is not needed.
    if ((info.transformType & (UniformScaleTransform | NonUniformScaleTransform)) == 0)
        return;
    Matrix4x4f scale;
    float uniformScale = 1.0f;
    const TransformType type = transform.CalculateTransformMatrixAndScale(info.worldMatrix, scale, uniformScale);
    // A uniform scale of 4 is stored as 0.25.
    info.invScale = 1.0f / uniformScale;
    if ((type & NonUniformScaleTransform) != 0)
    {
        UpdateLocalAABB();
        info.localAABB = TransformAABB(info.localAABB, scale);
    }
}

void Renderer::SetMaterialCount(int count)
{
    if (count == GetMaterialCount())
        return;
    m_Materials.resize(static_cast<size_t>(count));
    m_Materials.shrink_to_fit();
    // Resizes the subset table along with the materials. It marks the bounds dirty only if the
    // table changed, so the next call covers the other cases.
    SyncSubsetIndices();
    SetTransformDirty();
}

Tovak::Material* Renderer::GetMaterialInstance(int index, bool quiet)
{
    // An index past the end is allowed and counts as having no shared material.
    Tovak::Material* shared = index < GetMaterialCount() ? m_Materials[static_cast<size_t>(index)].Resolve() : nullptr;
    Tovak::Material* instance = Tovak::Material::GetInstantiated(shared, this, quiet);
    // The same pointer back means there is nothing to store, so the material list is left alone.
    if (instance == shared)
        return instance;
    // Grows the list just far enough: index 3 on a renderer with one material makes four slots. It
    // never shrinks.
    SetMaterialCount(std::max(GetMaterialCount(), index + 1));
    SetMaterial(PPtr<Tovak::Material>(instance), index);
    return instance;
}

void Renderer::SetSubsetIndex(int materialIndex, int subset)
{
    // The first override writes out the identity mapping so the other materials keep their
    // subsets: with three materials, mapping 1 to 5 gives {0, 5, 2}. From then on
    // GetBatchRootTransform also treats the renderer as batched. materialIndex must be below the
    // material count.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t k = 0; k < m_SubsetIndices.size(); ++k)
            m_SubsetIndices[k] = static_cast<std::uint32_t>(k);
    }
    m_SubsetIndices[static_cast<size_t>(materialIndex)] = static_cast<std::uint32_t>(subset);
    SetTransformDirty();
}

void Renderer::SyncSubsetIndices()
{
    // An empty table is left empty, because it already fits any number of materials.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    m_SubsetIndices.shrink_to_fit();
    // Existing entries are kept and new ones map to themselves, so {4, 7} grown to four materials
    // becomes {4, 7, 2, 3}.
    for (size_t k = old; k < m_SubsetIndices.size(); ++k)
        m_SubsetIndices[k] = static_cast<std::uint32_t>(k);
    SetTransformDirty();
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    SetStaticBatchRoot(PPtr<Transform>(root));
}

void Renderer::SetStaticBatchRoot(PPtr<Transform> root)
{
    m_StaticBatchRoot = root;
    // A new root means a new matrix, so marking the bounds alone would not do.
    TransformChanged();
}

MaterialPropertyBlock& Renderer::GetCustomProperties()
{
    // Created on first use. The returned reference ends with the next SetCustomProperties or
    // ClearCustomProperties, which delete the block.
    if (m_CustomProperties == nullptr)
        m_CustomProperties = new MaterialPropertyBlock();
    return *m_CustomProperties;
}

void Renderer::SetCustomProperties(const MaterialPropertyBlock& block)
{
    // Copied before the old block is deleted, so passing in this renderer's own current block
    // works.
    MaterialPropertyBlock* copy = new MaterialPropertyBlock(block);
    delete m_CustomProperties;
    m_CustomProperties = copy;
}

void Renderer::ClearCustomProperties()
{
    delete m_CustomProperties;
    m_CustomProperties = nullptr;
}

void Renderer::SetLightmapTilingOffset(const Vector4f& tilingOffset)
{
    if (!(tilingOffset == m_LightmapTilingOffset))
        m_LightmapTilingOffset = tilingOffset;
}

void Renderer::SetLightProbeAnchor(Transform* anchor)
{
    m_LightProbeAnchor = PPtr<Transform>(anchor);
}

Vector3f Renderer::GetLightProbePosition(const AABB* culledBounds)
{
    if (Transform* anchor = m_LightProbeAnchor.Resolve())
        return anchor->GetPosition();
    if (culledBounds != nullptr)
        return culledBounds->m_Center;
    AABB bounds;
    GetWorldAABB(bounds);
    // Unbounded or invalid boxes fall back to the origin, which keeps NaN and infinity out of the
    // probe lookup.
    return IsFinite(bounds) ? bounds.m_Center : Vector3f(0.0f, 0.0f, 0.0f);
}

void CreateIdentityTransform()
{
    // Makes repeated calls cheap, as GetBatchRootTransform calls this each time it needs the
    // fallback.
    if (s_IdentityTransform != nullptr)
        return;
    s_IdentityTransform = static_cast<Transform*>(
        CreateObjectOfClass(Transform::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    if (s_IdentityTransform == nullptr)
        return;
    s_IdentityTransform->SetHideFlags(kIdentityTransformHideFlags);
    s_IdentityTransform->ResetDefaults();
}

void DestroyIdentityTransform()
{
    if (s_IdentityTransform == nullptr)
        return;
    DestroySingleObject(s_IdentityTransform);
    // Cleared so that a later request creates a new transform instead of returning the destroyed
    // one.
    s_IdentityTransform = nullptr;
}

Transform* GetIdentityTransform()
{
    // Does not create the transform, so the result is null before the first creation and after
    // destruction.
    return s_IdentityTransform;
}

namespace
{
void OnTransformChangedMessage(Tovak::Component* receiver, int, MessageData&)
{
    // The cast relies on the callback being registered for the Renderer class, so that receivers
    // are renderers.
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void OnLayersChangedMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->LayerChanged();
}
} // namespace

void RegisterRendererClass()
{
    RegisterClassAfterBase<Renderer>(&RegisterComponentClass, true);
}

void InitializeRendererClass()
{
    // Registered on the base class, with handlers that call the renderer's own methods to mark it
    // dirty or update its layer.
    RegisterMessageCallback(Renderer::GetClassIDStatic(), kOnTransformChanged, &OnTransformChangedMessage);
    RegisterMessageCallback(Renderer::GetClassIDStatic(), kOnLayersChanged, &OnLayersChangedMessage);
}

void RegisterRendererCallbacks()
{
    RegisterClassCallbacks(Renderer::GetClassIDStatic(), &RegisterRendererClass, &InitializeRendererClass, nullptr);
}
