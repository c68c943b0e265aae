/*
 * Stores and loads the box and flags of an occlusion area, and registers the class along with a
 * rename for one of its fields. A new area is a unit cube at the origin with both volume flags
 * set.
 */
#include "Runtime/Camera/OcclusionArea.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/FieldRename.h"
#include "Runtime/Serialize/ObjectTransfer.h"

OcclusionArea::OcclusionArea(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode)
{
}

template <class TransferFunction>
void OcclusionArea::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
    transfer.Transfer(m_IsViewVolume, "m_IsViewVolume");
    transfer.Transfer(m_IsTargetVolume, "m_IsTargetVolume");
    // The two bools above can leave the stream unaligned for the integer that follows.
    transfer.Align();
    transfer.Transfer(m_TargetResolution, "m_TargetResolution");
}

IMPLEMENT_OBJECT_SERIALIZE(OcclusionArea)

void OcclusionArea::ResetDefaults()
{
    Super::ResetDefaults();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    m_TargetResolution = 0;
    m_IsViewVolume = true;
    m_IsTargetVolume = true;
}

namespace
{
void RegisterOcclusionAreaClass()
{
    RegisterClassAfterBase<OcclusionArea>(&RegisterComponentClass, false);
}

void InitializeOcclusionAreaClass()
{
    // Data that still uses the name m_Resolution is read into m_TargetResolution.
    RegisterFieldRename("OcclusionArea", "m_Resolution", "m_TargetResolution");
}
} // namespace

void RegisterOcclusionAreaCallbacks()
{
    RegisterClassCallbacks(OcclusionArea::GetClassIDStatic(), &RegisterOcclusionAreaClass,
                           &InitializeOcclusionAreaClass, nullptr);
}
