/*
 * Exposes the native camera to managed code. Most instance calls turn the managed object into a
 * Camera through Receiver, which raises when it cannot, and then forward to one camera method.
 * Scalars cross by value, while colours, rects, matrices and vectors are copied through
 * caller-supplied slots, and textures, shaders and cameras cross as managed wrappers. Macros
 * generate the repetitive property and point functions, and a second set of macros builds the
 * table entries from the same names, so the two halves have to be kept in step. The public
 * functions at the end expose or register that table.
 */
#include "Runtime/ExportGenerated/CameraBindings.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include <type_traits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Scripting/ScriptingHost.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// A Rect crosses by reference as its four floats.
static_assert(sizeof(Rectf) == 16 && std::is_trivially_copyable_v<Rectf>);
// Colours, matrices and points cross as their floats too.
static_assert(sizeof(ColorRGBAf) == 16 && sizeof(Matrix4x4f) == 64 && sizeof(Vector3f) == 12);

namespace
{
// Length of the cull distance array in both directions. The setter's error message spells out 32
// as text, so it has to be edited along with this.
constexpr size_t kLayerCount = 32;

// Managed value types are only 4-byte aligned; the native ones may ask for more.
template <class T>
void CopyToManaged(void* destination, const T& value)
{
    std::memcpy(destination, &value, sizeof(T));
}

// The size comes from T alone because the source is untyped, so the caller must name the type that
// managed code really passed: ColorRGBAf reads 16 bytes, Matrix4x4f reads 64.
template <class T>
T CopyFromManaged(const void* source)
{
    T value;
    // The cast to void* keeps compilers from warning about a raw byte copy into a class type.
    std::memcpy(static_cast<void*>(&value), source, sizeof(T));
    return value;
}

// Every call starts here; nothing with a destructor is alive yet when it raises.
[[gnu::always_inline]] inline Camera& Receiver(MonoObject* self) { return ScriptingReceiver<Camera>(self); }

// Scalar properties: each resolves the camera, then reads or stores unchecked.
#define CAMERA_FLOAT_PROPERTY(Name, Getter, Setter)                                                              \
    float Camera_Get_Custom_Prop##Name(MonoObject* self) { return Receiver(self).Getter(); }                     \
    void Camera_Set_Custom_Prop##Name(MonoObject* self, float value) { Receiver(self).Setter(value); }
// The getter's cast lets enums and bit masks share one macro. All 32 bits of a mask survive it, so
// a mask with every bit set is seen as -1 in managed code.
#define CAMERA_INT_PROPERTY(Name, Getter, Setter)                                                                \
    int Camera_Get_Custom_Prop##Name(MonoObject* self) { return static_cast<int>(Receiver(self).Getter()); }     \
    void Camera_Set_Custom_Prop##Name(MonoObject* self, int value) { Receiver(self).Setter(value); }
// Any nonzero byte counts as true on the way in, and the way out yields exactly 1 or 0.
#define CAMERA_BOOL_PROPERTY(Name, Getter, Setter)                                                               \
    MonoBoolean Camera_Get_Custom_Prop##Name(MonoObject* self) { return Receiver(self).Getter() ? 1 : 0; }       \
    void Camera_Set_Custom_Prop##Name(MonoObject* self, MonoBoolean value) { Receiver(self).Setter(value != 0); }

// Each line defines a getter and a setter, here Camera_Get_Custom_PropFieldOfView and
// Camera_Set_Custom_PropFieldOfView. A new scalar property needs a line here and a matching
// CAMERA_PROPERTY_CALLS entry in the table.
CAMERA_FLOAT_PROPERTY(FieldOfView, GetFov, SetFov)
CAMERA_FLOAT_PROPERTY(NearClipPlane, GetNear, SetNear)
CAMERA_FLOAT_PROPERTY(FarClipPlane, GetFar, SetFar)
CAMERA_FLOAT_PROPERTY(OrthographicSize, GetOrthographicSize, SetOrthographicSize)
CAMERA_FLOAT_PROPERTY(Depth, GetDepth, SetDepth)
CAMERA_FLOAT_PROPERTY(Aspect, GetAspect, SetAspect)
CAMERA_INT_PROPERTY(RenderingPath, GetRenderingPath, SetRenderingPath)
CAMERA_INT_PROPERTY(TransparencySortMode, GetTransparencySortMode, SetTransparencySortMode)
CAMERA_INT_PROPERTY(DepthTextureMode, GetDepthTextureMode, SetDepthTextureMode)
CAMERA_INT_PROPERTY(CullingMask, GetCullingMask, SetCullingMask)
CAMERA_INT_PROPERTY(ClearFlags, GetClearFlags, SetClearFlags)
CAMERA_BOOL_PROPERTY(Orthographic, GetOrthographic, SetOrthographic)
CAMERA_BOOL_PROPERTY(UseOcclusionCulling, GetUseOcclusionCulling, SetUseOcclusionCulling)
CAMERA_BOOL_PROPERTY(LayerCullSpherical, GetLayerCullSpherical, SetLayerCullSpherical)

#undef CAMERA_FLOAT_PROPERTY
#undef CAMERA_INT_PROPERTY
#undef CAMERA_BOOL_PROPERTY

int Camera_Get_Custom_PropActualRenderingPath(MonoObject* self)
{
    // Asks the camera to work out the path now, where get_renderingPath reads back the setting.
    return Receiver(self).CalculateRenderingPath();
}

// Requested, and found usable when the camera last set up a render.
MonoBoolean Camera_Get_Custom_PropHdr(MonoObject* self)
{
    const Camera& camera = Receiver(self);
    return camera.GetHDR() && camera.GetUsingHDR() ? 1 : 0;
}

// Stores the request alone. Reading the property straight after setting it to true can still give
// false, because the getter also wants the camera to be using HDR.
void Camera_Set_Custom_PropHdr(MonoObject* self, MonoBoolean value)
{
    Receiver(self).SetHDR(value != 0);
}

// The slot must have room for 16 bytes, the four floats of the colour; nothing here can check
// that.
void Camera_CUSTOM_INTERNAL_get_backgroundColor(MonoObject* self, void* value)
{
    CopyToManaged(value, Receiver(self).GetBackgroundColor());
}

void Camera_CUSTOM_INTERNAL_set_backgroundColor(MonoObject* self, const void* value)
{
    Receiver(self).SetBackgroundColor(CopyFromManaged<ColorRGBAf>(value));
}

// This pair works on the normalized viewport rect, the pixelRect pair below on the pixel one. Both
// use the same 16-byte layout, so mixing them up would compile without complaint.
void Camera_CUSTOM_INTERNAL_get_rect(MonoObject* self, void* value)
{
    CopyToManaged(value, Receiver(self).GetNormalizedViewportRect());
}

void Camera_CUSTOM_INTERNAL_set_rect(MonoObject* self, const void* value)
{
    Receiver(self).SetNormalizedViewportRect(CopyFromManaged<Rectf>(value));
}

void Camera_CUSTOM_INTERNAL_get_pixelRect(MonoObject* self, void* value)
{
    CopyToManaged(value, Receiver(self).GetPixelRect());
}

// The setter's native name differs from the getter's: SetScreenViewportRect is the writing side of
// GetPixelRect here.
void Camera_CUSTOM_INTERNAL_set_pixelRect(MonoObject* self, const void* value)
{
    Receiver(self).SetScreenViewportRect(CopyFromManaged<Rectf>(value));
}

// Managed code gets the texture's managed wrapper, which is created if there is none yet.
MonoObject* Camera_Get_Custom_PropTargetTexture(MonoObject* self)
{
    return ToMonoObject(GetOrCreateScriptingWrapper(Receiver(self).GetTargetTexture()));
}

// Anything but a live render texture sends the camera back to the screen.
void Camera_Set_Custom_PropTargetTexture(MonoObject* self, MonoObject* value)
{
    // The camera is resolved first, so an unusable one raises before the texture argument is
    // looked at.
    Camera& camera = Receiver(self);
    camera.SetTargetTexture(ScriptingObjectToObject<RenderTexture>(value));
}

// Width and height are read from the same rect that get_pixelRect returns, and stay floats without
// rounding.
float Camera_Get_Custom_PropPixelWidth(MonoObject* self)
{
    return Receiver(self).GetPixelRect().width;
}

float Camera_Get_Custom_PropPixelHeight(MonoObject* self)
{
    return Receiver(self).GetPixelRect().height;
}

// Read-only for managed code, so the table lists it through CAMERA_CALL and not through the
// get/set pair macro.
void Camera_CUSTOM_INTERNAL_get_cameraToWorldMatrix(MonoObject* self, void* value)
{
    CopyToManaged(value, Receiver(self).GetCameraToWorldMatrix());
}

void Camera_CUSTOM_INTERNAL_get_worldToCameraMatrix(MonoObject* self, void* value)
{
    CopyToManaged(value, Receiver(self).GetWorldToCameraMatrix());
}

// The matrix is copied into an aligned local before the camera sees it, so the managed slot is no
// longer needed once the call returns.
void Camera_CUSTOM_INTERNAL_set_worldToCameraMatrix(MonoObject* self, const void* value)
{
    Receiver(self).SetWorldToCameraMatrix(CopyFromManaged<Matrix4x4f>(value));
}

void Camera_CUSTOM_INTERNAL_get_projectionMatrix(MonoObject* self, void* value)
{
    CopyToManaged(value, Receiver(self).GetProjectionMatrix());
}

void Camera_CUSTOM_INTERNAL_set_projectionMatrix(MonoObject* self, const void* value)
{
    Receiver(self).SetProjectionMatrix(CopyFromManaged<Matrix4x4f>(value));
}

void Camera_CUSTOM_INTERNAL_get_velocity(MonoObject* self, void* value)
{
    CopyToManaged(value, Receiver(self).GetVelocity());
}

// Builds a new managed array on each call. Writing to its elements does not affect the camera
// until the array is assigned back through the setter.
MonoArray* Camera_Get_Custom_PropLayerCullDistances(MonoObject* self)
{
    const float* distances = Receiver(self).GetLayerCullDistances();
    MonoArray* array = mono_array_new(mono_domain_get(), mono_get_single_class(), kLayerCount);
    // Copies 32 floats, 128 bytes, in one go; the destination is the address of element 0 in the
    // managed array.
    std::memcpy(mono_array_addr_with_size(array, sizeof(float), 0), distances, kLayerCount * sizeof(float));
    return array;
}

// The array is checked before the camera is resolved; the floats are taken as they are.
void Camera_Set_Custom_PropLayerCullDistances(MonoObject* self, MonoArray* value)
{
    // Both raises must leave the function, as the copy below relies on an array that exists and
    // holds exactly 32 floats. Lengths of 31 and 33 are refused alike.
    if (value == nullptr)
        RaiseNullReferenceExceptionFormat("(null)");
    if (mono_array_length(value) != kLayerCount)
        RaiseTovakException(" Array needs to contain exactly 32 floats for layerCullDistances.");
    Camera& camera = Receiver(self);
    // A native copy on the stack, so the camera is given plain memory and not a pointer into the
    // managed heap.
    float distances[kLayerCount];
    std::memcpy(distances, mono_array_addr_with_size(value, sizeof(float), 0), sizeof(distances));
    camera.SetLayerCullDistances(distances);
}

void Camera_CUSTOM_INTERNAL_CALL_ResetWorldToCameraMatrix(MonoObject* self)
{
    Receiver(self).ResetWorldToCameraMatrix();
}

void Camera_CUSTOM_INTERNAL_CALL_ResetProjectionMatrix(MonoObject* self)
{
    Receiver(self).ResetProjectionMatrix();
}

void Camera_CUSTOM_INTERNAL_CALL_ResetAspect(MonoObject* self)
{
    Receiver(self).ResetAspect();
}

// Always answers true and looks at neither argument, so even an unusable object raises nothing.
MonoBoolean Camera_CUSTOM_IsFiltered(MonoObject*, MonoObject*)
{
    return 1;
}

// Reports the screen manager's width, not this camera's. The camera argument is ignored, so unlike
// most instance calls this one raises nothing for a destroyed camera.
float Camera_CUSTOM_GetScreenWidth(MonoObject*)
{
    return static_cast<float>(GetScreenManager().GetWidth());
}

float Camera_CUSTOM_GetScreenHeight(MonoObject*)
{
    return static_cast<float>(GetScreenManager().GetHeight());
}

// Static on the managed side: the camera comes from a lookup made on every call, with no result
// kept here.
MonoObject* Camera_Get_Custom_PropMain()
{
    return ToMonoObject(GetOrCreateScriptingWrapper(FindMainCamera()));
}

MonoObject* Camera_Get_Custom_PropCurrent()
{
    return ToMonoObject(GetOrCreateScriptingWrapper(GetRenderManager().GetCurrentCameraPtr()));
}

MonoArray* Camera_Get_Custom_PropAllCameras()
{
    std::vector<Camera*> cameras;
    GetRenderManager().GetAllCameras(cameras);
    // A vector of Camera pointers does not convert to a vector of Object pointers, so each pointer
    // is upcast into a second list, in the same order.
    std::vector<Object*> objects(cameras.begin(), cameras.end());
    // The element class is looked up from the native class ID, which makes the result an array of
    // cameras and not of plain objects.
    return CreateScriptingArrayOfWrappers(objects, GetScriptingClassForClassID(Camera::GetClassIDStatic()));
}

// Name is used twice, as part of the function name and as the Camera method to call. The vector is
// returned by value, which is why the table registers these through CAMERA_POINT_CALL; the ray
// calls below write to their own out parameter and use CAMERA_CALL.
#define CAMERA_POINT_CONVERSION(Name)                                                                            \
    Vector3f Camera_CUSTOM_INTERNAL_CALL_##Name(MonoObject* self, const Vector3f* position)                      \
    {                                                                                                            \
        return Receiver(self).Name(*position);                                                                   \
    }
CAMERA_POINT_CONVERSION(WorldToScreenPoint)
CAMERA_POINT_CONVERSION(WorldToViewportPoint)
CAMERA_POINT_CONVERSION(ViewportToWorldPoint)
CAMERA_POINT_CONVERSION(ScreenToWorldPoint)
CAMERA_POINT_CONVERSION(ScreenToViewportPoint)
CAMERA_POINT_CONVERSION(ViewportToScreenPoint)
#undef CAMERA_POINT_CONVERSION

// The ray goes straight into the caller's slot.
void Camera_CUSTOM_INTERNAL_CALL_ViewportPointToRay(MonoObject* self, const Vector3f* position, ScriptingRay* out)
{
    // Only x and y are passed on; the z of the position has no effect. The ray is finished before
    // the slot is written, so a raise from Receiver leaves the slot untouched.
    const Ray ray = Receiver(self).ViewportPointToRay(position->x, position->y);
    out->origin = ray.GetOrigin();
    out->direction = ray.GetDirection();
}

void Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* position, ScriptingRay* out)
{
    const Ray ray = Receiver(self).ScreenPointToRay(position->x, position->y);
    out->origin = ray.GetOrigin();
    out->direction = ray.GetDirection();
}

