#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"

#include "Platform/GLES/GLESContext.h"
#include "Platform/GLES/GLESPlatform.h"
#include "Platform/GLES/GLFunctions.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDeviceGLTables.h"
#include "Runtime/GfxDevice/opengles20/GfxCapabilitiesGLES20.h"
#include "Runtime/Shaders/BuiltinShaderParamNames.h"
#include "Runtime/Utilities/LogAssert.h"

#include <new>

namespace
{
void SetBuiltinVector(BuiltinShaderParamValues& values, const char* name, const Vector4f& value)
{
    int index = -1;
    if (BuiltinShaderParamNames::FindVector(name, index))
        values.vectors[index] = value;
}

void EnableOrDisable(GLenum cap, bool on)
{
    if (on)
        GL().Enable(cap);
    else
        GL().Disable(cap);
}

// Below this reference the alpha-greater workaround drops the test: the affected GPUs reject
// nearly everything otherwise.
constexpr float kAlphaGreaterWorkaroundLimit = 0.01f;
} // namespace

GfxDeviceGLES20::GfxDeviceGLES20()
    : GfxDevice(kGfxRendererOpenGLES20)
{
    ConsolePrintf("Creating OpenGLES2.0 graphics device\n");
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

GfxDeviceGLES20::~GfxDeviceGLES20()
{
    if (m_State.workFramebuffer != 0)
        GL().DeleteFramebuffers(1, &m_State.workFramebuffer);
}

void GfxDeviceGLES20::ResetDeviceState()
{
    const GLuint workFramebuffer = m_State.workFramebuffer;
    const int activeColorFormat = m_State.activeColorFormat;
    m_State = DeviceStateGLES20();
    m_State.workFramebuffer = workFramebuffer;
    m_State.activeColorFormat = activeColorFormat;
}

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

    m_WorldMatrix = Matrix4x4f();
    m_ViewMatrix = Matrix4x4f();
    m_ProjectionMatrix = Matrix4x4f();

    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    const Vector4f one(1.0f, 1.0f, 1.0f, 1.0f);
    const Vector4f zero(0.0f, 0.0f, 0.0f, 0.0f);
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
        name[sizeof(name) - 2] = static_cast<char>('0' + unit);
        SetBuiltinVector(values, name, zero);
    }
    m_InvertBackfaces = false;
    m_MirroredWorld = false;
    GL().FrontFace(GL_CW);
}

void GfxDeviceGLES20::ClearCachedPassState()
{
}

GLuint GfxDeviceGLES20::GetWorkFramebuffer()
{
    if (m_State.workFramebuffer == 0 && GetGraphicsCaps().hasRenderToTexture)
        GL().GenFramebuffers(1, &m_State.workFramebuffer);
    return m_State.workFramebuffer;
}

void GfxDeviceGLES20::Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil)
{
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
            if (!context || static_cast<GLuint>(bound) == context->GetScreenFramebuffer())
                alpha = 1.0f;
        }
        if (m_State.colorWrite != 15)
        {
            GL().ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            m_State.colorWrite = 15;
            m_State.blendState = nullptr;
        }
        GL().ClearColor(color[0], color[1], color[2], alpha);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearDepth)
    {
        GL().DepthMask(GL_TRUE);
        m_State.depthWrite = 1;
        m_State.depthState = nullptr;
        GL().ClearDepthf(depth);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearFlags & kGfxClearStencil)
    {
        GL().ClearStencil(stencil);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    GL().Clear(bits);
}

bool GfxDeviceGLES20::GetReadbackFlip() const
{
    return false;
}

const DeviceBlendState* GfxDeviceGLES20::CreateBlendState(const GfxBlendState& state)
{
    return m_StateObjects.CreateBlendState(state);
}

const DeviceDepthState* GfxDeviceGLES20::CreateDepthState(const GfxDepthState& state)
{
    return m_StateObjects.CreateDepthState(state);
}

