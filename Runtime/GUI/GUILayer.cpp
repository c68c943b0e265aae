#include "Runtime/GUI/GUILayer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
std::unique_ptr<GUIElementRegistry> s_Registry;

struct SortedElement
{
    float z;
    int instanceID;
    GUIElement* element;
};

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

float LocalZ(GUIElement& element)
{
    Tovak::GameObject* gameObject = element.GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

uint32_t LayerOf(GUIElement& element)
{
    Tovak::GameObject* gameObject = element.GetGameObject();
    // No game object: a layer no mask holds.
    return gameObject != nullptr ? gameObject->GetLayer() : 32u;
}

Camera* CameraOf(GUILayer& layer)
{
    Tovak::GameObject* gameObject = layer.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
}
} // namespace

void GUIElementRegistry::ApplyPendingChanges()
{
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

void GUILayer::RenderGUILayer()
{
    GUIElementRegistry* registry = GetGUIElementRegistry();
    if (registry == nullptr)
        return;
    registry->ApplyPendingChanges();
    if (registry->GetElements().empty())
        return;

    std::vector<SortedElement> elements;
    elements.reserve(registry->GetElements().size());
    for (int instanceID : registry->GetElements())
        if (GUIElement* element = ResolveElement(instanceID))
            elements.push_back(SortedElement{LocalZ(*element), instanceID, element});
    std::sort(elements.begin(), elements.end(), &DrawsBefore);

    Camera* camera = CameraOf(*this);
    if (camera == nullptr)
        return;
    const uint32_t mask = camera->GetCullingMask();
    const Rectf cameraRect = camera->GetPixelRect();
    const int layerID = GetInstanceID();
    for (const SortedElement& entry : elements)
    {
        // A script run by an element's draw may destroy others: resolve again.
        GUIElement* element = ResolveElement(entry.instanceID);
        if (element == nullptr || element != entry.element)
            continue;
        if (IsLayerInMask(LayerOf(*element), mask))
            element->RenderGUIElement(cameraRect);
        if (PPtrToObject<GUILayer>(layerID) != this)
            return;
    }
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
