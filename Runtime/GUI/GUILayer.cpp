#include "Runtime/GUI/GUILayer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

namespace
{
std::unique_ptr<GUIElementRegistry> s_Registry;
// Counts the changes of every registry the process made, so that no two registries and no two
// states of one share a version.
std::uint64_t s_RegistryVersions = 0;

using SortedElement = GUILayer::DrawEntry;

// NaN sorts after every number; ties go by instance ID, so the order is a strict weak one.
bool DrawsBefore(const SortedElement& a, const SortedElement& b)
{
    const bool aNaN = std::isnan(a.z);
    const bool bNaN = std::isnan(b.z);
    if (aNaN != bNaN)
        return bNaN;
    if (!aNaN && a.z != b.z)
        return a.z < b.z;
    return a.instanceID < b.instanceID;
}

GUIElement* ResolveElement(int instanceID)
{
    return PPtrToObject<GUIElement>(instanceID);
}

// The element with its game object and transform, each looked up once.
SortedElement Resolved(GUIElement& element, int instanceID)
{
    Tovak::GameObject* gameObject = element.GetGameObject();
    Transform* transform = gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryTransform()) : nullptr;
    const float z = transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
    return SortedElement{z, instanceID, &element, gameObject, transform};
}

float LocalZ(GUIElement& element)
{
    Transform* transform = element.GetElementTransform();
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// No game object: a layer no mask holds.
uint32_t LayerOfGameObject(const Tovak::GameObject* gameObject)
{
    return gameObject != nullptr ? gameObject->GetLayer() : 32u;
}

uint32_t LayerOf(GUIElement& element)
{
    return LayerOfGameObject(element.GetGameObject());
}

Camera* CameraOf(GUILayer& layer)
{
    Tovak::GameObject* gameObject = layer.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
}
} // namespace

GUIElementRegistry::GUIElementRegistry() : m_Version(++s_RegistryVersions) {}

void GUIElementRegistry::ApplyPendingChanges()
{
    if (m_Pending.empty())
        return;
    m_Version = ++s_RegistryVersions;
    for (const Change& change : m_Pending)
    {
        if (change.add != 0)
            m_Elements.insert(change.instanceID);
        else
            m_Elements.erase(change.instanceID);
    }
    m_Pending.clear();
}

GUIElementRegistry* GetGUIElementRegistry()
{
    return s_Registry.get();
}

GUILayer::GUILayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void GUILayer::UpdateDrawOrder(GUIElementRegistry& registry)
{
    const std::uint64_t removals = GetInstanceIDMapRemovalCount();
    if (m_DrawOrderRegistry != &registry || m_DrawOrderVersion != registry.GetVersion() ||
        m_DrawOrderRemovals != removals)
    {
        m_DrawOrder.clear();
        m_DrawOrder.reserve(registry.GetElements().size());
        for (int instanceID : registry.GetElements())
            if (GUIElement* element = ResolveElement(instanceID))
                m_DrawOrder.push_back(Resolved(*element, instanceID));
        m_DrawOrderRegistry = &registry;
        m_DrawOrderVersion = registry.GetVersion();
        m_DrawOrderRemovals = removals;
    }
    else
    {
        for (SortedElement& entry : m_DrawOrder)
            entry.z = entry.transform != nullptr ? entry.transform->GetLocalPosition().z : 0.0f;
    }
    // Mostly still in last frame's order.
    const auto before = [](const SortedElement& a, const SortedElement& b) { return DrawsBefore(a, b); };
    if (!std::is_sorted(m_DrawOrder.begin(), m_DrawOrder.end(), before))
        std::sort(m_DrawOrder.begin(), m_DrawOrder.end(), before);
}

