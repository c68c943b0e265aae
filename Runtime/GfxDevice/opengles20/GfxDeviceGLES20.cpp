/*
 * Implements the engine's graphics device on OpenGL ES 2.0, including the fixed-function features
 * that API lacks. Most setters only record state in m_State, m_FF and the built-in value table,
 * skipping GL calls that would change nothing. BeforeDrawCall turns the record into a program,
 * either the user's GLSL one or one generated from a state key, and uploads its matrices and
 * values. Render targets, grabs and immediate-mode batches go through the same records. After a
 * context loss ReloadResources recreates the resources and then forgets the cached state, since
 * the records must match what GL holds.
 */
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include "Platform/GLES/GLESContext.h"
#include "Platform/GLES/GLESPlatform.h"
#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxCapabilitiesProbe.h"
#include "Runtime/GfxDevice/FixedFunctionTexturing.h"
#include "Runtime/GfxDevice/GfxDeviceGLTables.h"
#include "Runtime/GfxDevice/GLRenderTargets.h"
#include "Runtime/GfxDevice/ImmediateModeBatch.h"
#include "Runtime/GfxDevice/GpuProgramSource.h"
#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/GfxDevice/GpuProgramParamTable.h"
#include "Runtime/GfxDevice/opengles20/FixedFunctionProgramGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"
#include "Runtime/GfxDevice/opengles20/TexturesGLES20.h"
#include "Runtime/GfxDevice/opengles20/SharedGeometryGLES20.h"
#include "Runtime/GfxDevice/opengles20/UniformCacheGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/GfxDevice/opengles20/GfxCapabilitiesGLES20.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Shaders/BuiltinShaderParamWrites.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace
{
// Below this reference the alpha-greater workaround drops the test: the affected GPUs reject
// nearly everything otherwise.
constexpr float kAlphaGreaterWorkaroundLimit = 0.01f;
// Batches stay within the quad index buffer.
constexpr std::size_t kImmediateFlushVertices = 2043;

// Used both for the shader key and for the fog values, so a generated fog factor and its uniforms
// are switched together. Relies on the drawn modes being consecutive from kFogLinear to kFogExp2.
bool IsFogModeDrawn(int mode)
{
    return mode >= kFogLinear && mode <= kFogExp2;
}
} // namespace

GfxDeviceGLES20::GfxDeviceGLES20()
    : GfxDeviceGL(kGfxRendererOpenGLES20, kImmediateFlushVertices)
{
    ConsolePrintf("Creating OpenGLES2.0 graphics device\n");
    // Registered before any shader can be loaded through this device, so GLSL programs are created
    // as the ES 2.0 kind.
    SetGlslGpuProgramFactory(&CreateGlslGpuProgramGLES20);
    ResetBaseState();
    InvalidateState();
    m_Renderer = kGfxRendererOpenGLES20;
    m_TextureCoordsBottomUp = 1;
    m_HalfTexelOffset = 0;
    m_State.blendState = nullptr;
    m_State.depthState = nullptr;
    m_State.stencilState = nullptr;
    m_State.rasterState = nullptr;
}

// Releases GL objects, so the context should still be current. The VBO and the shared geometry are
// created on demand and may be null, which delete accepts.
GfxDeviceGLES20::~GfxDeviceGLES20()
{
    delete m_DynamicVBO;
    delete m_SharedGeometry;
    if (m_ImmediateQuadBuffer != 0)
        DeleteBuffersGLES20(1, &m_ImmediateQuadBuffer);
    if (m_State.workFramebuffer != 0)
        GL().DeleteFramebuffers(1, &m_State.workFramebuffer);
}

// Resets the cached pass state but carries two fields over. The work framebuffer is a live GL
// object whose name would otherwise be lost, and the colour format describes the bound target
// rather than a pass.
void GfxDeviceGLES20::ResetDeviceState()
{
    const GLuint workFramebuffer = m_State.workFramebuffer;
    const int activeColorFormat = m_State.activeColorFormat;
    m_State = DeviceStateGLES20();
    m_State.workFramebuffer = workFramebuffer;
    m_State.activeColorFormat = activeColorFormat;
}

// Makes the records say "unknown", so the next setters reach GL instead of being skipped as
// repeats. Used by the constructor and after a context loss.
void GfxDeviceGLES20::InvalidateState()
{
    m_FogParams.mode = kFogUnknown;
    m_FogParams.color = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FogParams.start = -1.0f;
    m_FogParams.end = -1.0f;
    m_FogParams.density = -1.0f;

    // Forgetting the current state objects too: after a context loss the first passes set the
    // same objects again, and they must reach the new context.
    ResetDeviceState();
    // The uniform cache skips values it believes are already set, so it has to be forgotten along
    // with the device state.
    ForgetUniformValuesGLES20();

    m_FF = TransformAndFixedFunctionStateGLES20();
    ResetMatrices();
    m_PropertyBlock.Clear();
    DisableVertexAttribArraysGLES20();

    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    const Vector4f one(1.0f, 1.0f, 1.0f, 1.0f);
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
    // Neutral starting values for the built-in vectors: material and colour are one, while fog,
    // alpha reference and stage colours are zero.
    SetBuiltinVector(values, "_glesFrontMaterial.emission", one);
    SetBuiltinVector(values, "_glesFrontMaterial.ambient", one);
    SetBuiltinVector(values, "_glesFrontMaterial.diffuse", one);
    SetBuiltinVector(values, "_glesFrontMaterial.specular", one);
    SetBuiltinVector(values, "_glesFrontMaterial.shininess", one);
    SetBuiltinVector(values, "_glesFogColor", zero);
    SetBuiltinVector(values, "_glesFogParams", zero);
    SetBuiltinVector(values, "_glesAlphaTestReference", zero);
    SetBuiltinVector(values, "_glesFFColor", one);
    char name[] = "_glesTextureEnvColor0";
    for (int unit = 0; unit < 8; ++unit)
    {
        // sizeof counts the terminator, so size - 2 is the final digit: unit 3 turns the name into
        // "_glesTextureEnvColor3". This works for single-digit units only.
        name[sizeof(name) - 2] = static_cast<char>('0' + unit);
        SetBuiltinVector(values, name, zero);
    }
    ResetFrontFace();
}

void GfxDeviceGLES20::ClearCachedPassState()
{
}

void GfxDeviceGLES20::UseProgram(GLuint program)
{
    // Before the early return, so the uniform cache follows the program even when GL needs no
    // switch.
    SetUniformProgramGLES20(program);
    if (m_State.programInUse == static_cast<long long>(program))
        return;
    GL().UseProgram(program);
    m_State.programInUse = program;
}

// Creates the framebuffer on first use and keeps it for the device's life. Returns 0 when
// render-to-texture is not available.
GLuint GfxDeviceGLES20::GetWorkFramebuffer()
{
    if (m_State.workFramebuffer == 0 && GetGraphicsCaps().hasRenderToTexture)
        GL().GenFramebuffers(1, &m_State.workFramebuffer);
    return m_State.workFramebuffer;
}

void GfxDeviceGLES20::Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    // A depth-format target has no colour to clear.
    if (IsDepthRenderTextureFormat(m_State.activeColorFormat))
        clearFlags &= ~static_cast<std::uint32_t>(kGfxClearColor);

    GLbitfield bits = 0;
    if (clearFlags & kGfxClearColor)
    {
        float alpha = color[3];
        if (GetGraphicsCaps().buggyClearAlpha)
        {
            GLESContext* context = GetPlatformGLESContext();
            GLint bound = 0;
            GL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
            // The override is for the screen only; an off-screen target keeps the alpha the caller
            // asked for. With no platform context the target counts as the screen.
            if (!context || static_cast<GLuint>(bound) == context->GetScreenFramebuffer())
                alpha = 1.0f;
        }
        // glClear obeys the colour mask, so a mask left by the last pass would leave channels
        // uncleared.
        m_State.ForceFullColorMask();
        GL().ClearColor(color[0], color[1], color[2], alpha);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    bits |= m_State.PrepareDepthStencilClear(clearFlags, depth, stencil);
    GL().Clear(bits);
}

