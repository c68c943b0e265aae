/*
 * Carries the scripts' GL and Graphics calls to the native renderer. Each entry function turns
 * managed arguments into native ones (wrappers into object pointers, plain floats into matrices
 * and rectangles) and passes them to the graphics device, the mesh and image-filter helpers or
 * RenderTexture. The GL calls share the device's current matrices and three matrix stacks, so
 * their order matters: a push before its pop, and the view before the world. Immediate mesh draws
 * rely on the shader pass set last, while queued ones become intermediate renderers. Two static
 * tables pair the managed names with the functions and are handed out as spans.
 */
#include "Runtime/ExportGenerated/GraphicsBindings.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ForwardLights.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/ExportGenerated/MaterialBindings.h"
#include "Runtime/ExportGenerated/MaterialPropertyBlockBindings.h"
#include "Runtime/ExportGenerated/RenderTextureBindings.h"
#include "Runtime/ExportGenerated/ScriptingValueTypes.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GUI/GUITexture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Quaternionf.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Shaders/ChannelAssigns.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Rectf.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

// Sixteen floats make 64 bytes and four make 16. The matrix helpers below copy raw bytes, so
// padding or an extra member in the native matrix has to stop the build here.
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
    // Copying bytes puts no alignment demand on the managed target, which a direct assignment
    // through a Matrix4x4f pointer would.
    std::memcpy(value->m, matrix.m_Data, sizeof(value->m));
}

// ---- GL ----

void GL_CUSTOM_Vertex3(float x, float y, float z)
{
    // With no device the vertex is dropped silently. The other immediate calls below follow the
    // same rule, so scripts can issue them without a device.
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
    // No unit is passed here: this one coordinate goes to ImmediateTexCoordAll, while the
    // MultiTexCoord calls name a single unit.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->ImmediateTexCoordAll(x, y, z);
}

void GL_CUSTOM_INTERNAL_CALL_TexCoord(const float* v)
{
    GL_CUSTOM_TexCoord3(v[0], v[1], v[2]);
}

void GL_CUSTOM_TexCoord2(float x, float y)
{
    // The two-component forms go through the three-component ones with z = 0, so (0.5, 1) reaches
    // the device as (0.5, 1, 0).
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
    // Triangles (4) become 0, triangle strips (5) become 1, quads (7) become 2 and lines (1)
    // become 3. Any other mode, such as 6, gives -1, which GL_CUSTOM_Begin takes as invalid. The
    // results have to stay in step with the kinds ImmediateBegin expects.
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
    // The mode is checked before the device is looked up, so a bad mode raises a managed exception
    // even when there is no device to draw with.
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
    // The pixel rectangle comes from the camera being rendered at the moment. Outside camera
    // rendering there may be none, and the matrices are then left as they were.
    const Camera* camera = GetRenderManager().GetCurrentCameraPtr();
    if (camera == nullptr || !IsGfxDevice())
        return;
    LoadPixelMatrix(camera->GetPixelRect(), GetGfxDevice(), true, true);
}

void GL_CUSTOM_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Edges become a corner plus a size, and the size may be negative. Left 0, right 800, bottom
    // 600, top 0 gives Rectf(0, 600, 800, -600), which is how a script asks for y running
    // downwards.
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
    // Only the view is set, yet the whole model-view becomes identity, because setting the view
    // also resets the world matrix. The projection is not touched.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->SetViewMatrix(Matrix4x4f::identity);
}

