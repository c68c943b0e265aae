/*
 * Gives GUI elements their shared behaviour: queuing themselves in the registry the layers draw
 * from, testing a point against their screen rect, and drawing outside a layer.
 */
#include "Runtime/GUI/GUIElement.h"

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GUI/GUILayer.h"
#include "Runtime/Graphics/Transform.h"

GUIElement::GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

// A type whose RenderGUIElement calls this must override RenderGUIElementInLayer, since the
// default one calls RenderGUIElement and would recurse without end.
void GUIElement::RenderAloneInOwnLayerState(const Rectf& cameraRect)
{
    GUILayerDrawState state;
    state.cameraRect = cameraRect;
    state.transform = GetElementTransform();
    RenderGUIElementInLayer(state);
    if (state.matricesSaved)
        state.saved.Restore();
}

void GUIElement::AddToUpdateLists()
{
    // Only queued; a layer takes it in when it next renders.
    if (GUIElementRegistry* registry = GetGUIElementRegistry())
        registry->QueueChange(true, GetInstanceID());
}

void GUIElement::RemoveFromUpdateLists()
{
    // After the layer's class cleanup (shutdown) there is no registry to tell.
    if (GUIElementRegistry* registry = GetGUIElementRegistry())
        registry->QueueChange(false, GetInstanceID());
}

bool GUIElement::HitTest(const Vector2f& point, const Rectf& cameraRect)
{
    const Rectf rect = GetScreenRect(cameraRect);
    return IsInsideHalfOpen(point.x, point.y, rect.x, rect.y, rect.width, rect.height);
}

Transform* GUIElement::GetElementTransform()
{
    Tovak::GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? static_cast<Transform*>(gameObject->QueryTransform()) : nullptr;
}

void RegisterGUIElementClass()
{
    RegisterClassAfterBase<GUIElement>(&RegisterBehaviourClass, true);
}

void RegisterGUIElementCallbacks()
{
    // No set-up or cleanup callbacks: the registry is made and destroyed by GUILayer's.
    RegisterClassCallbacks(GUIElement::GetClassIDStatic(), &RegisterGUIElementClass, nullptr, nullptr);
}