// Applies a blend state by comparing every value with the cached one. The alpha test is only
// recorded here, since ES 2.0 has no such state: the function goes into the shader key and the
// reference into a uniform at the next draw.
void GfxDeviceGLES20::ApplyBlendState(const DeviceBlendState* state, float alphaRef)
{
    m_State.blendState = state;
    if (!state)
        return;

    const GfxBlendState& desc = state->sourceState;
    const int src = static_cast<int>(state->glSrc);
    const int dst = static_cast<int>(state->glDst);
    const int srcAlpha = static_cast<int>(state->glSrcAlpha);
    const int dstAlpha = static_cast<int>(state->glDstAlpha);
    const int op = static_cast<int>(state->glOp);
    const int opAlpha = static_cast<int>(state->glOpAlpha);
    const bool blendOff = state->blendOff;

    // A depth-format target takes no colour writes. With the partial-mask workaround, a mask such
    // as 14 (no alpha) becomes 15 when blending into a multisampled off-screen target; 0 and 15
    // pass unchanged.
    int mask = desc.renderTargetWriteMask;
    if (IsDepthRenderTextureFormat(m_State.activeColorFormat))
        mask = 0;
    else if (mask != 0 && mask != 15 && !blendOff && GetGraphicsCaps().buggyPartialColorMask &&
             IsMultisampledOffscreenTarget(GetWorkFramebuffer()))
        mask = 15;
    if (mask != m_State.colorWrite)
    {
        // Bit 8 is red, 4 green, 2 blue and 1 alpha, so 14 writes colour without alpha.
        GL().ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        m_State.colorWrite = mask;
    }

    if (!blendOff)
    {
        if (src != m_State.srcBlend || dst != m_State.dstBlend || srcAlpha != m_State.srcBlendAlpha ||
            dstAlpha != m_State.dstBlendAlpha)
        {
            GL().BlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
            m_State.srcBlend = src;
            m_State.dstBlend = dst;
            m_State.srcBlendAlpha = srcAlpha;
            m_State.dstBlendAlpha = dstAlpha;
        }
        // The cache is updated only together with the GL call, so without blend operations it
        // never claims an equation that was not set.
        if ((op != m_State.blendOp || opAlpha != m_State.blendOpAlpha) && GetGraphicsCaps().hasBlendOps)
        {
            GL().BlendEquationSeparate(op, opAlpha);
            m_State.blendOp = op;
            m_State.blendOpAlpha = opAlpha;
        }
        // Compared with 1 here and with 0 below, so a cached value that is neither makes the call
        // in both cases.
        if (m_State.blending != 1)
        {
            GL().Enable(GL_BLEND);
            m_State.blending = 1;
        }
    }
    else if (m_State.blending != 0)
    {
        GL().Disable(GL_BLEND);
        m_State.blending = 0;
    }

    int alphaFunc = desc.alphaTest;
    // With the workaround a reference of 0.005 turns the test off, while 0.5 keeps it.
    if (alphaFunc == kFuncGreater && GetGraphicsCaps().buggyAlphaGreater)
        alphaFunc = alphaRef > kAlphaGreaterWorkaroundLimit ? kFuncGreater : kFuncDisabled;
    m_State.alphaFunc = alphaFunc;
    m_State.alphaValue = alphaRef;
}

// The reference is not part of the state object, so it is compared too: the same state with
// another reference must be sent again.
void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_State.stencilState && stencilRef == m_State.stencilRef)
        return;
    m_State.stencilState = state;
    // A null state is remembered but leaves GL as it was; the next real state differs from it and
    // is sent.
    if (!state)
        return;
    const GfxStencilState& desc = state->sourceState;
    GLSetEnabled(GL_STENCIL_TEST, desc.stencilEnable != 0);
    if (GetGraphicsCaps().hasTwoSidedStencil)
    {
        GL().StencilFuncSeparate(GL_FRONT, state->glFuncFront, stencilRef, desc.readMask);
        GL().StencilOpSeparate(GL_FRONT, state->glFailOpFront, state->glZFailOpFront, state->glPassOpFront);
        GL().StencilFuncSeparate(GL_BACK, state->glFuncBack, stencilRef, desc.readMask);
        GL().StencilOpSeparate(GL_BACK, state->glFailOpBack, state->glZFailOpBack, state->glPassOpBack);
    }
    else
    {
        // Without two-sided stencil the front settings serve both faces, and the back ones are
        // ignored.
        GL().StencilFunc(state->glFuncFront, stencilRef, desc.readMask);
        GL().StencilOp(state->glFailOpFront, state->glZFailOpFront, state->glPassOpFront);
    }
    GL().StencilMask(desc.writeMask);
    m_State.stencilRef = stencilRef;
}

void GfxDeviceGLES20::EndFrame()
{
    // GL code between frames (plug-ins, the capture) must not write into the engine's arrays.
    ReleaseBufferBindingsGLES20();
}

bool GfxDeviceGLES20::NeedsFrameAroundCameraRender() const
{
    return true;
}

// Rebuilds what the lost context held. The resources come first and the state reset last, so
// bindings made during the reload are not mistaken for the state of the first pass.
void GfxDeviceGLES20::ReloadResources()
{
    ReloadVertexBuffers();
    ReloadGraphicsResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
    // The generated programs belong to the old context; later draws generate them again from their
    // keys.
    EmptyFixedFunctionCaches();
    // The old context's framebuffer name is gone with it.
    m_State.workFramebuffer = 0;
    // Must follow the zeroing above, because the reset carries the work framebuffer's name over.
    InvalidateState();
}

// Probes the current context before the device is built, since the device's methods read the
// capabilities. Returns null when memory runs out.
GfxDevice* CreateGfxDeviceGLES20()
{
    ProbeCapabilitiesGLES20(GetGraphicsCaps());
    ApplyCurrentContextCapabilitySettings(GetGraphicsCaps());
    return new (std::nothrow) GfxDeviceGLES20();
}