void Camera_CUSTOM_INTERNAL_CALL_DoClear(MonoObject* self)
{
    Receiver(self).Clear();
}

// A null shader and an empty tag mean no replacement is asked for. RenderWithShader below goes
// through the same StandaloneRender call with both filled in.
void Camera_CUSTOM_INTERNAL_CALL_Render(MonoObject* self)
{
    Receiver(self).StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
}

// Differs from Render by one extra flag, which asks for the render state not to be restored
// afterwards.
void Camera_CUSTOM_INTERNAL_CALL_RenderDontRestore(MonoObject* self)
{
    Receiver(self).StandaloneRender(kRenderFlagSetRenderTarget | kRenderFlagDontRestoreRenderState, nullptr,
                                    std::string());
}

// The string is converted only after the camera resolved, so a raise leaves nothing behind.
void Camera_CUSTOM_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* tag)
{
    Camera& camera = Receiver(self);
    camera.StandaloneRender(kRenderFlagSetRenderTarget, ScriptingObjectToObject<Shader>(shader),
                            ScriptingStringToStdString(tag));
}

// Same argument handling as RenderWithShader, but the shader and tag are stored on the camera and
// nothing is rendered by this call.
void Camera_CUSTOM_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* tag)
{
    Camera& camera = Receiver(self);
    camera.SetReplacementShader(ScriptingObjectToObject<Shader>(shader),
                                ScriptingStringToStdString(tag));
}

