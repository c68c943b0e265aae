#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

// A screen-space image or text. While active and enabled it sits in the element registry every
// GUILayer draws from; it has no fields of its own.
class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement, Behaviour, 133)
public:
    GUIElement(MemoryLabel label, ObjectCreationMode mode);

    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    virtual void RenderGUIElement(const Rectf& cameraRect) = 0;
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Half-open: the right and top edges are outside, so a NaN coordinate never hits.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);
};

// Half-open containment shared by the element and the layer's viewport test.
inline bool IsInsideHalfOpen(float x, float y, float xMin, float yMin, float width, float height)
{
    return x >= xMin && x < xMin + width && y >= yMin && y < yMin + height;
}

void RegisterGUIElementClass();
void RegisterGUIElementCallbacks();
