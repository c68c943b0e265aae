#include "Runtime/ExportGenerated/GraphicsBindings.h"

#include <mono/metadata/object.h>

#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

static_assert(sizeof(Matrix4x4f) == 64 && sizeof(Rectf) == 16);

namespace
{
// Managed value types are only 4-byte aligned; the native ones may ask for more.
Matrix4x4f MatrixFromManaged(const ScriptingMatrix4x4* value)
{
    Matrix4x4f matrix;
    std::memcpy(matrix.m_Data, value->m, sizeof(value->m));
    return matrix;
}

void MatrixToManaged(const Matrix4x4f& matrix, ScriptingMatrix4x4* value)
{
    std::memcpy(value->m, matrix.m_Data, sizeof(value->m));
}

// ---- GL ----

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->ImmediateVertex(x, y, z);
}

void GL_CUSTOM_INTERNAL_CALL_Vertex(const float* v)
{
    GL_CUSTOM_Vertex3(v[0], v[1], v[2]);
}

void GL_CUSTOM_INTERNAL_CALL_Color(const ScriptingColor* c)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->ImmediateColor(c->r, c->g, c->b, c->a);
}

void GL_CUSTOM_TexCoord3(float x, float y, float z)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->ImmediateTexCoordAll(x, y, z);
}

void GL_CUSTOM_INTERNAL_CALL_TexCoord(const float* v)
{
    GL_CUSTOM_TexCoord3(v[0], v[1], v[2]);
}

void GL_CUSTOM_TexCoord2(float x, float y)
{
    GL_CUSTOM_TexCoord3(x, y, 0.0f);
}

void GL_CUSTOM_MultiTexCoord3(int unit, float x, float y, float z)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->ImmediateTexCoord(unit, x, y, z);
}

void GL_CUSTOM_MultiTexCoord2(int unit, float x, float y)
{
    GL_CUSTOM_MultiTexCoord3(unit, x, y, 0.0f);
}

void GL_CUSTOM_INTERNAL_CALL_MultiTexCoord(int unit, const float* v)
{
    GL_CUSTOM_MultiTexCoord3(unit, v[0], v[1], v[2]);
}

// The scripts' primitive constants carry the GL enumerant values; the device numbers its
// immediate kinds from 0.
int ImmediateKindOfMode(int mode)
{
    switch (mode)
    {
    case 4: return 0;
    case 5: return 1;
    case 7: return 2;
    case 1: return 3;
    default: return -1;
    }
}

void GL_CUSTOM_Begin(int mode)
{
    const int kind = ImmediateKindOfMode(mode);
    if (kind < 0)
        RaiseTovakException("Invalid mode for GL.Begin");
    if (GfxDevice* device = GetGfxDevicePtr())
        device->ImmediateBegin(kind);
}

void GL_CUSTOM_End()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->ImmediateEnd();
}

void GL_CUSTOM_LoadOrtho()
{
    if (IsGfxDevice())
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
}

void GL_CUSTOM_LoadPixelMatrix()
{
    const Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr || !IsGfxDevice())
        return;
    LoadPixelMatrix(camera->GetPixelRect(), GetGfxDevice(), true, true);
}

void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    if (IsGfxDevice())
        LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), GetGfxDevice(), true, true);
}

void GL_CUSTOM_INTERNAL_CALL_Viewport(const ScriptingRect* rect)
{
    if (IsGfxDevice())
        SetGLViewport(Rectf(rect->x, rect->y, rect->width, rect->height));
}

void GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix(const ScriptingMatrix4x4* matrix)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetProjectionMatrix(MatrixFromManaged(matrix));
}

void GL_CUSTOM_LoadIdentity()
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetViewMatrix(Matrix4x4f::identity);
}

void GL_CUSTOM_INTERNAL_get_modelview(ScriptingMatrix4x4* value)
{
    Matrix4x4f modelView = Matrix4x4f::identity;
    if (GfxDevice* device = GetGfxDevicePtr())
        device->GetModelViewMatrix(modelView);
    MatrixToManaged(modelView, value);
}

// Setting the view resets the world, so the model-view becomes the value.
void GL_CUSTOM_INTERNAL_set_modelview(const ScriptingMatrix4x4* value)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetViewMatrix(MatrixFromManaged(value));
}

// The world matrix is replaced, not multiplied: the model-view becomes view × matrix.
void GL_CUSTOM_INTERNAL_CALL_MultMatrix(const ScriptingMatrix4x4* matrix)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetWorldMatrix(MatrixFromManaged(matrix));
}

void GL_CUSTOM_PushMatrix()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    GetViewMatrixStack().Push(device->GetViewMatrix());
    GetWorldMatrixStack().Push(device->GetWorldMatrix());
    GetProjectionMatrixStack().Push(device->GetProjectionMatrix());
}

// The current elements are loaded even after a refused pop.
void GL_CUSTOM_PopMatrix()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    MatrixStack& world = GetWorldMatrixStack();
    MatrixStack& view = GetViewMatrixStack();
    MatrixStack& projection = GetProjectionMatrixStack();
    world.Pop();
    view.Pop();
    projection.Pop();
    // View first: setting it resets the world matrix.
    device->SetViewMatrix(view.GetMatrix());
    device->SetWorldMatrix(world.GetMatrix());
    device->SetProjectionMatrix(projection.GetMatrix());
}

void GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix(const ScriptingMatrix4x4* projection, MonoBoolean renderIntoTexture,
                                                    ScriptingMatrix4x4* value)
{
    const Matrix4x4f matrix = MatrixFromManaged(projection);
    GfxDevice* device = GetGfxDevicePtr();
    // Without a device the OpenGL clip space of both devices of this platform holds.
    const bool bottomUp = device == nullptr || device->GetTextureCoordsBottomUp();
    MatrixToManaged(CalculateDeviceProjectionMatrix(matrix, bottomUp, renderIntoTexture != 0), value);
}

void GL_CUSTOM_SetRevertBackfacing(MonoBoolean revert)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetInvertBackfaces(revert != 0);
}

// Clearing depth always clears stencil too; the colour goes to the device as given.
void GL_CUSTOM_INTERNAL_CALL_Clear(MonoBoolean clearDepth, MonoBoolean clearColor, const ScriptingColor* color)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    std::uint32_t flags = 0;
    if (clearColor != 0)
        flags |= 1u;
    if (clearDepth != 0)
        flags |= 2u | 4u;
    const float colour[4] = {color->r, color->g, color->b, color->a};
    device->Clear(flags, colour, 1.0f, 0);
}

void GL_CUSTOM_ClearWithSkybox(MonoBoolean clearDepth, MonoObject* camera)
{
    ClearWithSkybox(clearDepth != 0, ScriptingObjectToObject<Camera>(camera));
}

// The matrices are kept locally rather than on the scripts' stack: at full depth a push would be
// refused and the pop would then take the script's own last level.
void GL_CUSTOM_InvalidateState()
{
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    DeviceMatrixState matrices;
    matrices.Save();
    device->InvalidateState();
    matrices.Restore();
}

void GL_CUSTOM_IssuePluginEvent(int eventID)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->IssuePluginEvent(eventID);
}

#define GL_CALL(name, function) MakeScriptingInternalCall("TovakEngine.GL::" name, &function)

const ScriptingInternalCall kGLInternalCalls[] = {
    GL_CALL("Vertex3", GL_CUSTOM_Vertex3),
    GL_CALL("INTERNAL_CALL_Vertex", GL_CUSTOM_INTERNAL_CALL_Vertex),
    GL_CALL("INTERNAL_CALL_Color", GL_CUSTOM_INTERNAL_CALL_Color),
    GL_CALL("INTERNAL_CALL_TexCoord", GL_CUSTOM_INTERNAL_CALL_TexCoord),
    GL_CALL("TexCoord2", GL_CUSTOM_TexCoord2),
    GL_CALL("TexCoord3", GL_CUSTOM_TexCoord3),
    GL_CALL("MultiTexCoord2", GL_CUSTOM_MultiTexCoord2),
    GL_CALL("MultiTexCoord3", GL_CUSTOM_MultiTexCoord3),
    GL_CALL("INTERNAL_CALL_MultiTexCoord", GL_CUSTOM_INTERNAL_CALL_MultiTexCoord),
    GL_CALL("Begin", GL_CUSTOM_Begin),
    GL_CALL("End", GL_CUSTOM_End),
    GL_CALL("LoadOrtho", GL_CUSTOM_LoadOrtho),
    GL_CALL("LoadPixelMatrix", GL_CUSTOM_LoadPixelMatrix),
    GL_CALL("LoadPixelMatrixArgs", GL_CUSTOM_LoadPixelMatrixArgs),
    GL_CALL("INTERNAL_CALL_Viewport", GL_CUSTOM_INTERNAL_CALL_Viewport),
    GL_CALL("INTERNAL_CALL_LoadProjectionMatrix", GL_CUSTOM_INTERNAL_CALL_LoadProjectionMatrix),
    GL_CALL("LoadIdentity", GL_CUSTOM_LoadIdentity),
    GL_CALL("INTERNAL_get_modelview", GL_CUSTOM_INTERNAL_get_modelview),
    GL_CALL("INTERNAL_set_modelview", GL_CUSTOM_INTERNAL_set_modelview),
    GL_CALL("INTERNAL_CALL_MultMatrix", GL_CUSTOM_INTERNAL_CALL_MultMatrix),
    GL_CALL("PushMatrix", GL_CUSTOM_PushMatrix),
    GL_CALL("PopMatrix", GL_CUSTOM_PopMatrix),
    GL_CALL("INTERNAL_CALL_GetGPUProjectionMatrix", GL_CUSTOM_INTERNAL_CALL_GetGPUProjectionMatrix),
    GL_CALL("SetRevertBackfacing", GL_CUSTOM_SetRevertBackfacing),
    GL_CALL("INTERNAL_CALL_Clear", GL_CUSTOM_INTERNAL_CALL_Clear),
    GL_CALL("ClearWithSkybox", GL_CUSTOM_ClearWithSkybox),
    GL_CALL("InvalidateState", GL_CUSTOM_InvalidateState),
    GL_CALL("IssuePluginEvent", GL_CUSTOM_IssuePluginEvent),
};

#undef GL_CALL
} // namespace

std::span<const ScriptingInternalCall> GetGLInternalCalls()
{
    return kGLInternalCalls;
}

std::span<const ScriptingInternalCall> GetGraphicsClassInternalCalls()
{
    return {};
}