const DeviceStencilState* GfxDeviceGLES20::CreateStencilState(const GfxStencilState& state)
{
    return m_StateObjects.CreateStencilState(state);
}

const DeviceRasterState* GfxDeviceGLES20::CreateRasterState(const GfxRasterState& state)
{
    return m_StateObjects.CreateRasterState(state);
}

void GfxDeviceGLES20::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    if (state == m_State.blendState && alphaRef == m_State.alphaValue)
        return;
    m_State.blendState = state;
    if (!state)
        return;

    const GfxBlendState& desc = state->sourceState;
    const GfxCapabilities& caps = GetGraphicsCaps();
    const int src = static_cast<int>(GetGLBlendMode(desc.srcBlend));
    const int dst = static_cast<int>(GetGLBlendMode(desc.dstBlend));
    const int srcAlpha = static_cast<int>(GetGLBlendMode(desc.srcBlendAlpha));
    const int dstAlpha = static_cast<int>(GetGLBlendMode(desc.dstBlendAlpha));
    const int op = static_cast<int>(GetGLBlendOperation(desc.blendOp));
    const int opAlpha = static_cast<int>(GetGLBlendOperation(desc.blendOpAlpha));
    // One/Zero with Add is the identity; with another operation it still changes the result.
    const bool blendOff = src == GL_ONE && dst == GL_ZERO && srcAlpha == GL_ONE && dstAlpha == GL_ZERO &&
                          op == GL_FUNC_ADD && opAlpha == GL_FUNC_ADD;

    int mask = desc.renderTargetWriteMask;
    if (IsDepthRenderTextureFormat(m_State.activeColorFormat))
        mask = 0;
    else if (mask != 0 && mask != 15 && !blendOff && caps.buggyPartialColorMask &&
             IsMultisampledOffscreenTarget(GetWorkFramebuffer()))
        mask = 15;
    if (mask != m_State.colorWrite)
    {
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
        if (caps.hasBlendOps && (op != m_State.blendOp || opAlpha != m_State.blendOpAlpha))
        {
            GL().BlendEquationSeparate(op, opAlpha);
            m_State.blendOp = op;
            m_State.blendOpAlpha = opAlpha;
        }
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
    if (caps.buggyAlphaGreater && alphaFunc == kFuncGreater)
        alphaFunc = alphaRef > kAlphaGreaterWorkaroundLimit ? kFuncGreater : kFuncDisabled;
    m_State.alphaFunc = alphaFunc;
    m_State.alphaValue = alphaRef;
}

void GfxDeviceGLES20::SetRasterState(const DeviceRasterState* state)
{
    if (!state)
    {
        m_State.rasterState = nullptr;
        return;
    }
    m_State.rasterState = state;
    const GfxRasterState& desc = state->sourceState;
    if (desc.cullMode != m_State.culling)
    {
        switch (desc.cullMode)
        {
        case kCullFront:
            GL().CullFace(GL_FRONT);
            GL().Enable(GL_CULL_FACE);
            break;
        case kCullBack:
            GL().CullFace(GL_BACK);
            GL().Enable(GL_CULL_FACE);
            break;
        default:
            GL().Disable(GL_CULL_FACE);
            break;
        }
        m_State.culling = desc.cullMode;
    }
    const float factor = desc.slopeScaledDepthBias;
    const float units = static_cast<float>(desc.depthBias);
    if (factor != m_State.offsetFactor || units != m_State.offsetUnits)
    {
        GL().PolygonOffset(factor, units);
        EnableOrDisable(GL_POLYGON_OFFSET_FILL, factor != 0.0f || units != 0.0f);
        m_State.offsetFactor = factor;
        m_State.offsetUnits = units;
    }
}

