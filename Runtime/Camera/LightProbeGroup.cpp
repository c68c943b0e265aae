/*
 * Connects a component without data of its own to class registration and serialisation; the
 * callback entry hands over the function that registers the class.
 */
#include "Runtime/Camera/LightProbeGroup.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"

LightProbeGroup::LightProbeGroup(MemoryLabel label, ObjectCreationMode mode) : Tovak::Component(label, mode) {}

LightProbeGroup::~LightProbeGroup() = default;

template <class TransferFunction>
void LightProbeGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(LightProbeGroup)

void RegisterLightProbeGroupClass()
{
    // Passing the base's registration function lets the base class be registered ahead of this
    // one.
    RegisterClassAfterBase<LightProbeGroup>(&RegisterComponentClass, false);
}

void RegisterLightProbeGroupCallbacks()
{
    RegisterClassCallbacks(LightProbeGroup::GetClassIDStatic(), &RegisterLightProbeGroupClass, nullptr, nullptr);
}