namespace
{
// Slots of the built-in vectors and matrix parameters the draw preparation writes.
struct BuiltinSlotsGLES20
{
    // Indices into the built-in value and matrix tables. Where they are used, a negative index
    // means the name is not known and the value is skipped.
    int lightColor[kLightSlotCountGLES20];
    int lightPosition[kLightSlotCountGLES20];
    int spotDirection[kLightSlotCountGLES20];
    int lightAtten[kLightSlotCountGLES20];
    int lightModelAmbient;
    int scale;
    int ffColor;
    int envColor[kTextureUnitCountGLES20];
    int materialEmission, materialAmbient, materialDiffuse, materialSpecular, materialShininess;
    int alphaTestReference;
    int fogColor;
    int fogParams;
    int mvp, modelview, objectToWorld, projection, worldToObject, transposeModelview, invTransModelview, normalMatrix;
    int textureMatrix[kTextureUnitCountGLES20];
};

int VectorSlot(const std::string& name)
{
    // Starts at -1, which callers treat as no such parameter.
    int index = -1;
    BuiltinShaderParamNames::FindVector(name.c_str(), index);
    return index;
}

int MatrixParamSlot(const std::string& name)
{
    int index = -1;
    BuiltinShaderParamNames::FindMatrixParam(name.c_str(), index);
    return index;
}

const BuiltinSlotsGLES20& GetBuiltinSlots()
{
    // Looked up once on first use, since BeforeDrawCall needs these slots for every draw and
    // searching by name there would be wasteful.
    static const BuiltinSlotsGLES20 slots = [] {
        BuiltinSlotsGLES20 s{};
        for (int k = 0; k < kLightSlotCountGLES20; ++k)
        {
            // For k = 2 this gives "tovak_LightColor2" and "glstate_light2_spotDirection".
            const std::string n = std::to_string(k);
            s.lightColor[k] = VectorSlot("tovak_LightColor" + n);
            s.lightPosition[k] = VectorSlot("tovak_LightPosition" + n);
            s.spotDirection[k] = VectorSlot("glstate_light" + n + "_spotDirection");
            s.lightAtten[k] = VectorSlot("tovak_LightAtten" + n);
        }
        s.lightModelAmbient = VectorSlot("glstate_lightmodel_ambient");
        s.scale = VectorSlot("tovak_Scale");
        s.ffColor = VectorSlot("_glesFFColor");
        for (int u = 0; u < kTextureUnitCountGLES20; ++u)
        {
            s.envColor[u] = VectorSlot("_glesTextureEnvColor" + std::to_string(u));
            s.textureMatrix[u] = MatrixParamSlot("glstate_matrix_texture" + std::to_string(u));
        }
        s.materialEmission = VectorSlot("_glesFrontMaterial.emission");
        s.materialAmbient = VectorSlot("_glesFrontMaterial.ambient");
        s.materialDiffuse = VectorSlot("_glesFrontMaterial.diffuse");
        s.materialSpecular = VectorSlot("_glesFrontMaterial.specular");
        s.materialShininess = VectorSlot("_glesFrontMaterial.shininess");
        s.alphaTestReference = VectorSlot("_glesAlphaTestReference");
        s.fogColor = VectorSlot("_glesFogColor");
        s.fogParams = VectorSlot("_glesFogParams");
        s.mvp = MatrixParamSlot("glstate_matrix_mvp");
        s.modelview = MatrixParamSlot("glstate_matrix_modelview0");
        s.objectToWorld = MatrixParamSlot("_Object2World");
        s.projection = MatrixParamSlot("glstate_matrix_projection");
        s.worldToObject = MatrixParamSlot("_World2Object");
        s.transposeModelview = MatrixParamSlot("glstate_matrix_transpose_modelview0");
        s.invTransModelview = MatrixParamSlot("glstate_matrix_invtrans_modelview0");
        s.normalMatrix = MatrixParamSlot("_glesNormalMatrix");
        return s;
    }();
    return slots;
}

Vector4f ToVector(const float v[4])
{
    return Vector4f(v[0], v[1], v[2], v[3]);
}

constexpr float kLODBiasUnset = 1000000.0f;
} // namespace

// Ignores an index out of range, so callers can pass a slot without checking that its name was
// found.
void GfxDeviceGLES20::SetBuiltinVectorAt(int index, const Vector4f& value)
{
    if (index >= 0 && index < kBuiltinVectorParamCount)
        m_BuiltinParamValues.vectors[index] = value;
}

// Recomputes the model-view matrix only when needed. Dirty bit 1 stands for the world matrix, 2
// for the view and 4 for the projection, so 3 tests the two that matter here. It is const because
// readers such as GetModelViewMatrix trigger it.
void GfxDeviceGLES20::RefreshModelView() const
{
    if (m_FF.dirty & 3)
    {
        // View times world: a point goes from object to world to eye space.
        MultiplyMatrices4x4NEON(m_ViewMatrix, m_WorldMatrix, m_FF.modelview);
        m_FF.dirty &= ~3;
    }
}

void GfxDeviceGLES20::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_FF.dirty |= 1;
}

void GfxDeviceGLES20::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_ViewMatrix = matrix;
    m_FF.dirty |= 2;
    // A new view resets the world matrix to identity, so callers must set the view before the
    // world.
    SetWorldMatrix(Matrix4x4f());
}

void GfxDeviceGLES20::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_FF.dirty |= 4;
}

void GfxDeviceGLES20::GetModelViewMatrix(Matrix4x4f& out) const
{
    // The cached product may be stale after a setter, so it is refreshed before copying.
    RefreshModelView();
    out = m_FF.modelview;
}

void GfxDeviceGLES20::SetNormalizationBackface(NormalizationMode mode, bool backface)
{
    m_FF.normalization = mode;
    SetBackface(backface);
}

void GfxDeviceGLES20::SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial)
{
    m_FF.lighting = on;
    m_FF.separateSpecular = separateSpecular;
    m_FF.colorMaterial = colorMaterial;
}

// Stores the material for BeforeDrawCall, which copies it to the shader values only while lighting
// is on. Alpha comes from diffuse alone; the other colours get 1.
void GfxDeviceGLES20::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    m_FF.ambient = Vector4f(ambient[0], ambient[1], ambient[2], 1.0f);
    m_FF.diffuse = ToVector(diffuse);
    m_FF.specular = Vector4f(specular[0], specular[1], specular[2], 1.0f);
    m_FF.emissive = Vector4f(emissive[0], emissive[1], emissive[2], 1.0f);
    // Maps the 0..1 setting to the 0..128 specular exponent: 0.5 becomes 64, and 2 is clamped to
    // 128.
    m_FF.shininess = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
}

void GfxDeviceGLES20::SetAmbient(const float ambient[4])
{
    m_FF.globalAmbient = ToVector(ambient);
    // Written to the value table at once, unlike the material colours, which wait for the draw.
    SetBuiltinVectorAt(GetBuiltinSlots().lightModelAmbient, m_FF.globalAmbient);
}

void GfxDeviceGLES20::SetColor(const float color[4])
{
    m_FF.color = ToVector(color);
    // The colour has two readers: the fixed-function colour uniform for draws without vertex
    // colours, and the current vertex colour of immediate mode.
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

// Converts one light into eye-space shader values. It uses the view matrix as it is now, so the
// view must be set before the lights.
void GfxDeviceGLES20::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kLightSlotCountGLES20)
        return;
    const BuiltinSlotsGLES20& slots = GetBuiltinSlots();
    // Kept for FillFixedFunctionKey, which picks a simpler shader when all active lights are
    // directional.
    m_FF.lightTypes[light] = data.type;
    const Vector3f direction(data.spotDirection.x, data.spotDirection.y, data.spotDirection.z);
    const Vector3f viewDirection = m_ViewMatrix.MultiplyVector3(direction);
    const Vector4f negatedDirection(-viewDirection.x, -viewDirection.y, -viewDirection.z, 0.0f);
    // Negated to point back towards the light. Without a spot angle a fixed axis is stored, so no
    // stale direction stays behind.
    SetBuiltinVectorAt(slots.spotDirection[light],
                       data.spotAngle > 0.0f ? negatedDirection : Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
    if (data.type == 1)
    {
        // A directional light's record carries its direction where others carry the position
        // (w = 0), as the lights fill it and the ES 1.x device reads it.
        const Vector3f towards = m_ViewMatrix.MultiplyVector3(Vector3f(data.position.x, data.position.y, data.position.z));
        // The sign is flipped so the vector points towards the light, and w = 0 marks a direction.
        // Positional lights below carry w = 1.
        SetBuiltinVectorAt(slots.lightPosition[light], Vector4f(-towards.x, -towards.y, -towards.z, 0.0f));
    }
    else
    {
        const Vector3f p = m_ViewMatrix.MultiplyPoint3(Vector3f(data.position.x, data.position.y, data.position.z));
        SetBuiltinVectorAt(slots.lightPosition[light], Vector4f(p.x, p.y, p.z, 1.0f));
    }
    SetBuiltinVectorAt(slots.lightColor[light], Vector4f(data.color.r, data.color.g, data.color.b, data.color.a));
    if (data.spotAngle <= 0.0f)
    {
        // No cone: -1 is the lowest cosine there is, so no direction falls outside it.
        SetBuiltinVectorAt(slots.lightAtten[light], Vector4f(-1.0f, 1.0f, data.quadAtten, 0.0f));
        return;
    }
    // Full cone angle in radians: 60 degrees gives about 1.047.
    const float radians = data.spotAngle / 360.0f * 2.0f * 3.14159265358979f;
    const float cosHalf = std::cos(radians / 2.0f);
    // Difference between the cosines at a quarter and at half of the cone angle. For 60 degrees:
    // cos 15 - cos 30 = 0.966 - 0.866 = 0.100, so the falloff scale stored below is about 10.
    const float difference = std::cos(radians / 4.0f) - cosHalf;
    // A tiny angle can make the two cosines equal in float, and the check avoids dividing by zero.
    SetBuiltinVectorAt(slots.lightAtten[light],
                       Vector4f(cosHalf, difference != 0.0f ? 1.0f / difference : 1.0f, data.quadAtten, 0.0f));
}

