/*
 * Backs the managed RenderTexture class: creation, pooled temporaries, size and format properties,
 * surface access and the active target. Most instance calls resolve the managed receiver to its
 * native texture and forward to one method. Pooled textures come from the render buffer manager
 * and go back to it. Colour and depth buffers take a longer path: the texture is created if
 * needed, its surface handle fetched, and both are written into a managed struct whose layout is
 * looked up at run time.
 */
#include "Runtime/ExportGenerated/RenderTextureBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>

#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/ExportGenerated/ScriptingPropertyName.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// The managed RenderBuffer (renderTexture, bufferPtr) as an out value: the reference is stored
// with the collector's write barrier, at offsets the runtime gives for this host's layout.
void WriteScriptingRenderBuffer(void* buffer, RenderTexture* texture, void* surface)
{
    // Each lookup depends on the one before, and a null at any step carries through to the end.
    // The struct is searched for in the same assembly image as the RenderTexture class, so no
    // image has to be named.
    CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    MonoClass* textureClass = classes != nullptr ? classes->renderTexture : nullptr;
    MonoImage* image = textureClass != nullptr ? mono_class_get_image(textureClass) : nullptr;
    MonoClass* bufferClass = image != nullptr ? mono_class_from_name(image, "TovakEngine", "RenderBuffer") : nullptr;
    MonoClassField* owner = bufferClass != nullptr ? mono_class_get_field_from_name(bufferClass, "m_RenderTexture")
                                                   : nullptr;
    MonoClassField* pointer = bufferClass != nullptr ? mono_class_get_field_from_name(bufferClass, "m_BufferPtr")
                                                     : nullptr;
    // If either field cannot be found, nothing at all is written and the caller's struct keeps its
    // earlier contents.
    if (owner == nullptr || pointer == nullptr)
        return;
    // Field offsets of a value type count the boxed object's header.
    const std::size_t header = sizeof(MonoObject);
    // The buffer points at the bare struct, without an object header, so the header size is taken
    // off each offset. On a 64-bit host the header is 16 bytes: a field reported at offset 16 is
    // at byte 0 of the buffer, and one at 24 is at byte 8.
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    MonoObject* wrapper = texture != nullptr ? ToMonoObject(GetOrCreateScriptingWrapper(texture)) : nullptr;
    // The wrapper is a managed reference, and a plain store could leave the collector unaware of
    // it. The surface after it is a native pointer the collector does not track, so an ordinary
    // write is enough there.
    mono_gc_wbarrier_generic_store(bytes + mono_field_get_offset(owner) - header, wrapper);
    *reinterpret_cast<void**>(bytes + mono_field_get_offset(pointer) - header) = surface;
}

namespace
{
// The after-load mode of an object made by code.
constexpr int kAfterLoadMadeByCode = 4;

// Used by calls that need an actual texture, since it yields a reference. Calls that handle a
// missing texture use ScriptingObjectToObject and test the pointer.
[[gnu::always_inline]] inline RenderTexture& Receiver(MonoObject* self)
{
    return ScriptingReceiver<RenderTexture>(self);
}

MonoObject* Wrap(RenderTexture* texture)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(texture));
}

MonoBoolean ToManaged(bool value)
{
    return value ? 1 : 0;
}

// Maps format 1 to 16 bits and 2 to 24; any other value reads as 0. It is the reverse of
// DepthBitsToDepthFormat, so a new depth format has to be added to both.
int DepthFormatToBits(int format)
{
    return format == 1 ? 16 : format == 2 ? 24 : 0;
}