void GL_CUSTOM_INTERNAL_get_modelview(ScriptingMatrix4x4* value)
{
    // Identity is the answer when there is no device, so the script's matrix is written in either
    // case.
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
    // The device's current matrices are copied onto the stacks and stay in force on the device, so
    // a script can go on from them and return with PopMatrix. All three are pushed together, which
    // keeps the stacks at equal depth as long as scripts use only this pair.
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
    // All three levels are dropped first and the new tops are loaded afterwards. The stacks
    // themselves, not the device, are the source of the restored values, so changes made to the
    // device since the push are overwritten.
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
    // The input is copied to a local before anything is written, so the result may go to the same
    // storage as the projection.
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
    // Bit 1 is colour, bits 2 and 4 are depth and stencil. Clearing both gives 7, depth alone 6,
    // colour alone 1. With neither wanted the device is still called, with flags 0.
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
    // Saving has to come before the invalidation and restoring after it, so that the script finds
    // the same matrices in force as before the call.
    matrices.Save();
    device->InvalidateState();
    matrices.Restore();
}

void GL_CUSTOM_IssuePluginEvent(int eventID)
{
    if (GfxDevice* device = GetGfxDevicePtr())
        device->IssuePluginEvent(eventID);
}

// ---- Graphics ----

// The argument records as the managed side lays them out (references are managed pointers).
struct DrawMeshTRArguments
{
    // Field order and types are a contract with the managed struct, since the call receives a bare
    // pointer to it. With 8-byte pointers the four references take bytes 0 to 31, the two ints 32
    // to 39, rotation starts at 40 and position at 56. Moving a field on one side only makes the
    // native code read the wrong bytes.
    MonoObject* properties;
    MonoObject* material;
    MonoObject* mesh;
    MonoObject* camera;
    int layer;
    int submeshIndex;
    float rotation[4];
    float position[3];
};

struct DrawMeshMatrixArguments
{
    // The first six fields carry the same names and order as in DrawMeshTRArguments, and
    // QueueMeshDraw reads them from either record. Only the pose differs: a full matrix instead of
    // a rotation and a position.
    MonoObject* properties;
    MonoObject* material;
    MonoObject* mesh;
    MonoObject* camera;
    int layer;
    int submeshIndex;
    ScriptingMatrix4x4 matrix;
};

struct DrawTextureArguments
{
    // With 8-byte pointers and four-float rectangles, texture sits at byte 16, sourceRect at 24,
    // the borders at 40 and color at 56. Four bytes of padding then put mat at 64. The managed
    // struct has to lay out the same gaps.
    ScriptingRect screenRect;
    MonoObject* texture;
    ScriptingRect sourceRect;
    int leftBorder;
    int rightBorder;
    int topBorder;
    int bottomBorder;
    std::uint8_t color[4];
    MonoObject* mat;
};

struct RenderBufferValue
{
    // One colour or depth buffer as a script holds it: the texture it came from and the surface it
    // named at that time. SetRenderTargetBuffers reads a null texture as the screen. The record is
    // filled by memcpy from managed arrays, so it has to remain plain data.
    MonoObject* renderTexture;
    void* bufferPtr;
};

// Queued draws never fail: no mesh draws nothing, no material draws with reference 0. The
// property block is checked before a pool record is taken, so a raise owns nothing.
template <class Arguments>
void QueueMeshDraw(const Arguments& arguments, const Matrix4x4f& matrix, bool castShadows, bool receiveShadows)
{
    // The template lets both argument records share this path, as they agree on the names of all
    // fields read here. A null reference means no property block, which is different from an empty
    // one.
    const MaterialPropertyBlock* block =
        arguments.properties != nullptr ? &ScriptingObjectToPropertyBlock(arguments.properties) : nullptr;
    Camera* camera = ScriptingObjectToObject<Camera>(arguments.camera);
    Mesh* mesh = ScriptingObjectToObject<Mesh>(arguments.mesh);
    PPtr<Tovak::Material> material;
    // Only the instance ID is taken from the wrapper; the material is not resolved to a native
    // pointer here. A null reference gives ID 0.
    material.SetInstanceID(arguments.material != nullptr ? GetScriptingWrapperInstanceID(arguments.material) : 0);
    auto* renderer = new IntermediateRenderer(matrix, mesh, material, arguments.layer, castShadows, receiveShadows,
                                              arguments.submeshIndex);
    if (renderer == nullptr)
        return;
    // The block is applied before the renderer is queued, so what AddIntermediateRenderer receives
    // is already complete.
    if (block != nullptr)
        renderer->SetPropertyBlock(*block);
    // The renderer is handed over here and is neither used nor deleted afterwards. The camera may
    // be null, and it is passed on as it is.
    AddIntermediateRenderer(renderer, camera);
}