// Sets the number of active lights as well as clearing the rest: startLight is the first unused
// light. With a maximum of 4, a call with 6 records 4.
void GfxDeviceGLES20::DisableLights(int startLight)
{
    const BuiltinSlotsGLES20& slots = GetBuiltinSlots();
    m_FF.lightCount = std::min(std::max(startLight, 0), GetGraphicsCaps().maxLights);
    for (int k = std::max(m_FF.lightCount, 0); k < kLightSlotCountGLES20; ++k)
    {
        // Black lights add nothing, so a user shader that reads a fixed number of lights still
        // gets the right sum.
        SetBuiltinVectorAt(slots.lightPosition[k], Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        SetBuiltinVectorAt(slots.lightColor[k], Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    }
}

void GfxDeviceGLES20::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceGLES20::DisableFog()
{
    // Leaves colour and range alone; the mode is enough to keep fog out of the shader key.
    if (m_FogParams.mode != kFogDisabled)
    {
        m_FogParams.mode = kFogDisabled;
        m_FogParams.density = 0.0f;
    }
}

// Mirrors one unit's needs into bit masks, so the "any unit" queries need no loop. Unit 3 owns bit
// 8. Must be called whenever a unit's texGen flags may have changed.
void GfxDeviceGLES20::RefreshTexGenMasks(int unit)
{
    const std::uint32_t bit = 1u << unit;
    const TextureUnitStateGLES20& u = m_FF.units[unit];
    m_FF.texGenPositionMask = u.texGenNeedsPosition ? (m_FF.texGenPositionMask | bit) : (m_FF.texGenPositionMask & ~bit);
    m_FF.texGenNormalMask = u.texGenNeedsNormal ? (m_FF.texGenNormalMask | bit) : (m_FF.texGenNormalMask & ~bit);
}

// Binds a texture and records it for its unit. A record counts only below unitCount; above it the
// bind is made again even for the same name.
void GfxDeviceGLES20::SetTexture(int unit, TextureID texture, TextureDimension dim)
{
    if (unit < 0 || unit >= kTextureUnitCountGLES20)
        return;
    TextureUnitStateGLES20& u = m_FF.units[unit];
    // A unit that holds the texture already needs no unit switch either.
    if (unit < m_FF.unitCount && u.texture == static_cast<long long>(texture))
        return;
    if (m_FF.activeTexture != unit)
    {
        GL().ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        m_FF.activeTexture = unit;
    }
    if (dim == kTexDim2D)
        GL().BindTexture(GL_TEXTURE_2D, texture);
    else if (dim == kTexDimCUBE)
        GL().BindTexture(GL_TEXTURE_CUBE_MAP, texture);
    // Binding to a unit past the count extends it: with one unit in use, binding to unit 3 makes
    // the count 4.
    if (m_FF.unitCount < unit + 1)
        m_FF.unitCount = unit + 1;
    u.texture = texture;
    u.dimension = dim;
    // -1 means not set yet; 0 is no texture coordinate generation.
    if (u.texGen == -1)
        u.texGen = 0;
    RefreshTexGenMasks(unit);
}

// Records how a unit generates and transforms its coordinates. No GL call is made: the mode goes
// into the shader key and the matrix is uploaded at the draw.
void GfxDeviceGLES20::SetTextureTransform(int unit, TextureDimension, TexGenMode texGen, bool identity,
                                          const Matrix4x4f& matrix)
{
    if (unit < 0 || unit >= kTextureUnitCountGLES20)
        return;
    TextureUnitStateGLES20& u = m_FF.units[unit];
    u.texGen = texGen;
    // Object and eye-linear modes compute coordinates from the vertex position; the sphere and
    // cube modes need the normal. Vertex set-up asks for these flags.
    u.texGenNeedsPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    u.texGenNeedsNormal = texGen == kTexGenSphereMap || texGen == kTexGenCubeReflect || texGen == kTexGenCubeNormal;
    u.matrix = identity ? Matrix4x4f() : matrix;
    u.identityMatrix = identity ? 1 : 0;
    RefreshTexGenMasks(unit);
}

void GfxDeviceGLES20::SetTextureBias(int unit, float bias)
{
    if (unit >= 0 && unit < kTextureUnitCountGLES20 && m_FF.units[unit].bias != bias)
        m_FF.units[unit].bias = bias;
}

namespace
{
struct TextureCombinersGLES20 : TextureCombinersBase
{
    int count = 0;
    // Points at the caller's array without copying it, so the stages must outlive the combiners.
    const ShaderLang::TextureStage* stages = nullptr;
};
} // namespace

TextureCombinersHandle GfxDeviceGLES20::CreateTextureCombiners(int count, const ShaderLang::TextureStage* stages,
                                                               const ShaderLang::PropertySheet*, bool, bool)
{
    // Attributes 0 to 2 are position, colour and normal, and texture coordinates start at 3. With
    // 16 attributes 12 stages are accepted and 13 refused; a null result tells the caller that the
    // set cannot be used.
    if (count + 3 >= GetGraphicsCaps().maxVertexAttribs)
        return nullptr;
    TextureCombinersGLES20* combiners = new TextureCombinersGLES20();
    combiners->count = count;
    combiners->stages = stages;
    return combiners;
}

void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    delete static_cast<TextureCombinersGLES20*>(textureCombiners);
    textureCombiners = nullptr;
}

// Makes the stages current: binds their textures and stores their colours and combiners for the
// shader key. A null handle gives no textured units.
void GfxDeviceGLES20::SetTextureCombiners(TextureCombinersHandle textureCombiners,
                                          const ShaderLang::PropertySheet* props)
{
    const TextureCombinersGLES20* combiners = static_cast<const TextureCombinersGLES20*>(textureCombiners);
    const int fixedUnits = std::min(GetGraphicsCaps().maxTexUnits, kTextureUnitCountGLES20);
    const int count = combiners ? std::max(0, std::min(combiners->count, fixedUnits)) : 0;
    // Sets the count down as well as up, so units left over from the last pass drop out of the
    // key.
    m_FF.unitCount = count;
    // Stages past the unit records are ignored: there is no unit to apply them to.
    for (int stage = 0; stage < count; ++stage)
    {
        const ShaderLang::TextureStage& desc = combiners->stages[stage];
        if (ShaderLang::TexEnv* env = GetTextureStageTexEnv(desc, props))
        {
            ShaderLang::TexEnvBinding binding;
            env->PrepareBinding(stage, props, binding);
            ShaderLang::TexEnv::ApplyBinding(stage, binding);
        }
        TextureUnitStateGLES20& unit = m_FF.units[stage];
        unit.color = ShaderLang::EvaluateVectorVal(desc.constantColor, props);
        unit.colorCombiner = desc.colorCombiner;
        unit.alphaCombiner = desc.alphaCombiner;
    }
    // Units past the count keep their records, but the "any unit" queries test the whole masks, so
    // their bits must be cleared.
    for (int unit = count; unit < fixedUnits; ++unit)
    {
        m_FF.texGenPositionMask &= ~(1u << unit);
        m_FF.texGenNormalMask &= ~(1u << unit);
    }
    // Choosing combiners selects the generated fixed-function path; SetShaders must come after
    // this to use a user program.
    m_FF.userProgram = nullptr;
    // Leaves unit 0 active, with the cached unit in step with GL.
    if (m_FF.activeTexture != 0)
    {
        GL().ActiveTexture(GL_TEXTURE0);
        m_FF.activeTexture = 0;
    }
}

// Held for the next draw only: BeforeDrawCall clears the block after use.
void GfxDeviceGLES20::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    m_PropertyBlock = block;
}