void Camera_CUSTOM_INTERNAL_CALL_ResetReplacementShader(MonoObject* self)
{
    Receiver(self).ResetReplacementShader();
}

// The camera is an ordinary argument here, not a receiver, so a null from the conversion is handed
// on instead of raising.
void Camera_CUSTOM_SetupCurrent(MonoObject* camera)
{
    Camera::SetupCurrent(ScriptingObjectToObject<Camera>(camera));
}

// The cube is checked before the camera, so a destroyed camera with no cube raises nothing.
MonoBoolean Camera_CUSTOM_Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    Cubemap* cube = ScriptingObjectToObject<Cubemap>(cubemap);
    if (cube == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return 0;
    }
    // The result 0 therefore covers two cases, no cube and a render that reported failure; the log
    // message tells them apart.
    return Receiver(self).RenderToCubemapTexture(cube, faceMask) ? 1 : 0;
}

// Same order of checks as the Cubemap version, with a render texture as the target. The face mask
// is passed on unchanged.
MonoBoolean Camera_CUSTOM_Internal_RenderToCubemapRT(MonoObject* self, MonoObject* texture, int faceMask)
{
    RenderTexture* cube = ScriptingObjectToObject<RenderTexture>(texture);
    if (cube == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return 0;
    }
    return Receiver(self).RenderToCubemap(cube, faceMask) ? 1 : 0;
}

