#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"

#include "Runtime/BaseClasses/ObjectFactory.h"

WebCamTexture::WebCamTexture(MemoryLabel label, ObjectCreationMode mode) : BaseVideoTexture(label, mode)
{
}

void RegisterWebCamTextureClass()
{
    RegisterClassAfterBase<WebCamTexture>(&RegisterTextureClass, false);
}

void RegisterWebCamTextureCallbacks()
{
    RegisterClassCallbacks(WebCamTexture::GetClassIDStatic(), &RegisterWebCamTextureClass, nullptr, nullptr);
}