void GfxDeviceGLES20::SetShaders(ShaderLang::SubProgram* vertex, ShaderLang::SubProgram*,
                                 const ShaderLang::PropertySheet* props)
{
    const GpuProgram* program = vertex ? vertex->GetGpuProgram() : nullptr;
    // Any other kind of program, or none, selects the fixed-function path. The fragment argument
    // is unused because one GLSL program holds both stages.
    m_FF.userProgram = program && program->GetKind() == GpuProgram::kKindGLSLES20 ? vertex : nullptr;
    m_FF.userSheet = props;
}

bool GfxDeviceGLES20::IsShaderActive(int) const
{
    return m_FF.userProgram != nullptr;
}

void GfxDeviceGLES20::DestroySubProgram(ShaderLang::SubProgram* subProgram)
{
    // Dropped before the delete, or the next draw would follow a dangling pointer.
    if (m_FF.userProgram == subProgram)
        m_FF.userProgram = nullptr;
    delete subProgram;
}

bool GfxDeviceGLES20::IsPositionRequiredForTexGen(int unit) const
{
    // A user program computes its own coordinates, so the recorded modes do not apply to it.
    if (unit < 0 || unit >= m_FF.unitCount || m_FF.userProgram)
        return false;
    return m_FF.units[unit].texGenNeedsPosition != 0;
}

bool GfxDeviceGLES20::IsNormalRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= m_FF.unitCount || m_FF.userProgram)
        return false;
    return m_FF.units[unit].texGenNeedsNormal != 0;
}

// Reduces the recorded state to the key that chooses a generated program. Whatever changes the
// shader's code must go in here; values that change from draw to draw, such as colours, go through
// uniforms.
void GfxDeviceGLES20::FillFixedFunctionKey(FixedFunctionStateGLES20& key) const
{
    key.Init();
    if (m_FF.lighting)
    {
        key.lightingOn = 1;
        key.specularOn = m_FF.separateSpecular ? 1 : 0;
        const int count = std::clamp(m_FF.lightCount, 0, 8);
        bool onlyDirectional = true;
        for (int i = 0; i < count; ++i)
            onlyDirectional = onlyDirectional && m_FF.lightTypes[i] == 1;
        key.onlyDirectionalLights = onlyDirectional ? 1 : 0;
        // Directional lights get an exact count; mixed ones are rounded up to a multiple of four,
        // so 3 becomes 4 and 5 becomes 8, which means fewer programs. The extra lights were made
        // black by DisableLights.
        key.lightCount = static_cast<std::int8_t>(onlyDirectional ? count : (count + 3) / 4 * 4);
        switch (m_FF.colorMaterial)
        {
        case kColorMatDisabled:
            break;
        case kColorMatEmission:
            key.colorMaterialEmission = 1;
            break;
        case kColorMatAmbientAndDiffuse:
            key.colorMaterialAmbientDiffuse = 1;
            break;
        default:
            ErrorString("Unsupported color material mode");
            break;
        }
    }
    else
    {
        key.lightingOn = 0;
        key.lightCount = 0;
    }
    // Without vertex colours the shader reads the constant colour that SetColor recorded.
    key.useConstantColor = m_FF.vertexColorPresent ? 0 : 1;
    key.texUnitCount = m_FF.unitCount;
    for (int i = 0; i < m_FF.unitCount && i < kTextureUnitCountGLES20; ++i)
    {
        const TextureUnitStateGLES20& unit = m_FF.units[i];
        key.colorCombiner[i] = unit.colorCombiner;
        key.alphaCombiner[i] = unit.alphaCombiner;
        key.isCube[i] = unit.dimension == kTexDimCUBE ? 1 : 0;
        // A unit whose mode was never set counts as having none.
        key.texGen[i] = unit.texGen < 0 ? 0 : unit.texGen;
    }
    // Only the three fog modes have a generated factor; any other mode (a script may store 7) is
    // no fog, as for the GLSL fog variants.
    key.fogMode = static_cast<std::int8_t>(IsFogModeDrawn(m_FogParams.mode) ? m_FogParams.mode : 0);
    // Never stays Never: it must reject everything, not switch the test off.
    const int alpha = m_State.alphaFunc;
    // Unset, disabled and always-pass share the value 0, so they share one program without a test.
    key.alphaTestFunc = static_cast<std::int8_t>(alpha == -1 || alpha == kFuncDisabled || alpha == kFuncAlways ? 0 : alpha);
}

// Uploads the matrices that the current program uses. The table gives a location per slot, -1 when
// unused, so costly products and inverses are computed only on demand. The program must be current
// and the model-view refreshed, as BeforeDrawCall arranges.
void GfxDeviceGLES20::UploadBuiltinMatrices(const BuiltinMatrixParamBinding* table)
{
    if (table == nullptr)
        return;
    const BuiltinSlotsGLES20& slots = GetBuiltinSlots();
    // Turns a slot into a location and gives -1 for an unknown slot too, so the table is never
    // indexed with a negative number.
    const auto bound = [table](int slot) { return slot >= 0 && table[slot].location != -1 ? table[slot].location : -1; };
    const auto upload4 = [](GLint location, const Matrix4x4f& m) { UniformMatrix4GLES20(location, m.m_Data); };
    const Matrix4x4f& modelview = m_FF.modelview;

    if (const GLint location = bound(slots.mvp); location != -1)
        upload4(location, m_ProjectionMatrix * modelview);
    if (const GLint location = bound(slots.modelview); location != -1)
        upload4(location, modelview);
    if (const GLint location = bound(slots.projection); location != -1)
        upload4(location, m_ProjectionMatrix);
    if (const GLint location = bound(slots.transposeModelview); location != -1)
    {
        // A copy, because modelview refers to the cached matrix, which must stay untransposed.
        Matrix4x4f t = modelview;
        upload4(location, t.Transpose());
    }
    if (const GLint location = bound(slots.invTransModelview); location != -1)
    {
        Matrix4x4f inverse;
        InvertMatrix3x4(modelview, inverse); // all zero when singular
        upload4(location, inverse.Transpose());
    }
    if (const GLint location = bound(slots.objectToWorld); location != -1)
        upload4(location, m_WorldMatrix);
    const bool rescale = m_FF.normalization == kNormalizationScale;
    // 0 is the unset value of a fresh device (no renderer has drawn yet), never a real inverse
    // scale: taking it at its word would zero every normal of an immediate draw.
    float inverseScale = slots.scale >= 0 ? m_BuiltinParamValues.vectors[slots.scale].w : 1.0f;
    if (inverseScale == 0.0f)
        inverseScale = 1.0f;
    if (const GLint location = bound(slots.worldToObject); location != -1)
    {
        Matrix4x4f world = m_WorldMatrix;
        // These indices are the upper 3 x 3 part of a column-major matrix; the translation in 12
        // to 14 stays. An object scaled by 2 with an inverse scale of 0.5 gets its axes back to
        // unit length before the inversion.
        if (rescale)
            for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
                world[i] *= inverseScale;
        Matrix4x4f inverse;
        InvertMatrix3x4(world, inverse);
        upload4(location, inverse);
    }
    if (const GLint location = bound(slots.normalMatrix); location != -1)
    {
        // Undoes a uniform scale in the normals: axes of length 2 times 0.5 give length 1.
        const float factor = rescale ? inverseScale : 1.0f;
        const GLfloat m3[9] = {modelview[0] * factor, modelview[1] * factor, modelview[2] * factor,
                               modelview[4] * factor, modelview[5] * factor, modelview[6] * factor,
                               modelview[8] * factor, modelview[9] * factor, modelview[10] * factor};
        UniformMatrix3GLES20(location, m3);
    }
    for (int unit = 0; unit < kTextureUnitCountGLES20; ++unit)
    {
        const GLint location = bound(slots.textureMatrix[unit]);
        if (location == -1)
            continue;
        // Units not in use get the identity, so a program that reads this matrix does not see one
        // from an earlier pass.
        if (unit >= m_FF.unitCount)
        {
            upload4(location, Matrix4x4f());
            continue;
        }
        const TextureUnitStateGLES20& u = m_FF.units[unit];
        const Matrix4x4f& matrix = u.identityMatrix ? Matrix4x4f::identity : u.matrix;
        switch (u.texGen < 0 ? 0 : u.texGen)
        {
        case kTexGenNone:
        case kTexGenObject:
            upload4(location, matrix);
            break;
        case kTexGenEyeLinear:
            // The shader's input is the object position, so the model-view comes first to reach
            // eye space, then the unit's own matrix.
            upload4(location, u.matrix * modelview);
            break;
        case kTexGenSphereMap:
        {
            // Scaled by R's own column length, not the distance to the eye (zero at the eye).
            upload4(location, u.matrix * SphereMapTexGenMatrix(modelview));
            break;
        }
        case kTexGenCubeReflect:
        case kTexGenCubeNormal:
        {
            // Normalised by R's scale, so reflect() gets unit normals wherever the object is.
            Matrix4x4f r = WithoutTranslation(modelview);
            const float inverse = 1.0f / FirstColumnLength(r);
            for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
                r[i] *= inverse;
            // Just the rotation into eye space; the unit's own matrix plays no part in these
            // modes.
            upload4(location, r);
            break;
        }
        // Nothing is uploaded for an unknown mode, so the uniform keeps its earlier value.
        default:
        {
            char message[64];
            std::snprintf(message, sizeof(message), "Unknown TexGen mode %d", u.texGen);
            ErrorString(message);
            break;
        }
        }
    }
}

