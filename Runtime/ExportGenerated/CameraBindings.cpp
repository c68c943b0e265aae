#include "Runtime/ExportGenerated/CameraBindings.h"

#include <mono/metadata/object.h>

#include <cstdint>
#include <vector>
#include <type_traits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Scripting/ScriptingArrays.h"
#include "Runtime/Scripting/ScriptingManager.h"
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

// The managed Ray: origin, then direction.
struct ScriptingRay
{
    Vector3f origin;
    Vector3f direction;
};

MonoArray* Camera_Get_Custom_PropAllCameras()
{
    std::vector<Camera*> cameras;
    GetRenderManager().GetAllCameras(cameras);
    std::vector<Object*> objects(cameras.begin(), cameras.end());
    return CreateScriptingArrayOfWrappers(objects, GetScriptingClassForClassID(Camera::GetClassIDStatic()));
}

ScriptingRay Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay(MonoObject* self, const Vector3f* position)
{
    const Ray ray = Receiver(self).ScreenPointToRay(position->x, position->y);
    return ScriptingRay{ray.GetOrigin(), ray.GetDirection()};
}

void Camera_CUSTOM_CopyFrom(MonoObject* self, MonoObject* other)
{
    Camera& camera = Receiver(self);
    Camera* source = ScriptingObjectToObject<Camera>(other);
    if (source == nullptr)
        RaiseNullReferenceExceptionFormat("Camera to copy from must not be null");
    camera.CopyFrom(*source);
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
    MakeScriptingInternalCall("TovakEngine.Camera::get_allCameras", &Camera_Get_Custom_PropAllCameras),
    MakeScriptingInternalCall("TovakEngine.Camera::INTERNAL_CALL_ScreenPointToRay",
                              &Camera_CUSTOM_INTERNAL_CALL_ScreenPointToRay),
    MakeScriptingInternalCall("TovakEngine.Camera::CopyFrom", &Camera_CUSTOM_CopyFrom),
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
