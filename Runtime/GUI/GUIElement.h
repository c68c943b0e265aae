#pragma once

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Math/Vector2f.h"

#include <cstdint>

class ChannelAssigns;
class DynamicVBO;
class Shader;
class Texture;
class Transform;
namespace Tovak
{
class Material;
}

// What a GUI layer sets up once for the elements it draws in one frame. The first element that
// loads the layer's pixel matrices saves the device matrices here, and the layer puts them back
// after the last element; one that may leave other matrices clears pixelMatricesLoaded.
struct GUILayerDrawState
{
    Rectf cameraRect;
    DeviceMatrixState saved;
    bool matricesSaved = false;
    // The element's transform as the layer resolved it for sorting; null without one.
    Transform* transform = nullptr;
    bool pixelMatricesLoaded = false;
    // The projection the layer's elements last loaded (a text element then sets a view of its
    // own, so pixelMatricesLoaded alone cannot say it).
    enum Projection : std::uint8_t
    {
        kProjectionUnknown,
        kProjectionPixels,
        kProjectionUnitSquare,
    };
    Projection projection = kProjectionUnknown;
    // The shared GUI texture material and its shader, resolved once unless an object was destroyed.
    bool sharedResolved = false;
    Tovak::Material* sharedMaterial = nullptr;
    Shader* sharedShader = nullptr;
    // The texture (instance ID, with the size and limit its sheet's scale came from) whose
    // one-pass shader state the last element applied, and the channels that gave; an ID of 0
    // makes the next element apply its own.
    int appliedTexture = 0;
    int appliedWidth = 0;
    int appliedHeight = 0;
    int appliedLimit = 0;
    const ChannelAssigns* appliedChannels = nullptr;
    // The text material (instance ID, 0 for none) and shader whose one pass the last text element
    // applied, and the channels that gave.
    int appliedTextMaterial = 0;
    const Shader* appliedTextShader = nullptr;
    const ChannelAssigns* appliedTextChannels = nullptr;
    // The texture the last element resolved (instance ID, 0 for none) with the sizes and limit it
    // read from it, and the device's dynamic buffer: the same for a run of elements that share them.
    int resolvedTexture = 0;
    Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    int textureLimit = 0;
    DynamicVBO* vbo = nullptr;
    // Texture coordinates for (left, right, top, bottom borders, texture width, height), and the
    // vertex colour of a tint: elements of one look share them.
    bool texCoordsValid = false;
    int texCoordsKey[6] = {};
    float us[4] = {};
    float vs[4] = {};
    bool colorValid = false;
    ColorRGBAf color;
    ColorRGBA32 color32;

    // After anything that may have changed objects (a destroy, another kind of element's draw):
    // the next element looks its shared state up again.
    void ForgetResolved()
    {
        sharedResolved = false;
        appliedTexture = 0;
        appliedTextMaterial = 0;
        resolvedTexture = 0;
        vbo = nullptr;
    }
};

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
    // The draw inside a layer's frame; by default the element's own draw, after which the
    // layer's pixel matrices are no longer assumed.
    virtual void RenderGUIElementInLayer(GUILayerDrawState& state)
    {
        RenderGUIElement(state.cameraRect);
        state.pixelMatricesLoaded = false;
        state.projection = GUILayerDrawState::kProjectionUnknown;
        state.ForgetResolved();
    }
    virtual Rectf GetScreenRect(const Rectf& cameraRect) = 0;

    // Half-open: the right and top edges are outside, so a NaN coordinate never hits.
    bool HitTest(const Vector2f& point, const Rectf& cameraRect);

    // The game object's transform; null without a game object.
    Transform* GetElementTransform();

protected:
    // An element drawn on its own: its layer draw in a state of its own, with the device
    // matrices put back when that draw saved them.
    void RenderAloneInOwnLayerState(const Rectf& cameraRect);
};

// Half-open containment shared by the element and the layer's viewport test.
inline bool IsInsideHalfOpen(float x, float y, float xMin, float yMin, float width, float height)
{
    return x >= xMin && x < xMin + width && y >= yMin && y < yMin + height;
}

void RegisterGUIElementClass();
void RegisterGUIElementCallbacks();