// Uploads the per-draw overrides into the user program. Records with one row are vectors and those
// with four rows are matrices; other shapes, and names the program does not use, are skipped.
void GfxDeviceGLES20::UploadPropertyBlock(GpuProgramParamTable& table)
{
    const float* values = m_PropertyBlock.GetBuffer();
    const size_t valueCount = m_PropertyBlock.GetBufferSize();
    for (const MaterialPropertyBlock::Property& record : m_PropertyBlock.GetProperties())
    {
        const size_t offset = static_cast<size_t>(std::max(record.offset, 0));
        // How many of the record's floats the buffer really holds. With 8 floats in the buffer, a
        // four-float record at offset 6 has 2, and an offset past the end has 0.
        const size_t held = std::min(static_cast<size_t>(record.rows) * record.cols, valueCount - std::min(offset, valueCount));
        if (record.rows == 1)
        {
            const GpuProgramParameter* param = table.FindVectorParam(record.name.index);
            if (!param)
                continue;
            // Never read past the record: missing components are 0.
            GLfloat v[4] = {};
            for (size_t i = 0; i < 4 && i < held; ++i)
                v[i] = values[offset + i];
            UniformVectorGLES20(param->location, param->columns, v);
        }
        else if (record.rows == 4)
        {
            const GpuProgramParameter* param = table.FindMatrixParam(record.name.index);
            // A matrix cannot be padded like a vector, so an incomplete one is skipped.
            if (!param || held < 16)
                continue;
            const float* m = values + offset;
            if (param->rows == 3)
            {
                // Drops the fourth row and column of the stored 4 x 4 matrix for a mat3 uniform.
                const GLfloat m3[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
                UniformMatrix3GLES20(param->location, m3);
            }
            else
            {
                UniformMatrix4GLES20(param->location, m);
            }
        }
    }
}

// Brings GL in line with the recorded state just before a draw. Built-in values are filled first,
// because applying the program uploads them; the matrices follow once it is current, and the
// property block goes last so it overrides the material.
void GfxDeviceGLES20::BeforeDrawCall(bool)
{
    const BuiltinSlotsGLES20& slots = GetBuiltinSlots();
    RefreshModelView();
    // Without lighting the material slots keep their earlier values.
    if (m_FF.lighting)
    {
        SetBuiltinVectorAt(slots.materialEmission, m_FF.emissive);
        SetBuiltinVectorAt(slots.materialAmbient, m_FF.ambient);
        SetBuiltinVectorAt(slots.materialDiffuse, m_FF.diffuse);
        SetBuiltinVectorAt(slots.materialSpecular, m_FF.specular);
        SetBuiltinVectorAt(slots.materialShininess,
                           Vector4f(m_FF.shininess, m_FF.shininess, m_FF.shininess, m_FF.shininess));
    }
    if (IsFogModeDrawn(m_FogParams.mode))
    {
        const ColorRGBAf& c = m_FogParams.color;
        SetBuiltinVectorAt(slots.fogColor, Vector4f(c.r, c.g, c.b, c.a));
        SetBuiltinVectorAt(slots.fogParams, ComputeFogParamsGLES20(m_FogParams));
    }
    const float reference = m_State.alphaValue;
    // The reference is repeated in every component, so a shader may read any of them.
    SetBuiltinVectorAt(slots.alphaTestReference, Vector4f(reference, reference, reference, reference));

    GpuProgramParamTable* userTable = nullptr;
    if (m_FF.userProgram == nullptr)
    {
        SetBuiltinVectorAt(slots.ffColor, m_FF.color);
        for (int unit = 0; unit < m_FF.unitCount && unit < kTextureUnitCountGLES20; ++unit)
            SetBuiltinVectorAt(slots.envColor[unit], m_FF.units[unit].color);
        // The state at this moment decides the program, so setters must run before the draw call's
        // set-up.
        FixedFunctionStateGLES20 key;
        FillFixedFunctionKey(key);
        FixedFunctionProgramGLES20* program = GetFixedFunctionProgramGLES20(key);
        program->Apply(m_FF.userSheet, *this);
        m_BuiltinMatrixParamTables[0] = program->GetParams().GetBuiltinMatrixParams();
    }
    else
    {
        auto& program = static_cast<GlslGpuProgramGLES20&>(*m_FF.userProgram->GetGpuProgram());
        // The returned index picks the parameter set that matches the program just applied;
        // locations from another set would be wrong.
        const int index = ApplyGlslProgram(program, m_FF.userSheet, *this);
        userTable = &m_FF.userProgram->GetParams(index);
        m_BuiltinMatrixParamTables[0] = userTable->GetBuiltinMatrixParams();
    }
    UploadBuiltinMatrices(m_BuiltinMatrixParamTables[0]);
    if (userTable)
        UploadPropertyBlock(*userTable);
    // An override lasts for one draw. Without this it would leak into the next object.
    m_PropertyBlock.Clear();
}

VBO* GfxDeviceGLES20::CreateVBO()
{
    return RegisterVBO(new GLES2VBO(*this));
}

// Created on first use and owned by the device, which deletes it in its destructor.
DynamicVBO* GfxDeviceGLES20::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = new DynamicGLES2VBO(*this);
    return m_DynamicVBO;
}

SharedGeometryGLES20& GfxDeviceGLES20::GetSharedGeometry()
{
    if (m_SharedGeometry == nullptr)
        m_SharedGeometry = new SharedGeometryGLES20();
    return *m_SharedGeometry;
}

bool GfxDeviceGLES20::IsPositionRequiredForAnyTexGen() const
{
    // A user program makes its own coordinates, so the masks count only for the fixed-function
    // path.
    return m_FF.texGenPositionMask != 0 && !m_FF.userProgram;
}

