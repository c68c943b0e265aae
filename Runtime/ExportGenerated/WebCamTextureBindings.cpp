#include "Runtime/ExportGenerated/WebCamTextureBindings.h"

#include <mono/metadata/object.h>

#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <new>

namespace
{
constexpr int kAfterLoadMadeByCode = 4;

// Makes the native texture behind a new managed one and keeps what was asked for; opening the
// camera waits for Play.
void WebCamTexture_CUSTOM_Internal_CreateWebCamTexture(MonoObject* self, MonoString* device, int requestedWidth,
                                                       int requestedHeight, int requestedFPS)
{
    void* memory = MallocWithLabel(sizeof(WebCamTexture), kMemWebCam);
    if (memory == nullptr)
        return;
    WebCamTexture* texture = new (memory) WebCamTexture(kMemWebCam, kCreateObjectDefault);
    Object::AllocateInstanceID(*texture);
    texture->ResetDefaults();
    BindScriptingWrapper(self, *texture);
    texture->AfterLoad(kAfterLoadMadeByCode);
    texture->SetRequestedWidth(requestedWidth);
    texture->SetRequestedHeight(requestedHeight);
    texture->SetRequestedFPS(static_cast<float>(requestedFPS));
    texture->SetDevice(ScriptingStringToStdString(device));
}

const ScriptingInternalCall kWebCamTextureInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::Internal_CreateWebCamTexture",
                              &WebCamTexture_CUSTOM_Internal_CreateWebCamTexture),
};
} // namespace

std::span<const ScriptingInternalCall> GetWebCamTextureInternalCalls()
{
    return kWebCamTextureInternalCalls;
}

void RegisterWebCamTextureInternalCalls()
{
    AddScriptingInternalCalls(kWebCamTextureInternalCalls);
}
