#include "Runtime/GUI/GUIElement.h"

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GUI/GUILayer.h"

GUIElement::GUIElement(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void GUIElement::AddToUpdateLists()
{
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

void RegisterGUIElementClass()
{
    RegisterClassAfterBase<GUIElement>(&RegisterBehaviourClass, true);
}

void RegisterGUIElementCallbacks()
{
    RegisterClassCallbacks(GUIElement::GetClassIDStatic(), &RegisterGUIElementClass, nullptr, nullptr);
}