bool GfxDeviceGLES20::IsNormalRequiredForAnyTexGen() const
{
    return m_FF.texGenNormalMask != 0 && !m_FF.userProgram;
}

// Textures.

void GfxDeviceGLES20::SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrap, int anisoLevel,
                                       bool hasMipMap)
{
    SetTexture(0, texture, dim);
    const GLenum target = dim == kTexDimCUBE ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    const GfxCapabilities& caps = GetGraphicsCaps();
    // Limits the level to what the context reported; without the extension the parameter itself
    // would be a GL error.
    if (caps.hasAnisoFilter)
        GL().TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           static_cast<GLfloat>(std::min(anisoLevel, caps.maxAnisoLevel)));
    // 0 repeats and any other value clamps, the same for both directions.
    const GLint wrapMode = wrap == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    GL().TexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    GL().TexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    GLint mag = filter == 0 ? GL_NEAREST : GL_LINEAR;
    GLint min = filter == 0 ? GL_NEAREST : GL_LINEAR;
    // Mip filters are chosen only when the levels exist, since a texture lacking them would be
    // incomplete and sample as black. With mips, filter 1 blends within the nearest level and 2
    // also blends between levels.
    if (hasMipMap)
        min = filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    else if (filter == 2)
        mag = min = GL_LINEAR;
    GL().TexParameteri(target, GL_TEXTURE_MAG_FILTER, mag);
    GL().TexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
}

void GfxDeviceGLES20::UploadTexture2D(TextureID texture, TextureDimension dim, const std::uint8_t* sourceData,
                                      int sourceSize, int width, int height, TextureFormat format, int mipCount,
                                      std::uint8_t, int skipMipLevels, int, int)
{
    // A negative size becomes 0; converted directly to size_t it would look like an enormous
    // buffer.
    UploadTexture2DGLES20(*this, texture, dim, sourceData, sourceSize > 0 ? static_cast<std::size_t>(sourceSize) : 0,
                          width, height, format, mipCount, skipMipLevels);
}

void GfxDeviceGLES20::UploadTextureSubData2D(TextureID texture, const std::uint8_t* sourceData, int sourceSize,
                                             int mipLevel, int x, int y, int width, int height, TextureFormat format)
{
    UploadTextureSubData2DGLES20(*this, texture, sourceData, sourceSize > 0 ? static_cast<std::size_t>(sourceSize) : 0,
                                 mipLevel, x, y, width, height, format);
}

void GfxDeviceGLES20::UploadTextureCube(TextureID texture, const std::uint8_t* sourceData, int sourceSize,
                                        int faceDataSize, int size, TextureFormat format, int mipCount)
{
    UploadTextureCubeGLES20(*this, texture, sourceData, sourceSize > 0 ? static_cast<std::size_t>(sourceSize) : 0,
                            faceDataSize > 0 ? static_cast<std::size_t>(faceDataSize) : 0, size, format, mipCount);
}

// GL unbinds a deleted texture and may reuse its name. Units that still recorded it would make
// SetTexture skip binding a new texture of the same name, so their records are reset.
void GfxDeviceGLES20::DeleteTexture(TextureID texture)
{
    GL().DeleteTextures(1, &texture);
    const int units = std::min(GetGraphicsCaps().maxTexUnits, kTextureUnitCountGLES20);
    for (int unit = 0; unit < units; ++unit)
        if (m_FF.units[unit].texture == static_cast<long long>(texture))
            m_FF.units[unit] = TextureUnitStateGLES20();
}

bool GfxDeviceGLES20::ReadPixels(int x, int y, int width, int height, std::uint8_t* rgbaDestination)
{
    // Rows are packed without padding, so the destination needs width * height * 4 bytes: 64 x 32
    // takes 8192. GL writes the bottom row first.
    GL().PixelStorei(GL_PACK_ALIGNMENT, 1);
    GL().ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgbaDestination);
    return true;
}

// Render surfaces and targets.

namespace
{
FramebufferCalls FramebufferCallsGLES20()
{
    return GetFramebufferCalls(2, GL());
}
} // namespace

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID texture, int width, int height, int format,
                                                              std::uint32_t createFlags)
{
    // Called for its effect: the work framebuffer exists from here on.
    GetWorkFramebuffer();
    RenderColorSurfaceOptionsGL options;
    options.cubeMaps = true;
    options.warnAboutMips = true;
    return CreateRenderColorSurfaceGL(*this, FramebufferCallsGLES20(), texture, width, height, format, createFlags,
                                      options);
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                              int depthFormat)
{
    GetWorkFramebuffer();
    return CreateRenderDepthSurfaceGL(*this, FramebufferCallsGLES20(), texture, width, height, depthFormat);
}

void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    // A null handle is accepted, which lets GrabIntoRenderTexture clean up after a failed
    // creation.
    if (handle == nullptr)
        return;
    GetWorkFramebuffer();
    DestroyRenderSurfaceGL(*this, FramebufferCallsGLES20(), m_Targets, handle);
}

bool GfxDeviceGLES20::SetScreenFramebuffer(GLuint framebuffer)
{
    return SwitchScreenFramebuffer(FramebufferCallsGLES20(), framebuffer);
}

// Returns whether a switch was made. Asking for the current surfaces and face returns false
// without touching GL.
bool GfxDeviceGLES20::SetRenderTargetsGLES20(RenderSurfaceGLES20* color, RenderSurfaceGLES20* depth, int face)
{
    if (color == m_Targets.color && depth == m_Targets.depth && face == m_Targets.face)
        return false;
    return SwitchRenderTargetsGL(*this, FramebufferCallsGLES20(), m_Targets, GetWorkFramebuffer(), color, depth, face,
                                 false);
}

// Uses the first colour surface only, as core ES 2.0 has a single colour attachment.
bool GfxDeviceGLES20::SetRenderTargets(int count, RenderSurfaceHandle* colorSurfaces, RenderSurfaceHandle depthSurface,
                                       int face)
{
    RenderSurfaceGLES20* color =
        count > 0 && colorSurfaces ? static_cast<RenderSurfaceGLES20*>(colorSurfaces[0]) : nullptr;
    const bool changed = SetRenderTargetsGLES20(color, static_cast<RenderSurfaceGLES20*>(depthSurface), face);
    if (changed)
    {
        // The colour mask depends on the target.
        m_State.blendState = nullptr;
        // -1 stands for no colour surface. Clear and ApplyBlendState read this format to leave
        // colour alone on depth targets.
        SetActiveColorSurfaceFormat(color && color->isColor ? color->format : -1);
    }
    return changed;
}