void GfxDeviceGLES20::SetDepthState(const DeviceDepthState* state)
{
    if (state == m_State.depthState)
        return;
    m_State.depthState = state;
    if (!state)
        return;
    const int test = state->depthTest ? 1 : 0;
    const int func = static_cast<int>(state->glFunc);
    if (!test)
    {
        if (m_State.depthTest != 0)
        {
            GL().Disable(GL_DEPTH_TEST);
            m_State.depthTest = 0;
        }
    }
    else
    {
        if (func != m_State.depthFunc)
        {
            GL().DepthFunc(func);
            m_State.depthFunc = func;
        }
        if (m_State.depthTest != 1)
        {
            GL().Enable(GL_DEPTH_TEST);
            m_State.depthTest = 1;
        }
    }
    const int write = state->sourceState.depthWrite ? 1 : 0;
    if (write != m_State.depthWrite)
    {
        GL().DepthMask(write ? GL_TRUE : GL_FALSE);
        m_State.depthWrite = write;
    }
}

void GfxDeviceGLES20::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_State.stencilState && stencilRef == m_State.stencilRef)
        return;
    m_State.stencilState = state;
    if (!state)
        return;
    const GfxStencilState& desc = state->sourceState;
    EnableOrDisable(GL_STENCIL_TEST, desc.stencilEnable != 0);
    if (GetGraphicsCaps().hasTwoSidedStencil)
    {
        GL().StencilFuncSeparate(GL_FRONT, state->glFuncFront, stencilRef, desc.readMask);
        GL().StencilOpSeparate(GL_FRONT, state->glFailOpFront, state->glZFailOpFront, state->glPassOpFront);
        GL().StencilFuncSeparate(GL_BACK, state->glFuncBack, stencilRef, desc.readMask);
        GL().StencilOpSeparate(GL_BACK, state->glFailOpBack, state->glZFailOpBack, state->glPassOpBack);
    }
    else
    {
        GL().StencilFunc(state->glFuncFront, stencilRef, desc.readMask);
        GL().StencilOp(state->glFailOpFront, state->glZFailOpFront, state->glPassOpFront);
    }
    GL().StencilMask(desc.writeMask);
    m_State.stencilRef = stencilRef;
}

void GfxDeviceGLES20::SetInvertBackfaces(bool invert)
{
    m_InvertBackfaces = invert;
    GL().FrontFace(m_InvertBackfaces != m_MirroredWorld ? GL_CCW : GL_CW);
}

void GfxDeviceGLES20::SetViewport(int x, int y, int width, int height)
{
    m_State.viewport[0] = x;
    m_State.viewport[1] = y;
    m_State.viewport[2] = width;
    m_State.viewport[3] = height;
    GL().Viewport(x, y, width, height);
}

void GfxDeviceGLES20::GetViewport(int port[4]) const
{
    for (int i = 0; i < 4; ++i)
        port[i] = m_State.viewport[i];
}

void GfxDeviceGLES20::SetScissorRect(int x, int y, int width, int height)
{
    if (m_State.scissor != 1)
    {
        GL().Enable(GL_SCISSOR_TEST);
        m_State.scissor = 1;
    }
    m_State.scissorRect[0] = x;
    m_State.scissorRect[1] = y;
    m_State.scissorRect[2] = width;
    m_State.scissorRect[3] = height;
    GL().Scissor(x, y, width, height);
}

void GfxDeviceGLES20::DisableScissor()
{
    if (m_State.scissor != 0)
    {
        GL().Disable(GL_SCISSOR_TEST);
        m_State.scissor = 0;
    }
}

bool GfxDeviceGLES20::IsScissorEnabled() const
{
    return m_State.scissor == 1;
}

void GfxDeviceGLES20::GetScissorRect(int rect[4]) const
{
    for (int i = 0; i < 4; ++i)
        rect[i] = m_State.scissorRect[i];
}

void GfxDeviceGLES20::BeginFrame()
{
}

void GfxDeviceGLES20::EndFrame()
{
}

bool GfxDeviceGLES20::NeedsFrameAroundCameraRender() const
{
    return true;
}

void GfxDeviceGLES20::PresentFrame()
{
    PresentSurfaceWithStats(m_Stats);
}

bool GfxDeviceGLES20::IsValidState() const
{
    return true;
}

