#include "Runtime/Graphics/Cubemap.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"

Cubemap::Cubemap(MemoryLabel label, ObjectCreationMode mode) : Texture2D(label, mode)
{
}

void RegisterCubemapClass()
{
    RegisterClassAfterBase<Cubemap>(&RegisterTexture2DClass, false);
}

void RegisterCubemapCallbacks()
{
    RegisterClassCallbacks(Cubemap::GetClassIDStatic(), &RegisterCubemapClass, nullptr, nullptr);
}
