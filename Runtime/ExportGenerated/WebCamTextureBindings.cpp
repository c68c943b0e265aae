/*
 * Backs the managed WebCamTexture class with internal calls that unwrap the managed object,
 * forward to the native texture, and convert the result for the script side. Calls that take a
 * receiver, apart from creation, resolve it through one helper that raises a null reference
 * exception when no native texture is attached. Pixel reads hold the texture's frame lock while
 * they look at the frame buffer, and a running capture may still have no buffer. Creation must
 * come first, because it binds the native texture that the other instance calls look up. The table
 * near the end pairs managed names with these functions for registration.
 */
#include "Runtime/ExportGenerated/WebCamTextureBindings.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "PlatformDependent/iPhonePlayer/WebCamCaptureController.h"
#include "PlatformDependent/iPhonePlayer/WebCamTexture.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/ImagePixelAccess.h"
#include "Runtime/Mono/MonoGCUnsafeRegion.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cstdint>
#include <limits>
#include <new>
#include <vector>

namespace
{
// Logged by GetPixel and GetPixels when no capture exists. GetPixels32 has no such check and only
// looks for a missing buffer.
constexpr const char* kNotRunning = "Cannot get pixels when webcam is not running";

// Null unless installed. It is called once per device query, after the managed array is allocated
// and before its elements are written.
void (*s_DevicesFillHook)() = nullptr;

// Plain four-float result of GetPixel, filled field by field from the native ColorRGBAf.
struct ScriptingColor
{
    float r, g, b, a;
};

// Resolves the receiver for the instance calls. The dereference at the end relies on the raise not
// returning, so callers get a reference and need no null test of their own.
WebCamTexture& ScriptingObjectToWebCamTexture(MonoObject* self)
{
    WebCamTexture* texture = ScriptingObjectToObject<WebCamTexture>(self);
    if (texture == nullptr)
        RaiseNullReferenceException();
    return *texture;
}

// The member pointer picks which cached class becomes the element type, so one helper serves both
// color and color32 arrays. A count below 0 or above 2147483647 raises an overflow exception
// before anything is allocated; a class that is not available raises a null reference exception. A
// count of 0 gives an empty array, and new elements start zeroed.
MonoArray* NewValueArray(MonoClass* CommonScriptingClasses::*entry, std::int64_t count)
{
    if (count < 0 || count > std::numeric_limits<std::int32_t>::max())
        RaiseOverflowException();
    CommonScriptingClasses* classes = GetCommonScriptingClassesPtr();
    MonoClass* klass = classes != nullptr ? classes->*entry : nullptr;
    if (klass == nullptr)
        RaiseNullReferenceException();
    return mono_array_new(mono_domain_get(), klass, static_cast<uintptr_t>(count));
}

// Gives the address of element 0, or null for a null array. T must have the same layout as the
// managed element, because callers step through the result with native pointer arithmetic.
template <class T>
T* ArrayElements(MonoArray* array)
{
    return array != nullptr ? reinterpret_cast<T*>(mono_array_addr_with_size(array, sizeof(T), 0)) : nullptr;
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Play(MonoObject* self)
{
    ScriptingObjectToWebCamTexture(self).Play();
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Pause(MonoObject* self)
{
    ScriptingObjectToWebCamTexture(self).Pause();
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Stop(MonoObject* self)
{
    ScriptingObjectToWebCamTexture(self).Stop();
}

MonoBoolean WebCamTexture_Get_Custom_PropIsPlaying(MonoObject* self)
{
    return ScriptingObjectToWebCamTexture(self).IsPlaying() ? 1 : 0;
}

// With no device chosen, this reports the first camera in the list, or a fixed message when the
// list is empty. The fallback is not stored, so GetDevice stays empty and a later read may give
// another name if the list changes.
MonoString* WebCamTexture_Get_Custom_PropDeviceName(MonoObject* self)
{
    WebCamTexture& texture = ScriptingObjectToWebCamTexture(self);
    if (!texture.GetDevice().empty())
        return CreateScriptingStringFromStd(texture.GetDevice());
    std::vector<WebCamDeviceInfo> devices;
    GetWebCamDevices(devices);
    return CreateScriptingStringFromStd(devices.empty() ? std::string("no camera available.") : devices[0].name);
}

// The name is converted to a native string first, and it is not checked here against the list of
// devices.
void WebCamTexture_Set_Custom_PropDeviceName(MonoObject* self, MonoString* name)
{
    ScriptingObjectToWebCamTexture(self).SetDevice(ScriptingStringToStdString(name));
}

float WebCamTexture_Get_Custom_PropRequestedFPS(MonoObject* self)
{
    return ScriptingObjectToWebCamTexture(self).GetRequestedFPS();
}

void WebCamTexture_Set_Custom_PropRequestedFPS(MonoObject* self, float fps)
{
    ScriptingObjectToWebCamTexture(self).SetRequestedFPS(fps);
}

int WebCamTexture_Get_Custom_PropRequestedWidth(MonoObject* self)
{
    return ScriptingObjectToWebCamTexture(self).GetRequestedWidth();
}

// The width is forwarded as given, with no range check at this level; the same holds for the
// height and frame rate setters.
void WebCamTexture_Set_Custom_PropRequestedWidth(MonoObject* self, int width)
{
    ScriptingObjectToWebCamTexture(self).SetRequestedWidth(width);
}

int WebCamTexture_Get_Custom_PropRequestedHeight(MonoObject* self)
{
    return ScriptingObjectToWebCamTexture(self).GetRequestedHeight();
}

void WebCamTexture_Set_Custom_PropRequestedHeight(MonoObject* self, int height)
{
    ScriptingObjectToWebCamTexture(self).SetRequestedHeight(height);
}

MonoBoolean WebCamTexture_Get_Custom_PropDidUpdateThisFrame(MonoObject* self)
{
    return ScriptingObjectToWebCamTexture(self).DidUpdateThisFrame() ? 1 : 0;
}

// The names stay UTF-8 in native memory, which the collector does not scan, until each managed
// string is made straight into its element of the array that already exists.
MonoArray* WebCamTexture_Get_Custom_PropDevices()
{
    // The native list is complete before any managed allocation, so its size fixes the array
    // length and the fill loop needs no bounds test.
    std::vector<WebCamDeviceInfo> devices;
    GetWebCamDevices(devices);
    MonoClass* klass = nullptr;
    if (ScriptingManager* manager = GetScriptingManagerPtr())
        klass = static_cast<MonoManager*>(manager)->FindEngineClassByName("WebCamDevice", true);
    if (klass == nullptr)
        RaiseNullReferenceException();
    // Entered before the array exists and left on return, so it spans the allocations and the raw
    // element addresses used by the loop below.
    MonoGCUnsafeRegion region;
    MonoArray* array = mono_array_new(mono_domain_get(), klass, devices.size());
    if (s_DevicesFillHook != nullptr)
        s_DevicesFillHook();
    // Size of one element without an object header, which is the step between array elements. The
    // call also reports an alignment, which is not needed here.
    uint32_t alignment = 0;
    const int elementSize = mono_class_value_size(klass, &alignment);
    MonoClassField* nameField = mono_class_get_field_from_name(klass, "m_Name");
    MonoClassField* flagsField = mono_class_get_field_from_name(klass, "m_Flags");
    // If either field cannot be found, the array goes back with the right length and its elements
    // still zeroed.
    if (nameField == nullptr || flagsField == nullptr)
        return array;
    // Value-type field offsets count the object header.
    const int nameOffset = mono_field_get_offset(nameField) - static_cast<int>(sizeof(MonoObject));
    // Where the object header takes 16 bytes, a field reported at offset 24 lies 8 bytes into the
    // array element.
    const int flagsOffset = mono_field_get_offset(flagsField) - static_cast<int>(sizeof(MonoObject));
    for (size_t i = 0; i < devices.size(); ++i)
    {
        // Recomputed for each index as a raw address inside the array, so it is only good while
        // the array stays where it is.
        char* element = mono_array_addr_with_size(array, elementSize, i);
        MonoString* name = CreateScriptingStringFromStd(devices[i].name);
        // The name is a managed reference written by native code into the heap, so it goes through
        // the write barrier to let the collector see it. The flags are a plain integer and can be
        // stored directly.
        mono_gc_wbarrier_generic_store(element + nameOffset, reinterpret_cast<MonoObject*>(name));
        *reinterpret_cast<int32_t*>(element + flagsOffset) = devices[i].flags;
    }
    return array;
}

// The frame buffer of a running capture, or null before its first frame; only under the lock.
const uint8_t* FrameBuffer(WebCamTexture& texture)
{
    return reinterpret_cast<const uint8_t*>(texture.GetImageBuffer());
}

// Returns one pixel as floats. Without a capture it logs an error and gives transparent black;
// with a capture but no frame yet it gives the same color silently.
ScriptingColor WebCamTexture_CUSTOM_GetPixel(MonoObject* self, int x, int y)
{
    WebCamTexture& texture = ScriptingObjectToWebCamTexture(self);
    if (!texture.IsCaptureCreated())
    {
        ErrorString(kNotRunning);
        return {0.0f, 0.0f, 0.0f, 0.0f};
    }
    // Taken before the buffer is fetched and held until return, so the pointer and the dimensions
    // read below belong together while the pixel is converted.
    MutexLock lock(texture.GetFrameLock());
    const uint8_t* buffer = FrameBuffer(texture);
    if (buffer == nullptr)
        return {0.0f, 0.0f, 0.0f, 0.0f};
    // The data width bounds the visible image, while the padded width is the row length in pixels.
    // Mixing them up would skew rows whenever the rows carry padding.
    const ColorRGBAf color(GetImagePixel(buffer, texture.GetDataWidth(), texture.GetDataHeight(), kTexFormatBGRA32, x,
                                         y, texture.GetWrapMode(), texture.GetPaddedWidth()));
    return {color.r, color.g, color.b, color.a};
}

MonoArray* WebCamTexture_CUSTOM_GetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight)
{
    // In 64 bits: the 32-bit multiply-and-divide test overflows, and INT_MIN / -1 traps.
    const std::int64_t count = static_cast<std::int64_t>(blockWidth) * blockHeight;
    // A block of 65536 by 65536 gives 4294967296 and returns null here. A block of -2 by 10 gives
    // -20, which passes this test and raises the overflow exception in NewValueArray instead.
    if (blockWidth != 0 && (count < std::numeric_limits<std::int32_t>::min() || count > std::numeric_limits<std::int32_t>::max()))
        return nullptr;
    // The array is made before the receiver is resolved, so a bad count is reported ahead of a
    // null receiver.
    MonoArray* colors = NewValueArray(&CommonScriptingClasses::color, count);
    WebCamTexture& texture = ScriptingObjectToWebCamTexture(self);
    // An empty block needs no camera, so it returns the empty array without logging an error.
    if (blockWidth == 0 || blockHeight == 0)
        return colors;
    if (!texture.IsCaptureCreated())
    {
        // The script still receives an array of the requested length, with its elements left at
        // zero.
        ErrorString(kNotRunning);
        return colors;
    }
    MutexLock lock(texture.GetFrameLock());
    // The block is written straight into the managed elements as ColorRGBAf. Before the first
    // frame nothing is written and the zeroed array is returned.
    if (const uint8_t* buffer = FrameBuffer(texture))
        GetImagePixelBlock(buffer, texture.GetDataWidth(), texture.GetDataHeight(), kTexFormatBGRA32, x, y, blockWidth,
                           blockHeight, ArrayElements<ColorRGBAf>(colors), texture.GetPaddedWidth());
    return colors;
}

// Converts the whole frame into the caller's array, or into a new one when null is passed. Reusing
// an array of the right length avoids an allocation per call.
MonoArray* WebCamTexture_CUSTOM_GetPixels32(MonoObject* self, MonoArray* colors)
{
    WebCamTexture& texture = ScriptingObjectToWebCamTexture(self);
    // The dimensions are read under the same lock as the buffer, so the length check and the copy
    // loop agree on the frame size.
    MutexLock lock(texture.GetFrameLock());
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const std::int64_t count = static_cast<std::int64_t>(width) * height;
    if (colors == nullptr)
        colors = NewValueArray(&CommonScriptingClasses::color32, count);
    else if (static_cast<std::int64_t>(mono_array_length(colors)) != count)
    {
        // A wrong length is refused before any element is written, so the caller's array keeps its
        // contents and the result is null.
        ErrorString(FormatString("Input color array length needs to match width * height, but %d != %d * %d",
                                 static_cast<int>(mono_array_length(colors)), width, height)
                        .c_str());
        return nullptr;
    }
    // With no frame yet, a new array is returned zeroed, while an array passed in comes back with
    // its old contents.
    const uint8_t* buffer = FrameBuffer(texture);
    if (buffer == nullptr)
        return colors;
    ColorRGBA32* out = ArrayElements<ColorRGBA32>(colors);
    // Row length in pixels, including padding. The output has no padding, so its pointer simply
    // advances by one per pixel.
    const int row = texture.GetPaddedWidth();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The source bytes are ordered blue, green, red, alpha, hence the indices 2, 1, 0, 3.
            // With a row length of 648, the pixel at x 5, y 2 starts at byte (2 * 648 + 5) * 4 =
            // 5204.
            const uint8_t* p = buffer + (static_cast<size_t>(y) * row + x) * 4;
            *out++ = ColorRGBA32(p[2], p[1], p[0], p[3]);
        }
    return colors;
}
constexpr int kAfterLoadMadeByCode = 4;

// Makes the native texture behind a new managed one and keeps what was asked for; opening the
// camera waits for Play.
void WebCamTexture_CUSTOM_Internal_CreateWebCamTexture(MonoObject* self, MonoString* device, int requestedWidth,
                                                       int requestedHeight, int requestedFPS)
{
    // Memory and construction are separate steps, and both use the same label. If the allocation
    // fails, the function returns with self left unbound.
    void* memory = MallocWithLabel(sizeof(WebCamTexture), kMemWebCam);
    if (memory == nullptr)
        return;
    WebCamTexture* texture = new (memory) WebCamTexture(kMemWebCam, kCreateObjectDefault);
    Object::AllocateInstanceID(*texture);
    // Defaults are set before the requested values; in the other order they could overwrite what
    // the script asked for. Binding also comes before the setters, so self already refers to this
    // texture when they run.
    texture->ResetDefaults();
    BindScriptingWrapper(self, *texture);
    texture->AfterLoad(kAfterLoadMadeByCode);
    texture->SetRequestedWidth(requestedWidth);
    texture->SetRequestedHeight(requestedHeight);
    // Creation takes a whole number, while the requestedFPS property and the native setter use
    // float.
    texture->SetRequestedFPS(static_cast<float>(requestedFPS));
    texture->SetDevice(ScriptingStringToStdString(device));
}

// Each name must match the managed method it serves, and each function's signature must fit that
// method. GetPixel returns a struct by value, so it is wrapped to deliver its result through an
// out slot.
const ScriptingInternalCall kWebCamTextureInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::Internal_CreateWebCamTexture",
                              &WebCamTexture_CUSTOM_Internal_CreateWebCamTexture),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::INTERNAL_CALL_Play", &WebCamTexture_CUSTOM_INTERNAL_CALL_Play),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::INTERNAL_CALL_Pause", &WebCamTexture_CUSTOM_INTERNAL_CALL_Pause),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::INTERNAL_CALL_Stop", &WebCamTexture_CUSTOM_INTERNAL_CALL_Stop),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::get_isPlaying", &WebCamTexture_Get_Custom_PropIsPlaying),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::get_deviceName", &WebCamTexture_Get_Custom_PropDeviceName),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::set_deviceName", &WebCamTexture_Set_Custom_PropDeviceName),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::get_requestedFPS", &WebCamTexture_Get_Custom_PropRequestedFPS),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::set_requestedFPS", &WebCamTexture_Set_Custom_PropRequestedFPS),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::get_requestedWidth",
                              &WebCamTexture_Get_Custom_PropRequestedWidth),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::set_requestedWidth",
                              &WebCamTexture_Set_Custom_PropRequestedWidth),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::get_requestedHeight",
                              &WebCamTexture_Get_Custom_PropRequestedHeight),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::set_requestedHeight",
                              &WebCamTexture_Set_Custom_PropRequestedHeight),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::get_devices", &WebCamTexture_Get_Custom_PropDevices),
    MakeOutSlotInternalCall<&WebCamTexture_CUSTOM_GetPixel>("TovakEngine.WebCamTexture::GetPixel"),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::GetPixels", &WebCamTexture_CUSTOM_GetPixels),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::GetPixels32", &WebCamTexture_CUSTOM_GetPixels32),
    MakeScriptingInternalCall("TovakEngine.WebCamTexture::get_didUpdateThisFrame",
                              &WebCamTexture_Get_Custom_PropDidUpdateThisFrame),
};
} // namespace

// The span views the static table, so it stays valid for the life of the program and callers own
// nothing.
std::span<const ScriptingInternalCall> GetWebCamTextureInternalCalls()
{
    return kWebCamTextureInternalCalls;
}

// Replaces the previous hook; passing null turns it off.
void SetWebCamDevicesFillHook(void (*hook)())
{
    s_DevicesFillHook = hook;
}

void RegisterWebCamTextureInternalCalls()
{
    AddScriptingInternalCalls(kWebCamTextureInternalCalls);
}