void GfxDeviceGLES20::FinishRendering()
{
    GL().Finish();
}

void GfxDeviceGLES20::ReloadResources()
{
    ReloadGraphicsResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
    InvalidateState();
}

GfxDevice* CreateGfxDeviceGLES20()
{
    ProbeCapabilitiesGLES20(GetGraphicsCaps());
    return new (std::nothrow) GfxDeviceGLES20();
}

// Transforms and fixed-function state are kept here until the draw preparation applies them;
// resources, render targets, immediate mode and read-back join with the draw path. Until then
// these slots keep their values or do nothing.

void GfxDeviceGLES20::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
}

void GfxDeviceGLES20::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_ViewMatrix = matrix;
    m_WorldMatrix = Matrix4x4f();
}

void GfxDeviceGLES20::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
}

void GfxDeviceGLES20::GetModelViewMatrix(Matrix4x4f& out) const
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += m_ViewMatrix.Get(row, k) * m_WorldMatrix.Get(k, column);
            out.Get(row, column) = sum;
        }
}

const Matrix4x4f& GfxDeviceGLES20::GetWorldMatrix() const
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDeviceGLES20::GetViewMatrix() const
{
    return m_ViewMatrix;
}

const Matrix4x4f& GfxDeviceGLES20::GetProjectionMatrix() const
{
    return m_ProjectionMatrix;
}

const Matrix4x4f& GfxDeviceGLES20::GetDeviceProjectionMatrix() const
{
    return GetProjectionMatrix();
}

void GfxDeviceGLES20::SetNormalizationBackface(NormalizationMode, bool backface)
{
    if (backface == m_MirroredWorld)
        return;
    m_MirroredWorld = backface;
    GL().FrontFace(m_InvertBackfaces != m_MirroredWorld ? GL_CCW : GL_CW);
}

void GfxDeviceGLES20::SetFFLighting(bool, bool, ColorMaterialMode)
{
}

void GfxDeviceGLES20::SetMaterial(const float[4], const float[4], const float[4], const float[4], float)
{
}

void GfxDeviceGLES20::SetColor(const float[4])
{
}

TextureCombinersHandle GfxDeviceGLES20::CreateTextureCombiners(int, const ShaderLang::TextureStage*,
                                                               const ShaderLang::PropertySheet*, bool, bool)
{
    return nullptr;
}

void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    textureCombiners = nullptr;
}

void GfxDeviceGLES20::SetTextureCombiners(TextureCombinersHandle, const ShaderLang::PropertySheet*)
{
}

void GfxDeviceGLES20::SetTexture(int, TextureID, TextureDimension)
{
}

void GfxDeviceGLES20::SetTextureParams(TextureID, TextureDimension, int, int, int, bool)
{
}

void GfxDeviceGLES20::SetTextureBias(int, float)
{
}

void GfxDeviceGLES20::SetTextureTransform(int, TextureDimension, TexGenMode, bool, const Matrix4x4f&)
{
}

void GfxDeviceGLES20::SetMaterialProperties(const MaterialPropertyBlock&)
{
}

void GfxDeviceGLES20::SetShaders(ShaderLang::SubProgram*, ShaderLang::SubProgram*, const ShaderLang::PropertySheet*)
{
}

bool GfxDeviceGLES20::IsShaderActive(int) const
{
    return false;
}

void GfxDeviceGLES20::DestroySubProgram(ShaderLang::SubProgram*)
{
}

void GfxDeviceGLES20::DisableLights(int)
{
}

void GfxDeviceGLES20::SetLight(int, const GfxVertexLight&)
{
}

void GfxDeviceGLES20::SetAmbient(const float[4])
{
}

void GfxDeviceGLES20::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceGLES20::DisableFog()
{
    m_FogParams.mode = kFogDisabled;
}

VBO* GfxDeviceGLES20::CreateVBO()
{
    return nullptr;
}

void GfxDeviceGLES20::DeleteVBO(VBO*)
{
}

