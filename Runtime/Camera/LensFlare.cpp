/*
 * Feeds flare sources and flare-drawing cameras to the flare manager. A LensFlare takes a manager
 * slot when it joins the update lists, and from then on setters, reloads and transform messages
 * push its whole state again through UpdateFlare. A handle of -1 means no slot; changes made in
 * that state are just stored and reach the manager when the next slot is taken. FlareLayer keeps
 * no state here and adds or removes the camera on its own game object.
 */
#include "Runtime/Camera/LensFlare.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
constexpr std::uint32_t kDefaultIgnoreLayers = 6; // layers 1 and 2

void OnTransformChangedMessage(Tovak::Component* receiver, int, MessageData&)
{
    // The cast holds because the callback is registered under LensFlare's own class ID.
    static_cast<LensFlare*>(receiver)->TransformChanged();
}

Camera* CameraOf(Tovak::Component& component)
{
    Tovak::GameObject* gameObject = component.GetGameObject();
    return gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
}
} // namespace

LensFlare::LensFlare(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_IgnoreLayers.m_Bits = kDefaultIgnoreLayers;
}

LensFlare::~LensFlare()
{
    // Covers an object destroyed while it still holds a slot; after RemoveFromUpdateLists the
    // handle is -1 and nothing is removed twice.
    if (m_FlareHandle != -1)
        GetFlareManager().RemoveFlare(m_FlareHandle);
}

// Changes the stored values alone: the flare reference stays, and nothing is pushed to the
// manager.
void LensFlare::ResetDefaults()
{
    Super::ResetDefaults();
    m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    m_Brightness = 1.0f;
    m_IgnoreLayers.m_Bits = kDefaultIgnoreLayers;
    m_Directional = false;
}

// The order of these calls is the order of the fields in the data. The handle is left out because
// it has meaning just for the running manager.
template <class TransferFunction>
void LensFlare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Flare, "m_Flare", 2048);
    transfer.Transfer(m_Color, "m_Color", 2048);
    transfer.Transfer(m_Brightness, "m_Brightness");
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
    transfer.Transfer(m_Directional, "m_Directional");
}

IMPLEMENT_OBJECT_SERIALIZE(LensFlare)

void LensFlare::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // A load can replace every field at once, so a held slot is refreshed, unless bit 0 of mode is
    // set.
    if (m_FlareHandle != -1 && (mode & 1) == 0)
        UpdateFlare();
}

void LensFlare::AddToUpdateLists()
{
    // The slot must exist first, since UpdateFlare addresses the manager by this handle.
    m_FlareHandle = GetFlareManager().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromUpdateLists()
{
    GetFlareManager().RemoveFlare(m_FlareHandle);
    // Marks the slot as gone, so later setters and the destructor leave the manager alone.
    m_FlareHandle = -1;
}

Flare* LensFlare::GetFlare() const
{
    return m_Flare.Resolve();
}

void LensFlare::SetFlare(Flare* flare)
{
    m_Flare = flare;
    if (m_FlareHandle != -1)
        UpdateFlare();
}

void LensFlare::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    if (m_FlareHandle != -1)
        UpdateFlare();
}

void LensFlare::SetBrightness(float brightness)
{
    m_Brightness = brightness;
    if (m_FlareHandle != -1)
        UpdateFlare();
}

void LensFlare::TransformChanged()
{
    if (m_FlareHandle != -1)
        UpdateFlare();
}

// Expects a valid handle; the callers either check for -1 or have just taken a slot. The full
// state is sent each time, so no caller has to say what changed.
void LensFlare::UpdateFlare()
{
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    Vector3f position;
    // For a directional flare this argument carries the world-space forward axis instead of a
    // point; the m_Directional flag passed along tells the manager which it is.
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f)) : transform->GetPosition();
    // Without a game object the flare counts as being on layer 0, whose bit is 1.
    const std::uint32_t layerMask = gameObject != nullptr ? Tovak::GameObject::LayerBit(gameObject->GetLayer()) : 1u;
    // Passes the flare's instance ID, so the asset need not be resolved here.
    GetFlareManager().UpdateFlare(m_FlareHandle, m_Flare.GetInstanceID(), position, m_Directional, m_Brightness, m_Color,
                                  layerMask, m_IgnoreLayers.m_Bits);
}

FlareLayer::FlareLayer(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void FlareLayer::AddToUpdateLists()
{
    // A layer on an object without a camera does nothing.
    if (Camera* camera = CameraOf(*this))
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::RemoveFromUpdateLists()
{
    if (Camera* camera = CameraOf(*this))
        GetFlareManager().RemoveCamera(*camera);
}

namespace
{
void InitializeLensFlareClass()
{
    // Without this registration a moved object would keep its flare at the old place, because
    // TransformChanged would not be reached.
    RegisterMessageCallback(LensFlare::GetClassIDStatic(), kOnTransformChanged, &OnTransformChangedMessage);
}
} // namespace

void RegisterLensFlareClass()
{
    RegisterClassAfterBase<LensFlare>(&RegisterBehaviourClass, false);
}

void RegisterLensFlareCallbacks()
{
    RegisterClassCallbacks(LensFlare::GetClassIDStatic(), &RegisterLensFlareClass, &InitializeLensFlareClass, nullptr);
}

void RegisterFlareLayerClass()
{
    RegisterClassAfterBase<FlareLayer>(&RegisterBehaviourClass, false);
}

void RegisterFlareLayerCallbacks()
{
    // FlareLayer listens to no messages, so it has no initialization function to pass.
    RegisterClassCallbacks(FlareLayer::GetClassIDStatic(), &RegisterFlareLayerClass, nullptr, nullptr);
}