void Graphics_CUSTOM_Internal_DrawMeshTR(const DrawMeshTRArguments* arguments, MonoBoolean castShadows,
                                         MonoBoolean receiveShadows)
{
    Matrix4x4f matrix;
    // The record has no scale, so the matrix is built from translation and rotation alone. Scaled
    // draws come through the matrix variant.
    matrix.SetTR(Vector3f(arguments->position[0], arguments->position[1], arguments->position[2]),
                 Quaternionf(arguments->rotation[0], arguments->rotation[1], arguments->rotation[2],
                             arguments->rotation[3]));
    QueueMeshDraw(*arguments, matrix, castShadows != 0, receiveShadows != 0);
}

void Graphics_CUSTOM_Internal_DrawMeshMatrix(const DrawMeshMatrixArguments* arguments, MonoBoolean castShadows,
                                             MonoBoolean receiveShadows)
{
    QueueMeshDraw(*arguments, MatrixFromManaged(&arguments->matrix), castShadows != 0, receiveShadows != 0);
}

// The mesh to draw immediately, or null when nothing may be drawn (logged). Raises for a missing
// mesh after the last-pass check, before anything with a destructor exists.
Mesh* MeshForImmediateDraw(MonoObject* managedMesh, int materialIndex)
{
    // This test comes first, so a call without a pass set is logged even if its mesh is also
    // missing. Both immediate draws below go through this function and stop quietly on null.
    if (GetLastPassSetShader() == nullptr || !IsGfxDevice())
    {
        ErrorString("DrawMesh requires material.SetPass before!");
        return nullptr;
    }
    Mesh* mesh = ScriptingObjectToObject<Mesh>(managedMesh);
    // A missing mesh raises a managed exception rather than returning null, so the lines below can
    // use the pointer freely.
    if (mesh == nullptr)
        RaiseNullReferenceException();
    // The mesh would clamp an index out of range onto a sub-mesh the script did not ask for.
    if (materialIndex < -1 || (materialIndex >= 0 && static_cast<std::uint32_t>(materialIndex) >= mesh->GetSubMeshCount()))
    {
        ErrorString(FormatString("Graphics.DrawMeshNow: material index %d is out of range.", materialIndex).c_str());
        return nullptr;
    }
    return mesh;
}

ChannelAssigns LastPassChannels()
{
    // The assignment is returned by value, so the draw works on its own copy. If the last pass
    // recorded none, a default-constructed one is used.
    const ChannelAssigns* channels = GetLastPassSetChannels();
    return channels != nullptr ? *channels : ChannelAssigns();
}

void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* managedMesh, const float* position,
                                                         const float* rotation, int materialIndex)
{
    // The check comes first because LastPassChannels and the mesh reference are only of use once a
    // pass and a mesh are known to exist.
    Mesh* mesh = MeshForImmediateDraw(managedMesh, materialIndex);
    if (mesh == nullptr)
        return;
    DrawMeshNowAtPose(LastPassChannels(), *mesh, Vector3f(position[0], position[1], position[2]),
                      Quaternionf(rotation[0], rotation[1], rotation[2], rotation[3]), materialIndex);
}

void Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* managedMesh, const ScriptingMatrix4x4* matrix,
                                                         int materialIndex)
{
    Mesh* mesh = MeshForImmediateDraw(managedMesh, materialIndex);
    if (mesh == nullptr)
        return;
    DrawMeshNow(LastPassChannels(), *mesh, MatrixFromManaged(matrix), materialIndex);
}