// The source is checked before this camera is resolved.
void Camera_CUSTOM_CopyFrom(MonoObject* self, MonoObject* other)
{
    // A source that does not resolve is logged and the call ends there, leaving this camera's
    // settings as they were.
    Camera* source = ScriptingObjectToObject<Camera>(other);
    if (source == nullptr)
    {
        ErrorString("Camera to copy from must not be null");
        return;
    }
    Receiver(self).CopyFrom(*source);
}

// Expands to two entries, getter first. The name is a string literal joined at compile time:
// ("depth", Depth) gives "TovakEngine.Camera::get_depth" bound to Camera_Get_Custom_PropDepth, and
// the matching set_ entry. The comma after the second comes from the table.
#define CAMERA_PROPERTY_CALLS(name, Name)                                                                        \
    MakeScriptingInternalCall("TovakEngine.Camera::get_" name, &Camera_Get_Custom_Prop##Name),                  \
        MakeScriptingInternalCall("TovakEngine.Camera::set_" name, &Camera_Set_Custom_Prop##Name)
// Takes a bare word, not a literal, because it is both turned into text and pasted into the
// function names.
#define CAMERA_VALUE_CALLS(name)                                                                                 \
    MakeScriptingInternalCall("TovakEngine.Camera::INTERNAL_get_" #name, &Camera_CUSTOM_INTERNAL_get_##name),   \
        MakeScriptingInternalCall("TovakEngine.Camera::INTERNAL_set_" #name, &Camera_CUSTOM_INTERNAL_set_##name)
// The word supplies the managed name and the rest of the function name, so renaming such a
// function also changes what managed code must declare.
#define CAMERA_CALL(name) MakeScriptingInternalCall("TovakEngine.Camera::" #name, &Camera_CUSTOM_##name)
// The function is a template argument here, not a runtime value, so it has to be known at compile
// time.
#define CAMERA_POINT_CALL(name) MakeOutSlotInternalCall<&Camera_CUSTOM_##name>("TovakEngine.Camera::" #name)

// The pair macros need both a getter and a setter to exist; properties with a getter alone are
// listed singly. A function left out of this table stays unreachable from managed code.
const ScriptingInternalCall kCameraInternalCalls[] = {
    CAMERA_PROPERTY_CALLS("fieldOfView", FieldOfView),
    CAMERA_PROPERTY_CALLS("nearClipPlane", NearClipPlane),
    CAMERA_PROPERTY_CALLS("farClipPlane", FarClipPlane),
    CAMERA_PROPERTY_CALLS("renderingPath", RenderingPath),
    MakeScriptingInternalCall("TovakEngine.Camera::get_actualRenderingPath", &Camera_Get_Custom_PropActualRenderingPath),
    CAMERA_PROPERTY_CALLS("hdr", Hdr),
    CAMERA_PROPERTY_CALLS("orthographicSize", OrthographicSize),
    CAMERA_PROPERTY_CALLS("orthographic", Orthographic),
    CAMERA_PROPERTY_CALLS("transparencySortMode", TransparencySortMode),
    CAMERA_PROPERTY_CALLS("depth", Depth),
    CAMERA_PROPERTY_CALLS("aspect", Aspect),
    CAMERA_PROPERTY_CALLS("cullingMask", CullingMask),
    CAMERA_VALUE_CALLS(backgroundColor),
    CAMERA_VALUE_CALLS(rect),
    CAMERA_VALUE_CALLS(pixelRect),
    CAMERA_PROPERTY_CALLS("targetTexture", TargetTexture),
    MakeScriptingInternalCall("TovakEngine.Camera::get_pixelWidth", &Camera_Get_Custom_PropPixelWidth),
    MakeScriptingInternalCall("TovakEngine.Camera::get_pixelHeight", &Camera_Get_Custom_PropPixelHeight),
    CAMERA_CALL(INTERNAL_get_cameraToWorldMatrix),
    CAMERA_VALUE_CALLS(worldToCameraMatrix),
    CAMERA_VALUE_CALLS(projectionMatrix),
    CAMERA_CALL(INTERNAL_get_velocity),
    CAMERA_PROPERTY_CALLS("clearFlags", ClearFlags),
    CAMERA_PROPERTY_CALLS("useOcclusionCulling", UseOcclusionCulling),
    CAMERA_PROPERTY_CALLS("layerCullDistances", LayerCullDistances),
    CAMERA_PROPERTY_CALLS("layerCullSpherical", LayerCullSpherical),
    CAMERA_PROPERTY_CALLS("depthTextureMode", DepthTextureMode),
    CAMERA_CALL(INTERNAL_CALL_ResetWorldToCameraMatrix),
    CAMERA_CALL(INTERNAL_CALL_ResetProjectionMatrix),
    CAMERA_CALL(INTERNAL_CALL_ResetAspect),
    CAMERA_CALL(IsFiltered),
    CAMERA_CALL(GetScreenWidth),
    CAMERA_CALL(GetScreenHeight),
    MakeScriptingInternalCall("TovakEngine.Camera::get_main", &Camera_Get_Custom_PropMain),
    MakeScriptingInternalCall("TovakEngine.Camera::get_current", &Camera_Get_Custom_PropCurrent),
    MakeScriptingInternalCall("TovakEngine.Camera::get_allCameras", &Camera_Get_Custom_PropAllCameras),
    CAMERA_POINT_CALL(INTERNAL_CALL_WorldToScreenPoint),
    CAMERA_POINT_CALL(INTERNAL_CALL_WorldToViewportPoint),
    CAMERA_POINT_CALL(INTERNAL_CALL_ViewportToWorldPoint),
    CAMERA_POINT_CALL(INTERNAL_CALL_ScreenToWorldPoint),
    CAMERA_POINT_CALL(INTERNAL_CALL_ScreenToViewportPoint),
    CAMERA_POINT_CALL(INTERNAL_CALL_ViewportToScreenPoint),
    CAMERA_CALL(INTERNAL_CALL_ViewportPointToRay),
    CAMERA_CALL(INTERNAL_CALL_ScreenPointToRay),
    CAMERA_CALL(INTERNAL_CALL_DoClear),
    CAMERA_CALL(INTERNAL_CALL_Render),
    CAMERA_CALL(INTERNAL_CALL_RenderDontRestore),
    CAMERA_CALL(RenderWithShader),
    CAMERA_CALL(SetReplacementShader),
    CAMERA_CALL(INTERNAL_CALL_ResetReplacementShader),
    CAMERA_CALL(SetupCurrent),
    CAMERA_CALL(Internal_RenderToCubemapTexture),
    CAMERA_CALL(Internal_RenderToCubemapRT),
    CAMERA_CALL(CopyFrom),
};

#undef CAMERA_PROPERTY_CALLS
#undef CAMERA_VALUE_CALLS
#undef CAMERA_CALL
#undef CAMERA_POINT_CALL
} // namespace

// The span points into a table that lives as long as the program, so callers may keep it.
std::span<const ScriptingInternalCall> GetCameraInternalCalls()
{
    return kCameraInternalCalls;
}

void RegisterCameraInternalCalls()
{
    AddScriptingInternalCalls(kCameraInternalCalls);
}