DynamicVBO* GfxDeviceGLES20::GetDynamicVBO()
{
    return nullptr;
}

void GfxDeviceGLES20::BeginStaticBatching(const ChannelAssigns&, bool)
{
}

void GfxDeviceGLES20::StaticBatchMesh(std::uint32_t, std::uint32_t, const IndexBufferData&, std::uint32_t,
                                      std::uint32_t)
{
}

void GfxDeviceGLES20::EndStaticBatching(VBO&, const Matrix4x4f&, int, int, std::uint32_t, std::uint32_t)
{
}

void GfxDeviceGLES20::BeginDynamicBatching(const ChannelAssigns&, std::uint32_t, std::size_t, std::size_t, bool)
{
}

std::size_t GfxDeviceGLES20::DynamicBatchMesh(const Matrix4x4f&, const VertexBufferData&, std::uint32_t,
                                              std::uint32_t, const IndexBufferData&, std::uint32_t, std::uint32_t)
{
    return 0;
}

void GfxDeviceGLES20::EndDynamicBatching(int)
{
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderColorSurface(TextureID, int, int, int, std::uint32_t)
{
    return nullptr;
}

RenderSurfaceHandle GfxDeviceGLES20::CreateRenderDepthSurface(TextureID, int, int, int)
{
    return nullptr;
}

void GfxDeviceGLES20::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    surface = nullptr;
}

bool GfxDeviceGLES20::SetRenderTargets(int, RenderSurfaceHandle*, RenderSurfaceHandle, int)
{
    return false;
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderColorSurface(int) const
{
    return nullptr;
}

RenderSurfaceHandle GfxDeviceGLES20::GetActiveRenderDepthSurface() const
{
    return nullptr;
}

void GfxDeviceGLES20::UploadTexture2D(TextureID, TextureDimension, const std::uint8_t*, int, int, int, TextureFormat,
                                      int, std::uint8_t, int, int, int)
{
}

void GfxDeviceGLES20::UploadTextureSubData2D(TextureID, const std::uint8_t*, int, int, int, int, int, int,
                                             TextureFormat)
{
}

void GfxDeviceGLES20::UploadTextureCube(TextureID, const std::uint8_t*, int, int, int, TextureFormat, int)
{
}

void GfxDeviceGLES20::UploadTexture3D(TextureID, const std::uint8_t*, int, int, int, int, TextureFormat, int)
{
    ErrorString("3D textures are not supported by OpenGLES!");
}

void GfxDeviceGLES20::DeleteTexture(TextureID)
{
}

void GfxDeviceGLES20::ImmediateVertex(float, float, float)
{
}

void GfxDeviceGLES20::ImmediateNormal(float, float, float)
{
}

void GfxDeviceGLES20::ImmediateColor(float, float, float, float)
{
}

void GfxDeviceGLES20::ImmediateTexCoordAll(float, float, float)
{
}

void GfxDeviceGLES20::ImmediateTexCoord(int, float, float, float)
{
}

void GfxDeviceGLES20::ImmediateBegin(int)
{
}

void GfxDeviceGLES20::ImmediateEnd()
{
}

bool GfxDeviceGLES20::ReadPixels(int, int, int, int, std::uint8_t*)
{
    return false;
}

bool GfxDeviceGLES20::ReadbackImage(ImageReference&, int, int, int, int, int, int)
{
    return false;
}

void GfxDeviceGLES20::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int)
{
}

void GfxDeviceGLES20::BeforeDrawCall(bool)
{
}

bool GfxDeviceGLES20::IsPositionRequiredForTexGen(int) const
{
    return false;
}

bool GfxDeviceGLES20::IsNormalRequiredForTexGen(int) const
{
    return false;
}

bool GfxDeviceGLES20::IsPositionRequiredForAnyTexGen() const
{
    return false;
}

bool GfxDeviceGLES20::IsNormalRequiredForAnyTexGen() const
{
    return false;
}
