#include "Runtime/Camera/Flare.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"

Flare::Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

void RegisterFlareClass()
{
    RegisterClassAfterBase<Flare>(&RegisterNamedObjectClass, false);
}

void RegisterFlareCallbacks()
{
    RegisterClassCallbacks(Flare::GetClassIDStatic(), &RegisterFlareClass, nullptr, nullptr);
}
