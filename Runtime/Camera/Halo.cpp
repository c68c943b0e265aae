/*
 * Keeps a component's halo in step with the scene's halo manager. Joining the update lists obtains
 * a handle, and UpdateHalo then pushes position, colour, size and layer bit under it; transform
 * messages and reloads use the same push. Leaving the lists or being destroyed gives the handle
 * back. The functions at the end register the two component classes and the transform callback.
 */
#include "Runtime/Camera/Halo.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The halo colour's serialized form: a "ColorRGBA" of version 2 holding one hidden UInt32.
struct HaloColorField
{
    ColorRGBA32 value;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // TransferUInt32 works on the colour's own bytes, so it must be exactly 32 bits wide.
        static_assert(sizeof(ColorRGBA32) == sizeof(std::uint32_t));
        transfer.SetVersion(2);
        transfer.TransferUInt32(reinterpret_cast<std::uint32_t&>(value), "rgba", 1);
    }
};

void OnTransformChangedMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<Halo*>(receiver)->UpdateHalo();
}
} // namespace

Halo::Halo(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Halo::~Halo()
{
    // A handle left here means the object never left the update lists; without this its entry
    // would go on being drawn.
    if (m_Handle != 0)
        if (HaloManager* manager = GetHaloManager())
            manager->RemoveHalo(m_Handle);
}

void Halo::ResetDefaults()
{
    Super::ResetDefaults();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

template <class TransferFunction>
void Halo::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Going through a copy serves both directions: a read brings back the new value, a write
    // returns the same one.
    HaloColorField color{m_Color};
    transfer.Transfer(color, "m_Color", 2048);
    m_Color = color.value;
    transfer.Transfer(m_Size, "m_Size", 2048);
}

IMPLEMENT_OBJECT_SERIALIZE(Halo)

void Halo::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // An unregistered halo needs no push, as AddToUpdateLists makes one.
    if (m_Handle != 0 && (mode & 1) == 0)
        UpdateHalo();
}

void Halo::AddToUpdateLists()
{
    // A level written without a halo manager leaves the halo unregistered.
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr)
        return;
    // Stored before the push, because UpdateHalo returns at once on handle 0.
    m_Handle = manager->AddHalo();
    UpdateHalo();
}

void Halo::RemoveFromUpdateLists()
{
    if (HaloManager* manager = GetHaloManager())
        manager->RemoveHalo(m_Handle);
    m_Handle = 0;
}

void Halo::UpdateHalo()
{
    HaloManager* manager = GetHaloManager();
    Tovak::GameObject* gameObject = GetGameObject();
    if (m_Handle == 0 || manager == nullptr || gameObject == nullptr)
        return;
    Transform* transform = gameObject->QueryComponent<Transform>();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f();
    // The layer goes over as a bit so that drawing can test it against a camera's culling mask.
    manager->UpdateHalo(m_Handle, position, m_Color, m_Size, Tovak::GameObject::LayerBit(gameObject->GetLayer()));
}

namespace
{
void InitializeHaloClass()
{
    RegisterMessageCallback(Halo::GetClassIDStatic(), kOnTransformChanged, &OnTransformChangedMessage);
}
} // namespace

void RegisterHaloClass()
{
    RegisterClassAfterBase<Halo>(&RegisterBehaviourClass, false);
}

void RegisterHaloCallbacks()
{
    RegisterClassCallbacks(Halo::GetClassIDStatic(), &RegisterHaloClass, &InitializeHaloClass, nullptr);
}

void RegisterHaloLayerClass()
{
    RegisterClassAfterBase<HaloLayer>(&RegisterBehaviourClass, false);
}

void RegisterHaloLayerCallbacks()
{
    RegisterClassCallbacks(HaloLayer::GetClassIDStatic(), &RegisterHaloLayerClass, nullptr, nullptr);
}