// GUI pixels with nine-slice borders; it sets no matrix, so scripts load a pixel matrix first.
void Graphics_CUSTOM_DrawTexture(const DrawTextureArguments* arguments)
{
    // Wrappers that resolve to no native object give null, and such a texture or material is
    // passed on to DrawGUITexture without a check here. The four colour bytes are handed over in
    // record order.
    const ScriptingRect& screen = arguments->screenRect;
    const ScriptingRect& source = arguments->sourceRect;
    DrawGUITexture(Rectf(screen.x, screen.y, screen.width, screen.height),
                   ScriptingObjectToObject<Texture>(arguments->texture),
                   Rectf(source.x, source.y, source.width, source.height), arguments->leftBorder,
                   arguments->rightBorder, arguments->topBorder, arguments->bottomBorder,
                   ColorRGBA32(arguments->color[0], arguments->color[1], arguments->color[2], arguments->color[3]),
                   ScriptingObjectToObject<Tovak::Material>(arguments->mat));
}

void Graphics_CUSTOM_Blit(MonoObject* source, MonoObject* dest)
{
    ImageFilters::BlitCopy(ScriptingObjectToObject<RenderTexture>(source), ScriptingObjectToObject<RenderTexture>(dest));
}

void Graphics_CUSTOM_Internal_BlitMaterial(MonoObject* source, MonoObject* dest, MonoObject* mat, int pass,
                                           MonoBoolean setRT)
{
    // The material is the only argument checked here. Source and destination may be null and go to
    // the filter as such, whereas a null material is logged and nothing is blitted.
    Tovak::Material* material = ScriptingObjectToObject<Tovak::Material>(mat);
    if (material == nullptr)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::Blit(ScriptingObjectToObject<RenderTexture>(source), ScriptingObjectToObject<RenderTexture>(dest),
                       material, pass, setRT != 0);
}

void Graphics_CUSTOM_Internal_BlitMultiTap(MonoObject* source, MonoObject* dest, MonoObject* mat, MonoArray* offsets)
{
    Tovak::Material* material = ScriptingObjectToObject<Tovak::Material>(mat);
    if (material == nullptr)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    // A null array counts as empty: the filter is still called, with a null pointer and count 0.
    // Otherwise elements points straight into the managed array, which is read in place as packed
    // pairs of floats, so Vector2f has to match the managed element size.
    const int count = offsets != nullptr ? static_cast<int>(mono_array_length(offsets)) : 0;
    const auto* elements =
        count > 0 ? reinterpret_cast<const Vector2f*>(mono_array_addr_with_size(offsets, sizeof(Vector2f), 0)) : nullptr;
    ImageFilters::BlitMultiTap(ScriptingObjectToObject<RenderTexture>(source),
                               ScriptingObjectToObject<RenderTexture>(dest), material, elements, count);
}

void Graphics_CUSTOM_Internal_SetRT(MonoObject* texture)
{
    RenderTexture::SetActive(ScriptingObjectToObject<RenderTexture>(texture), -1, 0);
}

constexpr const char kMixedBuffers[] = "SetRenderTarget can only mix color & depth buffers from RenderTextures. ";

// A buffer kept across Release or a re-Create names a surface that no longer exists.
bool BufferBelongsToItsTexture(const RenderBufferValue& buffer, const RenderTexture& texture)
{
    // Either surface of the texture is accepted, whichever role the buffer is to play. Comparing
    // with the handles the texture has now is what finds an outdated buffer.
    return buffer.bufferPtr == texture.GetColorSurfaceHandle() || buffer.bufferPtr == texture.GetDepthSurfaceHandle();
}