// Copies a rectangle of the current image into a texture. A multisampled screen cannot be read by
// CopyTexSubImage2D, so it is resolved first: straight into the target for the full screen, or
// through temporary surfaces for a part of it.
void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle, int x,
                                            int y, int width, int height)
{
    RenderSurfaceGLES20* color = static_cast<RenderSurfaceGLES20*>(colorHandle);
    RenderSurfaceGLES20* depth = static_cast<RenderSurfaceGLES20*>(depthHandle);
    if (color == nullptr)
        return;
    // A negative value means no screen framebuffer is recorded, and 0 is GL's default one.
    const GLuint screen = m_Targets.screenFramebuffer >= 0 ? static_cast<GLuint>(m_Targets.screenFramebuffer) : 0;
    if (IsMultisampledOffscreenTarget(screen))
    {
        const ScreenManager* screenManager = GetScreenManagerPtr();
        const int screenWidth = screenManager ? screenManager->GetWidth() : width;
        const int screenHeight = screenManager ? screenManager->GetHeight() : height;
        // A resolve covers the whole screen, so it can go directly to the target only when the
        // whole screen is wanted.
        if (x == 0 && y == 0 && width == screenWidth && height == screenHeight)
        {
            ResolveMultisampleIntoSurface(screen, color->textureID, color->renderBuffer, depth ? depth->textureID : 0,
                                          depth ? depth->renderBuffer : 0);
            return;
        }
        RenderSurfaceGLES20* previousColor = m_Targets.color;
        RenderSurfaceGLES20* previousDepth = m_Targets.depth;
        const int previousFace = m_Targets.face;
        GLint previousBinding = 0;
        // The raw GL binding is saved beside the engine's targets, because the two can differ and
        // both are put back.
        GL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &previousBinding);
        RenderSurfaceHandle tempColor =
            CreateRenderColorSurface(CreateTextureID(), screenWidth, screenHeight, color->format, 0);
        RenderSurfaceHandle tempDepth =
            CreateRenderDepthSurface(CreateTextureID(), screenWidth, screenHeight, depth ? depth->format : 0);
        if (tempColor && tempDepth)
        {
            auto* c = static_cast<RenderSurfaceGLES20*>(tempColor);
            auto* d = static_cast<RenderSurfaceGLES20*>(tempDepth);
            ResolveMultisampleIntoSurface(screen, c->textureID, c->renderBuffer, d->textureID, d->renderBuffer);
            // Makes the resolved copy the framebuffer that the copy below reads.
            SetRenderTargetsGLES20(c, d, 0);
            SetTexture(0, color->textureID, kTexDim2D);
            // The region at x, y lands at the texture's origin: 100 x 50 pixels from (10, 20) fill
            // texels 0..99 by 0..49.
            GL().CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
            SetRenderTargetsGLES20(previousColor, previousDepth, previousFace);
            GL().BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousBinding));
        }
        // Destroyed only after the previous targets are back, so they are no longer the current
        // ones. If either creation failed, nothing was copied and the other is still released
        // here.
        DestroyRenderSurface(tempColor);
        DestroyRenderSurface(tempDepth);
        return;
    }
    SetTexture(0, color->textureID, kTexDim2D);
    GL().CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// Immediate mode.

namespace
{
// The table's 2048 quads end at vertex index 8191, well within 16 bits. The GL buffer takes the
// first 1024 quads, enough for 4096 vertices.
constexpr std::uint32_t kImmediateQuadTableQuads = 2048;
constexpr std::uint32_t kImmediateQuadBufferQuads = 1024;
} // namespace

void GfxDeviceGLES20::ImmediateTexCoordAll(float x, float y, float z)
{
    // Bounded by the array's eight sets as well as by the context's limit.
    const int sets = std::min(GetGraphicsCaps().maxTexCoords, 8);
    for (int unit = 0; unit < sets; ++unit)
    {
        m_ImmediateCurrent.texCoords[unit][0] = x;
        m_ImmediateCurrent.texCoords[unit][1] = y;
        m_ImmediateCurrent.texCoords[unit][2] = z;
    }
}

void GfxDeviceGLES20::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // Scripts pass the unit: a negative one must not write before the coordinates.
    if (static_cast<unsigned>(unit) >= 8u)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_ImmediateCurrent.texCoords[unit][0] = x;
    m_ImmediateCurrent.texCoords[unit][1] = y;
    m_ImmediateCurrent.texCoords[unit][2] = z;
}

// Draws the vertices collected since the batch began. They are copied to staging memory, the
// attributes are pointed at them, and BeforeDrawCall selects the program before the draw. An empty
// batch does nothing.
void GfxDeviceGLES20::ImmediateEnd()
{
    const std::size_t n = m_ImmediateVertices.size();
    if (n == 0)
        return;
    const std::size_t bytes = n * sizeof(ImmediateVertexGLES20);
    std::uint8_t* staging = static_cast<std::uint8_t*>(AcquireStreamStagingGLES20(*this, GL_ARRAY_BUFFER, bytes));
    if (staging == nullptr)
        return;
    std::memcpy(staging, m_ImmediateVertices.data(), bytes);
    // Client memory or the stream buffer, through vertex array 0.
    UnbindVertexArrayGLES20();
    BindBufferGLES20(GL_ARRAY_BUFFER, ReleaseStreamStagingGLES20());
    // Kind 2 is quads, which ES 2.0 cannot draw directly, so they go through a shared index buffer
    // built on first use.
    if (m_ImmediateKind == 2)
    {
        if (m_ImmediateQuadBuffer == 0)
        {
            if (m_ImmediateQuadIndices.empty())
            {
                m_ImmediateQuadIndices.resize(kImmediateQuadTableQuads * 6);
                for (std::uint32_t q = 0; q < kImmediateQuadTableQuads; ++q)
                {
                    const std::uint16_t v = static_cast<std::uint16_t>(q * 4);
                    // Two triangles per quad with the same winding: quad 1 starts at vertex 4 and
                    // gives 5, 6, 4 and 6, 7, 4.
                    const std::uint16_t quad[6] = {static_cast<std::uint16_t>(v + 1), static_cast<std::uint16_t>(v + 2), v,
                                                   static_cast<std::uint16_t>(v + 2), static_cast<std::uint16_t>(v + 3), v};
                    std::memcpy(&m_ImmediateQuadIndices[q * 6], quad, sizeof(quad));
                }
            }
            GL().GenBuffers(1, &m_ImmediateQuadBuffer);
            BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, m_ImmediateQuadBuffer);
            GL().BufferData(GL_ELEMENT_ARRAY_BUFFER, kImmediateQuadBufferQuads * 6 * sizeof(std::uint16_t),
                            m_ImmediateQuadIndices.data(), GL_STATIC_DRAW);
        }
        BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, m_ImmediateQuadBuffer);
    }
    else
    {
        // No element buffer may stay bound from an earlier draw when this batch does not use the
        // quad one.
        BindBufferGLES20(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    const GLsizei stride = sizeof(ImmediateVertexGLES20);
    const ImmediateVertexGLES20* v = reinterpret_cast<const ImmediateVertexGLES20*>(staging);
    const GfxCapabilities& caps = GetGraphicsCaps();
    // Bits 0 to 2 are position, colour and normal, and texture coordinates start at bit 3. With 8
    // units and 16 attributes the mask becomes 0x7FF. The pointer loop below must use the same
    // limits, or an enabled array would have no pointer.
    std::uint32_t attributes = 0x7u;
    for (int i = 0; i < std::min(caps.maxTexUnits, 8) && i + 3 < caps.maxVertexAttribs; ++i)
        attributes |= 1u << (i + 3);
    // Left enabled afterwards: the next draw's set-up turns off what it does not use.
    EnableVertexAttribsGLES20(attributes);
    GL().VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, v->position);
    GL().VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, v->normal);
    // Normalised bytes: 255 reaches the shader as 1.0.
    GL().VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, &v->color);
    for (int i = 0; i < std::min(caps.maxTexUnits, 8) && i + 3 < caps.maxVertexAttribs; ++i)
        GL().VertexAttribPointer(static_cast<GLuint>(i + 3), 3, GL_FLOAT, GL_FALSE, stride, v->texCoords[i]);
    // Must come before BeforeDrawCall, which puts this in the shader key; otherwise the constant
    // colour would replace the vertex colours.
    SetVertexColorPresent(true);
    BeforeDrawCall(true);
    DrawImmediatePrimitives(static_cast<GLsizei>(n), nullptr);
    ReleaseStreamStagingGLES20();
    // Emptied for the next batch; the vector keeps its memory.
    m_ImmediateVertices.clear();
}

int GfxDeviceGLES20::ResolveDefaultRenderTextureFormat()
{
    return ResolveDefaultRenderTextureFormatGL(FramebufferCallsGLES20(), m_Targets);
}

int GfxDeviceGLES20::ResolveDefaultHDRRenderTextureFormat()
{
    // The probe reports HDR render textures as unsupported, so the ordinary default is used
    // instead.
    return ResolveDefaultRenderTextureFormat();
}
