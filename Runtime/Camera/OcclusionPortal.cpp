/*
 * Passes a portal's open state on to the gate it is bound to in the scene. Changes and loading
 * send the effective state, while deactivation always opens the gate.
 */
#include "Runtime/Camera/OcclusionPortal.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Serialize/ObjectTransfer.h"

OcclusionPortal::OcclusionPortal(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode)
{
}

template <class TransferFunction>
void OcclusionPortal::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Open, "m_Open");
    transfer.Align();
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_Size, "m_Size");
}

IMPLEMENT_OBJECT_SERIALIZE(OcclusionPortal)

bool OcclusionPortal::IsEffectivelyOpen()
{
    return IsActive() ? m_Open : true;
}

void OcclusionPortal::SetOpen(bool open)
{
    m_Open = open;
    // An index of -1 means no gate is bound yet; m_Open is still stored, so the choice is not
    // lost.
    if (m_PortalIndex != -1)
        if (Tovak::Scene* scene = GetScenePtr())
            scene->SetPortalOpen(m_PortalIndex, IsEffectivelyOpen());
}

void OcclusionPortal::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    if (m_PortalIndex != -1)
        if (Tovak::Scene* scene = GetScenePtr())
            scene->SetPortalOpen(m_PortalIndex, IsEffectivelyOpen());
}

void OcclusionPortal::Deactivate(int mode)
{
    Super::Deactivate(mode);
    // Opens the gate whatever m_Open says, so an inactive portal hides nothing. m_Open itself is
    // untouched and applies again when the state is next sent.
    if (m_PortalIndex != -1)
        if (Tovak::Scene* scene = GetScenePtr())
            scene->SetPortalOpen(m_PortalIndex, true);
}

namespace
{
void RegisterOcclusionPortalClass()
{
    RegisterClassAfterBase<OcclusionPortal>(&RegisterComponentClass, false);
}
} // namespace

void RegisterOcclusionPortalCallbacks()
{
    RegisterClassCallbacks(OcclusionPortal::GetClassIDStatic(), &RegisterOcclusionPortalClass, nullptr, nullptr);
}