// The four mixes of a screen or texture colour buffer with a screen or texture depth buffer.
void SetRenderTargetBuffers(const RenderBufferValue* colors, int count, const RenderBufferValue& depth)
{
    // Only the first colour buffer decides between screen and texture. The two mixed cases are
    // refused with a message and leave the current target as it was; the cases that remain are
    // both screen or both texture.
    RenderTexture* colorTexture = ScriptingObjectToObject<RenderTexture>(colors[0].renderTexture);
    RenderTexture* depthTexture = ScriptingObjectToObject<RenderTexture>(depth.renderTexture);
    if (colorTexture != nullptr && depthTexture == nullptr)
    {
        ErrorString((std::string(kMixedBuffers) + "You're trying to set depth buffer from the screen.").c_str());
        return;
    }
    if (colorTexture == nullptr && depthTexture != nullptr)
    {
        ErrorString((std::string(kMixedBuffers) + "You're trying to set color buffer from the screen.").c_str());
        return;
    }
    // The mixed cases have returned above, so a null colour texture here means that depth is the
    // screen's as well. Everything below can rely on both textures being non-null.
    if (colorTexture == nullptr)
    {
        RenderTexture::SetActive(nullptr, -1, 0);
        return;
    }
    // There are four slots, so count must lie between 1 and 4; both callers see to that.
    RenderSurfaceHandle surfaces[4] = {};
    bool valid = BufferBelongsToItsTexture(depth, *depthTexture);
    // The loop ends at the first buffer that fails. Surfaces gathered so far are then discarded,
    // because nothing is set unless all are valid. A later colour buffer with no texture also
    // fails, so the screen cannot be mixed in at index 1 to 3.
    for (int i = 0; i < count && valid; ++i)
    {
        const RenderTexture* owner = ScriptingObjectToObject<RenderTexture>(colors[i].renderTexture);
        valid = owner != nullptr && BufferBelongsToItsTexture(colors[i], *owner);
        surfaces[i] = static_cast<RenderSurfaceHandle>(colors[i].bufferPtr);
    }
    if (!valid)
    {
        ErrorString("SetRenderTarget: the buffer does not belong to its render texture (released or re-created).");
        return;
    }
    // Width and height come from the first colour texture alone. The sizes of the other colour
    // textures and of the depth texture are not compared with it here.
    RenderTexture::SetActiveBuffers(count, surfaces, static_cast<RenderSurfaceHandle>(depth.bufferPtr), colorTexture,
                                    colorTexture->GetWidth(), colorTexture->GetHeight(), -1, 0);
}

void Graphics_CUSTOM_Internal_SetRTBuffer(const RenderBufferValue* color, const RenderBufferValue* depth)
{
    SetRenderTargetBuffers(color, 1, *depth);
}

void Graphics_CUSTOM_Internal_SetRTBuffers(MonoArray* colors, const RenderBufferValue* depth)
{
    // A null array counts as 0 and is refused like an empty one. The upper limit of 4 protects the
    // fixed arrays here and in SetRenderTargetBuffers.
    const int count = colors != nullptr ? static_cast<int>(mono_array_length(colors)) : 0;
    if (count < 1 || count > 4)
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    // Elements are read at the stride the runtime lays the struct out with.
    MonoClass* element = mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(colors)));
    // The unboxed size of the element struct serves as the stride. With 8-byte pointers and a
    // struct of two pointers it is 16, so element 2 starts 32 bytes into the data.
    const int size = mono_class_value_size(element, nullptr);
    RenderBufferValue values[4] = {};
    for (int i = 0; i < count; ++i)
        std::memcpy(&values[i], mono_array_addr_with_size(colors, size, i), sizeof(RenderBufferValue));
    SetRenderTargetBuffers(values, count, *depth);
}

void WriteActiveBuffer(void* buffer, bool color)
{
    GfxDevice* device = GetGfxDevicePtr();
    RenderTexture* active = device != nullptr ? device->GetActiveRenderTexture() : nullptr;
    // With no device or no active texture both the texture and the surface are written as null.
    // SetRenderTargetBuffers takes a null texture as the screen, so scripts can save the active
    // buffers and set them again later.
    void* surface = nullptr;
    if (active != nullptr)
        surface = color ? device->GetActiveRenderColorSurface(0) : device->GetActiveRenderDepthSurface();
    WriteScriptingRenderBuffer(buffer, active, surface);
}