void GUILayer::RenderGUILayer()
{
    GUIElementRegistry* registry = GetGUIElementRegistry();
    if (registry == nullptr)
        return;
    registry->ApplyPendingChanges();
    if (registry->GetElements().empty())
        return;
    UpdateDrawOrder(*registry);

    Camera* camera = CameraOf(*this);
    if (camera == nullptr)
        return;
    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetPixelRect();
    const int layerID = GetInstanceID();
    const std::uint64_t removals = GetInstanceIDMapRemovalCount();
    // The device matrices are saved at most once for the whole layer and put back at its end.
    GUILayerDrawState state;
    state.cameraRect = cameraRect;
    // A draw that destroys objects or changes the registry makes the next render rebuild the
    // order; this one goes on over a copy, kept from frame to frame. A render of this layer from
    // inside a draw finds no kept copy and makes its own.
    std::vector<SortedElement> elements;
    elements.swap(m_DrawCopy);
    elements.assign(m_DrawOrder.begin(), m_DrawOrder.end());
    for (const SortedElement& entry : elements)
    {
        // A script run by an element's draw may destroy others or this layer: once anything
        // was destroyed, every pointer is looked up again.
        const bool destroyedSome = GetInstanceIDMapRemovalCount() != removals;
        if (destroyedSome && PPtrToObject<GUILayer>(layerID) != this)
            break;
        if (destroyedSome)
        {
            state.ForgetResolved();
            GUIElement* element = ResolveElement(entry.instanceID);
            if (element == nullptr || element != entry.element)
                continue;
            const SortedElement fresh = Resolved(*element, entry.instanceID);
            if (IsLayerInMask(LayerOfGameObject(fresh.gameObject), mask))
            {
                state.transform = fresh.transform;
                element->RenderGUIElementInLayer(state);
            }
            continue;
        }
        if (!IsLayerInMask(LayerOfGameObject(entry.gameObject), mask))
            continue;
        state.transform = entry.transform;
        entry.element->RenderGUIElementInLayer(state);
    }
    if (state.matricesSaved)
        state.saved.Restore();
    // The last draw may have destroyed the layer as well.
    if (GetInstanceIDMapRemovalCount() == removals || PPtrToObject<GUILayer>(layerID) == this)
        m_DrawCopy.swap(elements);
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPoint)
{
    GUIElementRegistry* registry = GetGUIElementRegistry();
    Camera* camera = CameraOf(*this);
    if (registry == nullptr || camera == nullptr)
        return nullptr;
    const Vector3f viewport = camera->ScreenToViewportPoint(Vector3f(screenPoint.x, screenPoint.y, 0.0f));
    if (!IsInsideHalfOpen(viewport.x, viewport.y, 0.0f, 0.0f, 1.0f, 1.0f))
        return nullptr;
    const Rectf window = GetRenderManager().GetWindowRect();
    const Vector2f point(viewport.x * window.width, viewport.y * window.height);
    const Rectf cameraRect = camera->GetPixelRect();
    // Layer 2 is drawn but never hit.
    const uint32_t mask = camera->GetCullingMask() & ~4u;

    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int instanceID : registry->GetElements())
    {
        GUIElement* element = ResolveElement(instanceID);
        if (element == nullptr || !IsLayerInMask(LayerOf(*element), mask) || !element->HitTest(point, cameraRect))
            continue;
        const float z = LocalZ(*element);
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

void RenderCameraGUILayer(Camera& camera)
{
    Tovak::GameObject* gameObject = camera.GetGameObject();
    GUILayer* layer = gameObject != nullptr ? gameObject->QueryComponent<GUILayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        layer->RenderGUILayer();
}

void RegisterGUILayerClass()
{
    RegisterClassAfterBase<GUILayer>(&RegisterBehaviourClass, false);
}

void InitializeGUILayerClass()
{
    s_Registry = std::make_unique<GUIElementRegistry>();
}

void CleanupGUILayerClass()
{
    s_Registry.reset();
}

void RegisterGUILayerCallbacks()
{
    RegisterClassCallbacks(GUILayer::GetClassIDStatic(), &RegisterGUILayerClass, &InitializeGUILayerClass,
                           &CleanupGUILayerClass);
}
