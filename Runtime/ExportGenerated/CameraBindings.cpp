#include "Runtime/ExportGenerated/CameraBindings.h"

#include <mono/metadata/object.h>

#include <cstdint>
#include <type_traits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// A Rect crosses by reference as its four floats.
static_assert(sizeof(Rectf) == 16 && std::is_trivially_copyable_v<Rectf>);

namespace
{
// Every call starts here; nothing with a destructor is alive yet when it raises.
Camera& Receiver(MonoObject* self)
{
    Camera* camera = ScriptingObjectToObject<Camera>(self);
    if (camera == nullptr)
        RaiseNullReferenceException();
    return *camera;
}

float Camera_Get_Custom_PropFieldOfView(MonoObject* self)
{
    return Receiver(self).GetFov();
}

void Camera_Set_Custom_PropFieldOfView(MonoObject* self, float value)
{
    Receiver(self).SetFov(value);
}

float Camera_Get_Custom_PropNearClipPlane(MonoObject* self)
{
    return Receiver(self).GetNear();
}

void Camera_Set_Custom_PropNearClipPlane(MonoObject* self, float value)
{
    Receiver(self).SetNear(value);
}

float Camera_Get_Custom_PropFarClipPlane(MonoObject* self)
{
    return Receiver(self).GetFar();
}

void Camera_Set_Custom_PropFarClipPlane(MonoObject* self, float value)
{
    Receiver(self).SetFar(value);
}

void Camera_CUSTOM_INTERNAL_get_pixelRect(MonoObject* self, Rectf* value)
{
    *value = Receiver(self).GetPixelRect();
}

int Camera_Get_Custom_PropCullingMask(MonoObject* self)
{
    return static_cast<int>(Receiver(self).GetCullingMask());
}

int Camera_Get_Custom_PropClearFlags(MonoObject* self)
{
    return static_cast<int>(Receiver(self).GetClearFlags());
}

const ScriptingInternalCall kCameraInternalCalls[] = {
    MakeScriptingInternalCall("TovakEngine.Camera::get_fieldOfView", &Camera_Get_Custom_PropFieldOfView),
    MakeScriptingInternalCall("TovakEngine.Camera::set_fieldOfView", &Camera_Set_Custom_PropFieldOfView),
    MakeScriptingInternalCall("TovakEngine.Camera::get_nearClipPlane", &Camera_Get_Custom_PropNearClipPlane),
    MakeScriptingInternalCall("TovakEngine.Camera::set_nearClipPlane", &Camera_Set_Custom_PropNearClipPlane),
    MakeScriptingInternalCall("TovakEngine.Camera::get_farClipPlane", &Camera_Get_Custom_PropFarClipPlane),
    MakeScriptingInternalCall("TovakEngine.Camera::set_farClipPlane", &Camera_Set_Custom_PropFarClipPlane),
    MakeScriptingInternalCall("TovakEngine.Camera::INTERNAL_get_pixelRect", &Camera_CUSTOM_INTERNAL_get_pixelRect),
    MakeScriptingInternalCall("TovakEngine.Camera::get_cullingMask", &Camera_Get_Custom_PropCullingMask),
    MakeScriptingInternalCall("TovakEngine.Camera::get_clearFlags", &Camera_Get_Custom_PropClearFlags),
};
} // namespace

std::span<const ScriptingInternalCall> GetCameraInternalCalls()
{
    return kCameraInternalCalls;
}

void RegisterCameraInternalCalls()
{
    AddScriptingInternalCalls(kCameraInternalCalls);
}