void Graphics_CUSTOM_GetActiveColorBuffer(void* buffer)
{
    WriteActiveBuffer(buffer, true);
}

void Graphics_CUSTOM_GetActiveDepthBuffer(void* buffer)
{
    WriteActiveBuffer(buffer, false);
}

void Graphics_CUSTOM_SetupVertexLights(MonoArray* lights)
{
    if (!IsGfxDevice())
        return;
    // A null array is treated as an empty one, and the setup still runs with count 0. Entries that
    // resolve to no light stay in the list as null, so positions match the script's array.
    const std::size_t count = lights != nullptr ? mono_array_length(lights) : 0;
    std::vector<Light*> natives(count, nullptr);
    for (std::size_t i = 0; i < count; ++i)
        natives[i] = ScriptingObjectToObject<Light>(mono_array_get(lights, MonoObject*, i));
    SetupVertexLightsWithAmbient(natives.data(), static_cast<int>(count));
}

// Adjacent string literals join, so "Blit" becomes "TovakEngine.Graphics::Blit". The name argument
// therefore has to be a literal.
#define GRAPHICS_CALL(name, function) MakeScriptingInternalCall("TovakEngine.Graphics::" name, &function)

// Names with INTERNAL_CALL_ belong to functions that take managed structs by pointer, and the
// prefix is part of the name Mono looks up. A changed signature has to be matched by the managed
// declaration.
const ScriptingInternalCall kGraphicsInternalCalls[] = {
    GRAPHICS_CALL("Internal_DrawMeshTR", Graphics_CUSTOM_Internal_DrawMeshTR),
    GRAPHICS_CALL("Internal_DrawMeshMatrix", Graphics_CUSTOM_Internal_DrawMeshMatrix),
    GRAPHICS_CALL("INTERNAL_CALL_Internal_DrawMeshNow1", Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow1),
    GRAPHICS_CALL("INTERNAL_CALL_Internal_DrawMeshNow2", Graphics_CUSTOM_INTERNAL_CALL_Internal_DrawMeshNow2),
    GRAPHICS_CALL("DrawTexture", Graphics_CUSTOM_DrawTexture),
    GRAPHICS_CALL("Blit", Graphics_CUSTOM_Blit),
    GRAPHICS_CALL("Internal_BlitMaterial", Graphics_CUSTOM_Internal_BlitMaterial),
    GRAPHICS_CALL("Internal_BlitMultiTap", Graphics_CUSTOM_Internal_BlitMultiTap),
    GRAPHICS_CALL("Internal_SetRT", Graphics_CUSTOM_Internal_SetRT),
    GRAPHICS_CALL("Internal_SetRTBuffer", Graphics_CUSTOM_Internal_SetRTBuffer),
    GRAPHICS_CALL("Internal_SetRTBuffers", Graphics_CUSTOM_Internal_SetRTBuffers),
    GRAPHICS_CALL("GetActiveColorBuffer", Graphics_CUSTOM_GetActiveColorBuffer),
    GRAPHICS_CALL("GetActiveDepthBuffer", Graphics_CUSTOM_GetActiveDepthBuffer),
    GRAPHICS_CALL("SetupVertexLights", Graphics_CUSTOM_SetupVertexLights),
};

#undef GRAPHICS_CALL

#define GL_CALL(name, function) MakeScriptingInternalCall("TovakEngine.GL::" name, &function)

// The same pairing for the GL class. The order of entries is the order in which a caller walking
// the span sees them.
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
    // The view refers to a static table, so callers may keep it for the life of the program.
    return kGLInternalCalls;
}

std::span<const ScriptingInternalCall> GetGraphicsClassInternalCalls()
{
    return kGraphicsInternalCalls;
}