void RenderTexture_CUSTOM_Internal_CreateRenderTexture(MonoObject* self)
{
    // Runs for a managed object that has no native texture yet. The native one is made first and
    // then tied to it.
    auto* texture = static_cast<RenderTexture*>(
        CreateObjectOfClass(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    // On failure the managed object is left unbound, without an exception from here.
    if (texture == nullptr)
        return;
    texture->SetSurfaceHint(true);
    texture->ResetDefaults();
    // Defaults are set before the binding, so the managed object never refers to a texture with
    // unset values. AfterLoad comes last, when the texture is both initialised and bound.
    BindScriptingWrapper(self, *texture);
    texture->AfterLoad(kAfterLoadMadeByCode);
}

MonoObject* RenderTexture_CUSTOM_GetTemporary(int width, int height, int depthBuffer, int format, int readWrite)
{
    // Scripts give depth in bits while the manager expects a depth format, so it is converted
    // here. The format and read-write mode are passed through unchanged.
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(width, height, DepthBitsToDepthFormat(depthBuffer),
                                                                    format, 0, 1, readWrite);
    return texture != nullptr ? Wrap(texture) : nullptr;
}

void RenderTexture_CUSTOM_ReleaseTemporary(MonoObject* temp)
{
    // Returns the texture to the same manager that GetTemporary took it from.
    GetRenderBufferManager().ReleaseTempBuffer(ScriptingObjectToObject<RenderTexture>(temp));
}

int RenderTexture_CUSTOM_Internal_GetWidth(MonoObject* self)
{
    return Receiver(self).GetWidth();
}

void RenderTexture_CUSTOM_Internal_SetWidth(MonoObject* self, int width)
{
    Receiver(self).SetWidth(width);
}

int RenderTexture_CUSTOM_Internal_GetHeight(MonoObject* self)
{
    return Receiver(self).GetHeight();
}

void RenderTexture_CUSTOM_Internal_SetHeight(MonoObject* self, int height)
{
    Receiver(self).SetHeight(height);
}

void RenderTexture_CUSTOM_Internal_SetSRGBReadWrite(MonoObject* self, MonoBoolean sRGB)
{
    Receiver(self).SetSRGBReadWrite(sRGB != 0);
}

// Reports the bits of the stored format, not the number a script once assigned, so the answer is
// 0, 16 or 24.
int RenderTexture_Get_Custom_PropDepth(MonoObject* self)
{
    return DepthFormatToBits(Receiver(self).GetDepthFormat());
}

void RenderTexture_Set_Custom_PropDepth(MonoObject* self, int bits)
{
    Receiver(self).SetDepthFormat(DepthBitsToDepthFormat(bits));
}

// 0 counts as a power of two, as Mathf.IsPowerOfTwo counts it.
MonoBoolean RenderTexture_Get_Custom_PropIsPowerOfTwo(MonoObject* self)
{
    const RenderTexture& texture = Receiver(self);
    // Both sides have to qualify: 256 by 512 is true, 256 by 300 is false. The height is not
    // tested when the width already fails.
    return ToManaged(IsPowerOfTwo(static_cast<std::uint32_t>(texture.GetWidth())) &&
                     IsPowerOfTwo(static_cast<std::uint32_t>(texture.GetHeight())));
}

// The getter computes the answer from the size, so there is nothing to store.
void RenderTexture_Set_Custom_PropIsPowerOfTwo(MonoObject* self, MonoBoolean)
{
    // The result is dropped on purpose. The lookup remains so that the receiver is still resolved,
    // as in every other instance setter.
    Receiver(self);
}

MonoBoolean RenderTexture_Get_Custom_PropSRGB(MonoObject* self)
{
    return ToManaged(Receiver(self).GetSRGBReadWrite());
}

int RenderTexture_Get_Custom_PropFormat(MonoObject* self)
{
    return Receiver(self).GetColorFormat();
}

void RenderTexture_Set_Custom_PropFormat(MonoObject* self, int format)
{
    Receiver(self).SetColorFormat(format);
}

MonoBoolean RenderTexture_Get_Custom_PropUseMipMap(MonoObject* self)
{
    return ToManaged(Receiver(self).GetMipMap());
}

void RenderTexture_Set_Custom_PropUseMipMap(MonoObject* self, MonoBoolean mipMap)
{
    Receiver(self).SetMipMap(mipMap != 0);
}

MonoBoolean RenderTexture_Get_Custom_PropIsCubemap(MonoObject* self)
{
    return ToManaged(Receiver(self).IsCubemap());
}

void RenderTexture_Set_Custom_PropIsCubemap(MonoObject* self, MonoBoolean cube)
{
    Receiver(self).SetCubemap(cube != 0);
}

MonoBoolean RenderTexture_CUSTOM_INTERNAL_CALL_Create(MonoObject* self)
{
    // The native result goes back to the script, which can use it to see whether creation
    // succeeded.
    return ToManaged(Receiver(self).Create());
}

void RenderTexture_CUSTOM_INTERNAL_CALL_Release(MonoObject* self)
{
    Receiver(self).Release();
}

MonoBoolean RenderTexture_CUSTOM_INTERNAL_CALL_IsCreated(MonoObject* self)
{
    return ToManaged(Receiver(self).IsCreated());
}

void RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents(MonoObject* self)
{
    Receiver(self).DiscardContents();
}

// Common path for both buffer getters, with the flag choosing the surface. A null texture is
// accepted and produces a struct with a null owner and a null surface.
void WriteRenderBuffer(void* buffer, RenderTexture* texture, bool color)
{
    void* surface = nullptr;
    if (texture != nullptr)
    {
        // Reading a buffer can therefore create the texture as a side effect. It has to happen
        // before the handle is fetched, because the handle belongs to the created surfaces.
        if (!texture->IsCreated())
            texture->Create();
        surface = color ? texture->GetColorSurfaceHandle() : texture->GetDepthSurfaceHandle();
    }
    WriteScriptingRenderBuffer(buffer, texture, surface);
}

void RenderTexture_CUSTOM_GetColorBuffer(MonoObject* self, void* buffer)
{
    // Uses the pointer conversion instead of Receiver, as the helper handles a null texture
    // itself.
    WriteRenderBuffer(buffer, ScriptingObjectToObject<RenderTexture>(self), true);
}

void RenderTexture_CUSTOM_GetDepthBuffer(MonoObject* self, void* buffer)
{
    WriteRenderBuffer(buffer, ScriptingObjectToObject<RenderTexture>(self), false);
}

void RenderTexture_CUSTOM_SetGlobalShaderProperty(MonoObject* self, MonoString* propertyName)
{
    RenderTexture& texture = Receiver(self);
    // The managed string is turned into the engine's property name first; the texture then sets
    // itself as that global shader property.
    texture.SetGlobalShaderProperty(ScriptingStringToPropertyName(propertyName));
}

MonoObject* RenderTexture_Get_Custom_PropActive()
{
    RenderTexture* active = RenderTexture::GetActive();
    // Null tells the script that no render texture is active.
    return active != nullptr ? Wrap(active) : nullptr;
}

void RenderTexture_Set_Custom_PropActive(MonoObject* value)
{
    RenderTexture* texture = ScriptingObjectToObject<RenderTexture>(value);
    RenderTexture::SetActive(texture, -1, 0);
    // Follows the switch and takes the same texture, so the sRGB write state matches the new
    // target. Changing the target without this call would leave the state of the previous one.
    RenderTexture::SetSRGBWriteForTarget(texture);
}

MonoBoolean RenderTexture_Get_Custom_PropEnabled()
{
    return ToManaged(RenderTexture::IsEnabled());
}

void RenderTexture_Set_Custom_PropEnabled(MonoBoolean enabled)
{
    RenderTexture::SetEnabled(enabled != 0);
}

void RenderTexture_CUSTOM_Internal_GetTexelOffset(MonoObject* texture, ScriptingVector2* output)
{
    // The device is tested for existence first, because GetGfxDevice() is only reached when there
    // is one. Where no half-texel shift applies, the offset is zero and the texture argument is
    // not examined at all.
    if (!IsGfxDevice() || !GetGfxDevice().GetHalfTexelOffset())
    {
        *output = {0.0f, 0.0f};
        return;
    }
    // Half a texel on each axis: a texel width of 0.01 gives an x offset of 0.005. Width and
    // height are handled separately, so textures that are not square get different offsets.
    const RenderTexture& native = Receiver(texture);
    *output = {native.GetTexelWidth() * 0.5f, native.GetTexelHeight() * 0.5f};
}

// Joins the class prefix and the name as literals, so the name cannot be a run-time string.
#define RENDER_TEXTURE_CALL(name, function) MakeScriptingInternalCall("TovakEngine.RenderTexture::" name, &function)

// sRGB has only a property getter here; it is changed through Internal_SetSRGBReadWrite. Width and
// height likewise use Internal_ methods instead of property accessors. A function above that is
// not listed cannot be called from scripts.
const ScriptingInternalCall kRenderTextureInternalCalls[] = {
    RENDER_TEXTURE_CALL("Internal_CreateRenderTexture", RenderTexture_CUSTOM_Internal_CreateRenderTexture),
    RENDER_TEXTURE_CALL("GetTemporary", RenderTexture_CUSTOM_GetTemporary),
    RENDER_TEXTURE_CALL("ReleaseTemporary", RenderTexture_CUSTOM_ReleaseTemporary),
    RENDER_TEXTURE_CALL("Internal_GetWidth", RenderTexture_CUSTOM_Internal_GetWidth),
    RENDER_TEXTURE_CALL("Internal_SetWidth", RenderTexture_CUSTOM_Internal_SetWidth),
    RENDER_TEXTURE_CALL("Internal_GetHeight", RenderTexture_CUSTOM_Internal_GetHeight),
    RENDER_TEXTURE_CALL("Internal_SetHeight", RenderTexture_CUSTOM_Internal_SetHeight),
    RENDER_TEXTURE_CALL("Internal_SetSRGBReadWrite", RenderTexture_CUSTOM_Internal_SetSRGBReadWrite),
    RENDER_TEXTURE_CALL("get_depth", RenderTexture_Get_Custom_PropDepth),
    RENDER_TEXTURE_CALL("set_depth", RenderTexture_Set_Custom_PropDepth),
    RENDER_TEXTURE_CALL("get_isPowerOfTwo", RenderTexture_Get_Custom_PropIsPowerOfTwo),
    RENDER_TEXTURE_CALL("set_isPowerOfTwo", RenderTexture_Set_Custom_PropIsPowerOfTwo),
    RENDER_TEXTURE_CALL("get_sRGB", RenderTexture_Get_Custom_PropSRGB),
    RENDER_TEXTURE_CALL("get_format", RenderTexture_Get_Custom_PropFormat),
    RENDER_TEXTURE_CALL("set_format", RenderTexture_Set_Custom_PropFormat),
    RENDER_TEXTURE_CALL("get_useMipMap", RenderTexture_Get_Custom_PropUseMipMap),
    RENDER_TEXTURE_CALL("set_useMipMap", RenderTexture_Set_Custom_PropUseMipMap),
    RENDER_TEXTURE_CALL("get_isCubemap", RenderTexture_Get_Custom_PropIsCubemap),
    RENDER_TEXTURE_CALL("set_isCubemap", RenderTexture_Set_Custom_PropIsCubemap),
    RENDER_TEXTURE_CALL("INTERNAL_CALL_Create", RenderTexture_CUSTOM_INTERNAL_CALL_Create),
    RENDER_TEXTURE_CALL("INTERNAL_CALL_Release", RenderTexture_CUSTOM_INTERNAL_CALL_Release),
    RENDER_TEXTURE_CALL("INTERNAL_CALL_IsCreated", RenderTexture_CUSTOM_INTERNAL_CALL_IsCreated),
    RENDER_TEXTURE_CALL("INTERNAL_CALL_DiscardContents", RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents),
    RENDER_TEXTURE_CALL("GetColorBuffer", RenderTexture_CUSTOM_GetColorBuffer),
    RENDER_TEXTURE_CALL("GetDepthBuffer", RenderTexture_CUSTOM_GetDepthBuffer),
    RENDER_TEXTURE_CALL("SetGlobalShaderProperty", RenderTexture_CUSTOM_SetGlobalShaderProperty),
    RENDER_TEXTURE_CALL("get_active", RenderTexture_Get_Custom_PropActive),
    RENDER_TEXTURE_CALL("set_active", RenderTexture_Set_Custom_PropActive),
    RENDER_TEXTURE_CALL("get_enabled", RenderTexture_Get_Custom_PropEnabled),
    RENDER_TEXTURE_CALL("set_enabled", RenderTexture_Set_Custom_PropEnabled),
    RENDER_TEXTURE_CALL("Internal_GetTexelOffset", RenderTexture_CUSTOM_Internal_GetTexelOffset),
};

#undef RENDER_TEXTURE_CALL
} // namespace

std::span<const ScriptingInternalCall> GetRenderTextureInternalCalls()
{
    // The array lives for the whole run, so the span can be stored and walked later.
    return kRenderTextureInternalCalls;
}
