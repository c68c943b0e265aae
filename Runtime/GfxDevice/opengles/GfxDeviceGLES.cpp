/*
 * Implements the graphics device on fixed-function OpenGL ES 1.1. State setters such as
 * SetBlendState compare the request with a cached copy in m_State or m_FogParams and call GL only
 * on a difference, so changes made behind the cache call for InvalidateState. SetTextureCombiners
 * and SetTexture fill per-unit records, and SetTextureTransform only stores its matrix, which
 * BeforeDrawCall loads once view and world are known. The view goes before the world matrix,
 * because setting it resets the world. Capabilities must be probed before construction, as the
 * constructor already reads the unit count.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "External/shaderlang/Library/PropertyValues.h"
#include "External/shaderlang/Library/texenv.h"
#include "Platform/GLES/GLESContext.h"
#include "Platform/GLES/GLESPlatform.h"
#include "Platform/GLES/GLFunctions.h"
#include "Runtime/Camera/TextureCombinerReuse.h"
#include "Runtime/GfxDevice/FixedFunctionTexturing.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxCapabilitiesProbe.h"
#include "Runtime/GfxDevice/GfxDeviceGLTables.h"
#include "Runtime/GfxDevice/ImmediateModeBatch.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles/GfxCapabilitiesGLES.h"
#include "Runtime/GfxDevice/opengles/TextureCombinersGLES.h"
#include "Runtime/GfxDevice/opengles/VBOGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Shaders/Pass.h"
#include "Runtime/Shaders/Program.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace
{
// At or below this reference a Greater alpha test is dropped on PowerVR: those GPUs reject
// nearly everything otherwise.
constexpr float kAlphaGreaterWorkaroundLimit = 0.01f;
// Batches stay within the quad index table: at most 252 vertices are drawn at once.
constexpr std::size_t kImmediateFlushVertices = 251;

// ES 1.1 has no source colour among its source factors. SetBlendState leaves blending off for such
// a mode instead of passing GL an invalid value.
bool IsSourceFactorSupported(int mode)
{
    return mode != kBlendSrcColor && mode != kBlendOneMinusSrcColor;
}

// The counterpart for destinations: destination colour is not accepted there, and alpha saturate
// is a source factor only.
bool IsDestinationFactorSupported(int mode)
{
    return mode != kBlendDstColor && mode != kBlendOneMinusDstColor && mode != kBlendSrcAlphaSaturate;
}

void LoadMatrix(const Matrix4x4f& m)
{
    GL().LoadMatrixf(m.m_Data);
}
} // namespace

GfxDeviceGLES::GfxDeviceGLES()
    : GfxDeviceGL(kGfxRendererOpenGLES, kImmediateFlushVertices)
{
    // The table is filled once and serves each quad batch in ImmediateEnd. A batch flushed at 252
    // vertices has 63 quads and needs 378 indices.
    FillQuadIndices(m_QuadIndices, kImmediateQuadCountGLES);
    ConsolePrintf("Creating OpenGLES1.x graphics device\n");
    ResetBaseState();
    // Brings GL and the cache into step, so the setters can trust their comparisons from the first
    // call on.
    InvalidateState();
    m_Renderer = kGfxRendererOpenGLES;
    m_TextureCoordsBottomUp = 1;
    m_HalfTexelOffset = 0;
    m_State.blendState = nullptr;
    m_State.depthState = nullptr;
    m_State.stencilState = nullptr;
    m_State.rasterState = nullptr;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // Zero means that there is no framebuffer to delete, which is also the case after
    // ReloadResources dropped the name.
    if (m_GrabFramebuffer != 0)
        GetFramebufferCalls(1, GL()).deleteFramebuffers(1, &m_GrabFramebuffer);
}

int GfxDeviceGLES::GetUnitCount() const
{
    // The upper bound keeps loops within the per-unit records whatever the driver reports; the
    // lower one keeps unit 0 valid.
    return std::clamp(GetGraphicsCaps().maxTexUnits, 1, kTextureUnitCountGLES);
}

// Unit changes go through here so that activeUnit stays true. A direct ActiveTexture call would
// make a later bind hit the wrong unit.
void GfxDeviceGLES::SelectUnit(int unit)
{
    if (m_State.activeUnit == unit)
        return;
    GL().ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    m_State.activeUnit = unit;
}

void GfxDeviceGLES::ResetUnit(int unit)
{
    SelectUnit(unit);
    GL().Disable(GL_TEXTURE_2D);
    // The new record forgets texture, combiners and texgen, so they count as changed when they are
    // set again. The mask refresh has to follow, because it reads this record.
    m_State.units[unit] = TextureUnitStateGLES();
    RefreshTexGenMasks(unit);
}

void GfxDeviceGLES::ResetState()
{
    // The cache is replaced first, since ResetUnit and SelectUnit below already work with the
    // fresh records.
    m_State = DeviceStateGLES();
    ResetMatrices();
    const int units = GetUnitCount();
    for (int unit = 0; unit < units; ++unit)
        ResetUnit(unit);
    SelectUnit(0);
    for (int light = 0; light < kLightCountGLES; ++light)
        GL().Disable(GL_LIGHT0 + static_cast<GLenum>(light));
    GL().Disable(GL_LIGHTING);
    GL().Hint(GL_FOG_HINT, GL_NICEST);
    GL().LightModelf(GL_LIGHT_MODEL_TWO_SIDE, 0.0f);
    ResetFrontFace();
    GL().MatrixMode(GL_PROJECTION);
    GL().LoadIdentity();
    // Modelview comes last because the matrix setters expect this mode on entry.
    GL().MatrixMode(GL_MODELVIEW);
    GL().LoadIdentity();
    DisableClientStatesGLES();
}

// With the mode unknown, DisableFog cannot return early and the next EnableFog sends its mode and
// enables fog again.
void GfxDeviceGLES::ForgetFogParams()
{
    m_FogParams.mode = kFogUnknown;
    m_FogParams.color = ColorRGBAf(-1.0f, -1.0f, -1.0f, -1.0f);
    m_FogParams.start = -1.0f;
    m_FogParams.end = -1.0f;
    m_FogParams.density = -1.0f;
}

void GfxDeviceGLES::EndFrame()
{
    ReleaseBufferBindingsGLES();
}

void GfxDeviceGLES::InvalidateState()
{
    ForgetFogParams();
    ResetState();
    // Fog is forced off in GL and then recorded as off, which lets a following DisableFog return
    // at once.
    GL().Fogf(GL_FOG_DENSITY, 0.0f);
    GL().Disable(GL_FOG);
    m_FogParams.mode = kFogDisabled;
    m_FogParams.density = 0.0f;
}

// Ends the reuse in SetTextureCombiners, which goes by pointers and does not notice new values
// inside the same property sheet.
void GfxDeviceGLES::ClearCachedPassState()
{
    m_State.lastCombiners = nullptr;
    m_State.lastCombinerSheet = nullptr;
}

bool GfxDeviceGLES::CurrentTargetHasColorBuffer() const
{
    // With no colour surface set the answer is true; a surface of a depth format is what counts as
    // having no colour.
    return !(m_Targets.color && IsDepthRenderTextureFormat(m_Targets.color->format));
}

void GfxDeviceGLES::Clear(std::uint32_t clearFlags, const float color[4], float depth, int stencil)
{
    GLbitfield bits = 0;
    if ((clearFlags & kGfxClearColor) && CurrentTargetHasColorBuffer())
    {
        // GL applies the colour write mask to clears as well, so a mask left by an earlier pass
        // would keep some channels from being cleared.
        m_State.ForceFullColorMask();
        GL().ClearColor(color[0], color[1], color[2], color[3]);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    bits |= m_State.PrepareDepthStencilClear(clearFlags, depth, stencil);
    GL().Clear(bits);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The reference is part of the test because it comes separately: the same state object with
    // another alphaRef still has work to do.
    if (state == m_State.blendState && alphaRef == m_State.alphaValue)
        return;
    m_State.blendState = state;
    if (!state)
        return;
    const GfxBlendState& desc = state->sourceState;

    // Bits 8, 4, 2 and 1 stand for red, green, blue and alpha, so 14 writes the colour and keeps
    // the target's alpha. A target of a depth format gets 0.
    const int mask = CurrentTargetHasColorBuffer() ? desc.renderTargetWriteMask : 0;
    if (mask != m_State.colorWrite)
    {
        GL().ColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        m_State.colorWrite = mask;
    }

    // An unsupported factor is reported and blending goes off, so the pass draws opaque rather
    // than with the factors of an earlier pass.
    const bool sourceOK = IsSourceFactorSupported(desc.srcBlend);
    const bool destinationOK = IsDestinationFactorSupported(desc.dstBlend);
    bool blend = false;
    if (!destinationOK)
        ErrorString("Blend mode not supported by OpenGLES! Check destination factor");
    else if (!sourceOK)
        ErrorString("Blend mode not supported by OpenGLES! Check source factor");
    else
    {
        const int src = static_cast<int>(state->glSrc);
        const int dst = static_cast<int>(state->glDst);
        const int srcAlpha = static_cast<int>(state->glSrcAlpha);
        const int dstAlpha = static_cast<int>(state->glDstAlpha);
        // One and Zero in both pairs just copy the source, so blending can be off. BlendFunc takes
        // a single pair: the alpha factors count in this decision and in the cache but are not
        // sent.
        blend = !(src == GL_ONE && dst == GL_ZERO && srcAlpha == GL_ONE && dstAlpha == GL_ZERO);
        // While blending is off the factors are left alone, and the cached ones still match GL
        // when it comes on again.
        if (blend && (src != m_State.srcBlend || dst != m_State.dstBlend || srcAlpha != m_State.srcBlendAlpha ||
                      dstAlpha != m_State.dstBlendAlpha))
        {
            GL().BlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(dst));
            m_State.srcBlend = src;
            m_State.dstBlend = dst;
            m_State.srcBlendAlpha = srcAlpha;
            m_State.dstBlendAlpha = dstAlpha;
        }
    }
    if ((blend ? 1 : 0) != m_State.blending)
    {
        GLSetEnabled(GL_BLEND, blend);
        m_State.blending = blend ? 1 : 0;
    }

    int alphaFunc = desc.alphaTest;
    // On PowerVR a Greater test against 0.005 is dropped, while one against 0.5 stays.
    if (GetGraphicsCaps().isPVRGPU && alphaFunc == kFuncGreater && alphaRef <= kAlphaGreaterWorkaroundLimit)
        alphaFunc = kFuncDisabled;
    // AlphaFunc sets function and reference together, so a change of either sends both.
    if (alphaFunc != m_State.alphaFunc || alphaRef != m_State.alphaValue)
    {
        if (alphaFunc == kFuncDisabled)
            GL().Disable(GL_ALPHA_TEST);
        else
        {
            GL().AlphaFunc(GetGLCompareFunction(alphaFunc), alphaRef);
            GL().Enable(GL_ALPHA_TEST);
        }
        m_State.alphaFunc = alphaFunc;
    }
    m_State.alphaValue = alphaRef;
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state == m_State.stencilState && stencilRef == m_State.stencilRef)
        return;
    // Recorded before the null check: null leaves GL as it is, and a real state after it differs
    // from the record and is sent whole.
    m_State.stencilState = state;
    m_State.stencilRef = stencilRef;
    if (!state)
        return;
    const GfxStencilState& desc = state->sourceState;
    // ES 1.1 has one stencil setup for both faces, so the front values of the state serve back
    // faces too.
    GLSetEnabled(GL_STENCIL_TEST, desc.stencilEnable != 0);
    GL().StencilFunc(state->glFuncFront, stencilRef, desc.readMask);
    GL().StencilOp(state->glFailOpFront, state->glZFailOpFront, state->glPassOpFront);
    GL().StencilMask(desc.writeMask);
}

// Transforms: GL's modelview holds view x world, and the matrix mode is GL_MODELVIEW between
// calls.

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    // Vertices meet the right-hand matrix first, so they go from object to world space and then
    // into the view.
    LoadMatrix(m_ViewMatrix * matrix);
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    LoadMatrix(matrix);
    // A new view drops the world matrix, and GL then holds the view alone. The world has to be set
    // again after each view change.
    m_WorldMatrix = Matrix4x4f();
    m_ViewMatrix = matrix;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    GL().MatrixMode(GL_PROJECTION);
    LoadMatrix(matrix);
    GL().MatrixMode(GL_MODELVIEW);
}

void GfxDeviceGLES::GetModelViewMatrix(Matrix4x4f& out) const
{
    // Asks GL for the matrix, which can make the driver wait, instead of multiplying the two
    // cached ones.
    GL().GetFloatv(GL_MODELVIEW_MATRIX, out.m_Data);
}

void GfxDeviceGLES::SetNormalizationBackface(NormalizationMode mode, bool backface)
{
    if (mode != m_State.normalization)
    {
        // Rescaling is the cheaper way and suits uniform scale, while GL_NORMALIZE gives each
        // normal unit length. At most one of the two is on.
        const bool rescale = mode == kNormalizationScale;
        const bool normalize = mode != kNormalizationDisabled && !rescale;
        GLSetEnabled(GL_NORMALIZE, normalize);
        GLSetEnabled(GL_RESCALE_NORMAL, rescale);
        m_State.normalization = mode;
    }
    SetBackface(backface);
}

// Lighting and material.

void GfxDeviceGLES::SetFFLighting(bool on, bool, ColorMaterialMode colorMaterial)
{
    const int lighting = on ? 1 : 0;
    if (lighting != m_State.lighting)
    {
        GLSetEnabled(GL_LIGHTING, on);
        m_State.lighting = lighting;
    }
    if (colorMaterial != m_State.colorMaterial)
    {
        if (colorMaterial == kColorMatDisabled)
        {
            GL().Disable(GL_COLOR_MATERIAL);
            // While tracking was on, GL replaced ambient and diffuse with the vertex colour, so
            // the cached values no longer hold. -1 makes SetMaterial send them again.
            m_State.ambient = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
            m_State.diffuse = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
        }
        else
        {
            // ES 1.1 can track ambient and diffuse together and nothing else. Another mode is
            // reported, but tracking is still switched on for that pair.
            if (colorMaterial != kColorMatAmbientAndDiffuse)
                ErrorString("Unsupported color material mode (only AmbientAndDiffuse is supported by OpenGLES)!");
            GL().Enable(GL_COLOR_MATERIAL);
        }
        m_State.colorMaterial = colorMaterial;
    }
}

// The caller pairs pname with its cache entry; a wrong pair would suppress updates of another
// property. ES accepts no other face value than front and back together.
void GfxDeviceGLES::SetMaterialColor(unsigned pname, const Vector4f& value, Vector4f& cache)
{
    if (value == cache)
        return;
    const GLfloat v[4] = {value.x, value.y, value.z, value.w};
    GL().Materialfv(GL_FRONT_AND_BACK, pname, v);
    cache = value;
}

void GfxDeviceGLES::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                const float emissive[4], float shininess)
{
    // GL takes the alpha of a lit vertex from the diffuse colour alone, so the other colours get a
    // fixed 1.
    SetMaterialColor(GL_AMBIENT, Vector4f(ambient[0], ambient[1], ambient[2], 1.0f), m_State.ambient);
    SetMaterialColor(GL_DIFFUSE, Vector4f(diffuse[0], diffuse[1], diffuse[2], diffuse[3]), m_State.diffuse);
    SetMaterialColor(GL_SPECULAR, Vector4f(specular[0], specular[1], specular[2], 1.0f), m_State.specular);
    SetMaterialColor(GL_EMISSION, Vector4f(emissive[0], emissive[1], emissive[2], 1.0f), m_State.emission);
    // Maps 0 to 1 onto the range GL allows, 0 to 128: 0.5 becomes 64, and 2 is cut to 128.
    const float shine = std::clamp(shininess, 0.0f, 1.0f) * 128.0f;
    if (shine != m_State.shininess)
    {
        GL().Materialf(GL_FRONT_AND_BACK, GL_SHININESS, shine);
        m_State.shininess = shine;
    }
    // Colour material overrides what it tracks: those values must be sent again afterwards.
    const Vector4f unset(-1.0f, -1.0f, -1.0f, -1.0f);
    if (m_State.colorMaterial == kColorMatEmission)
        m_State.emission = unset;
    else if (m_State.colorMaterial == kColorMatDisabled || m_State.colorMaterial == kColorMatAmbientAndDiffuse)
    {
        m_State.ambient = unset;
        m_State.diffuse = unset;
    }
}

void GfxDeviceGLES::SetColor(const float color[4])
{
    const Vector4f value(color[0], color[1], color[2], color[3]);
    if (value == m_State.color)
        return;
    GL().Color4f(color[0], color[1], color[2], color[3]);
    m_State.color = value;
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

void GfxDeviceGLES::DisableLights(int startLight)
{
    const int limit = std::min(GetGraphicsCaps().maxLights, kLightCountGLES);
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // A negative start counts as 0. Lights recorded as off are skipped, so repeated calls cost no
    // GL work.
    for (int light = std::max(startLight, 0); light < limit; ++light)
    {
        LightStateGLES& record = m_State.lights[light];
        if (!record.enabled)
            continue;
        const GLenum name = GL_LIGHT0 + static_cast<GLenum>(light);
        GL().Lightfv(name, GL_DIFFUSE, black);
        GL().Disable(name);
        // quadAtten and spotAngle stay in the record because GL keeps them for a disabled light
        // too. SetLight then skips them if they are unchanged.
        record.enabled = false;
    }
}

void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= kLightCountGLES)
        return;
    LightStateGLES& record = m_State.lights[light];
    const GLenum name = GL_LIGHT0 + static_cast<GLenum>(light);
    if (!record.enabled)
    {
        GL().Enable(name);
        record.enabled = true;
    }
    // A w of 0 marks a directional light. GL expects the vector towards the light, so the given
    // one is turned round: (0, -1, 0, 0) is sent as (0, 1, 0, 0).
    const Vector4f& p = data.position;
    const GLfloat position[4] = {p.w != 0.0f ? p.x : -p.x, p.w != 0.0f ? p.y : -p.y, p.w != 0.0f ? p.z : -p.z,
                                 p.w != 0.0f ? p.w : 0.0f};
    // GL transforms position and spot direction by the modelview matrix of this moment. They are
    // therefore sent on each call, and the matrix for their space must be loaded before it.
    GL().Lightfv(name, GL_POSITION, position);
    // 0 or less is not a spot light; GL takes cut-offs up to 90 only, so wider cones are 180.
    const float angle = data.spotAngle <= 0.0f ? -1.0f : std::min(data.spotAngle, 180.0f);
    if (angle > 0.0f)
    {
        const GLfloat direction[3] = {data.spotDirection.x, data.spotDirection.y, data.spotDirection.z};
        GL().Lightfv(name, GL_SPOT_DIRECTION, direction);
    }
    const GLfloat color[4] = {data.color.r, data.color.g, data.color.b, data.color.a};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    GL().Lightfv(name, GL_DIFFUSE, color);
    GL().Lightfv(name, GL_SPECULAR, color);
    // The lights add no ambient part of their own; the scene's ambient comes from SetAmbient.
    GL().Lightfv(name, GL_AMBIENT, black);
    if (data.quadAtten != record.quadAtten)
    {
        // With the constant at 1, the light is divided by 1 plus quadAtten times the squared
        // distance: 0.25 at distance 2 halves it.
        GL().Lightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
        GL().Lightf(name, GL_QUADRATIC_ATTENUATION, data.quadAtten);
        record.quadAtten = data.quadAtten;
    }
    if (angle != record.spotAngle)
    {
        // 180 is GL's special value for a light without a cone. No spot factor applies then, so an
        // older exponent can stay.
        if (angle < 0.0f)
            GL().Lightf(name, GL_SPOT_CUTOFF, 180.0f);
        else
        {
            // GL measures the cut-off from the axis, hence half the full angle. An angle of 60
            // gives cut-off 30 and exponent 12, and 180 gives 90 and 0, so narrow cones are more
            // concentrated.
            GL().Lightf(name, GL_SPOT_CUTOFF, angle * 0.5f);
            GL().Lightf(name, GL_SPOT_EXPONENT, 18.0f - angle * 0.1f);
        }
        record.spotAngle = angle;
    }
}

void GfxDeviceGLES::SetAmbient(const float ambient[4])
{
    const Vector4f value(ambient[0], ambient[1], ambient[2], ambient[3]);
    if (value == m_State.globalAmbient)
        return;
    GL().LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    m_State.globalAmbient = value;
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    if (fog.mode != m_FogParams.mode)
    {
        // Anything but the two exponential modes becomes linear, mode 0 included.
        const GLfloat mode = fog.mode == kFogExp ? GL_EXP : fog.mode == kFogExp2 ? GL_EXP2 : GL_LINEAR;
        GL().Fogf(GL_FOG_MODE, mode);
        GL().Enable(GL_FOG);
        m_FogParams.mode = fog.mode;
    }
    if (fog.start != m_FogParams.start)
    {
        GL().Fogf(GL_FOG_START, fog.start);
        m_FogParams.start = fog.start;
    }
    if (fog.end != m_FogParams.end)
    {
        GL().Fogf(GL_FOG_END, fog.end);
        m_FogParams.end = fog.end;
    }
    // DisableFog leaves 0 in the cache, so a non-zero density is sent again after fog was off.
    if (fog.density != m_FogParams.density)
    {
        GL().Fogf(GL_FOG_DENSITY, fog.density);
        m_FogParams.density = fog.density;
    }
    if (!(fog.color == m_FogParams.color))
    {
        const GLfloat color[4] = {fog.color.r, fog.color.g, fog.color.b, fog.color.a};
        GL().Fogfv(GL_FOG_COLOR, color);
        m_FogParams.color = fog.color;
    }
    // Mode 0 turns linear fog on, yet 0 is also what the cache holds for fog off: kept, it would
    // make DisableFog and the next EnableFog(0) skip their calls. Keep nothing instead.
    if (fog.mode == kFogDisabled)
        ForgetFogParams();
}

void GfxDeviceGLES::DisableFog()
{
    if (m_FogParams.mode == kFogDisabled)
        return;
    GL().Fogf(GL_FOG_DENSITY, 0.0f);
    GL().Disable(GL_FOG);
    m_FogParams.mode = kFogDisabled;
    m_FogParams.density = 0.0f;
}

// Texture combiners.

TextureCombinersHandle GfxDeviceGLES::CreateTextureCombiners(int count, const ShaderLang::TextureStage* stages,
                                                             const ShaderLang::PropertySheet* props, bool, bool)
{
    return CreateTextureCombinersGLES(count, stages, props);
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersHandle& textureCombiners)
{
    TextureCombinersGLES* combiners = static_cast<TextureCombinersGLES*>(textureCombiners);
    // A later object may get the same address. If the pointer stayed, SetTextureCombiners would
    // take the new object for the one already applied.
    if (m_State.lastCombiners == combiners)
        m_State.lastCombiners = nullptr;
    delete combiners;
    textureCombiners = nullptr;
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombinersHandle textureCombiners,
                                        const ShaderLang::PropertySheet* props)
{
    const TextureCombinersGLES* combiners = static_cast<const TextureCombinersGLES*>(textureCombiners);
    // The same combiners with the same sheet mean that the stages were already applied, so the
    // whole unit setup can be skipped.
    const bool reuse = GetTextureCombinerReuse() && combiners == m_State.lastCombiners &&
                       props == m_State.lastCombinerSheet;
    if (!reuse)
    {
        m_State.lastCombiners = combiners;
        m_State.lastCombinerSheet = props;
        const int units = GetUnitCount();
        // Null combiners count as no stages, which turns off the enabled units below. Stages
        // beyond the device's units are dropped.
        const int count = combiners ? std::clamp(combiners->count, 0, units) : 0;
        for (int unit = 0; unit < count; ++unit)
        {
            const ShaderLang::TextureStage& stage = combiners->stages[unit];
            if (ShaderLang::TexEnv* env = GetTextureStageTexEnv(stage, props))
            {
                ShaderLang::TexEnvBinding binding;
                env->PrepareBinding(unit, props, binding);
                ShaderLang::TexEnv::ApplyBinding(unit, binding);
            }
            TextureUnitStateGLES& record = m_State.units[unit];
            // The unit is selected only when something goes to its environment.
            if (stage.hasConstantColor || record.colorCombiner != stage.colorCombiner ||
                record.alphaCombiner != stage.alphaCombiner)
                SelectUnit(unit);
            // The colour is evaluated against the property sheet and is not cached, so it is sent
            // whenever the stages are applied.
            if (stage.hasConstantColor)
            {
                const Vector4f c = ShaderLang::EvaluateVectorVal(stage.constantColor, props);
                const GLfloat color[4] = {c.x, c.y, c.z, c.w};
                GL().TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
            }
            ApplyTextureCombinerGLES(record.colorCombiner, record.alphaCombiner, stage.colorCombiner,
                                     stage.alphaCombiner);
        }
        // A unit left on from an earlier pass would still mix its texture into the result.
        for (int unit = count; unit < units; ++unit)
        {
            TextureUnitStateGLES& record = m_State.units[unit];
            if (!record.enabled)
                continue;
            SelectUnit(unit);
            GL().Disable(GL_TEXTURE_2D);
            record.enabled = false;
            // A disabled unit needs no generated coordinates, so both bits go, just as
            // RefreshTexGenMasks would leave them.
            m_State.texGenPositionMask &= ~(1u << unit);
            m_State.texGenNormalMask &= ~(1u << unit);
        }
    }
    // Also runs after reuse, so unit 0 is active at the end on both paths.
    SelectUnit(0);
}

// Textures and texgen.

void GfxDeviceGLES::RefreshTexGenMasks(int unit)
{
    // The masks sum up the units so that the two queries for any texgen need no loop. Code that
    // changes enabled or the texgen flags has to update them too. Unit 2 has bit 4.
    const std::uint32_t bit = 1u << unit;
    const TextureUnitStateGLES& u = m_State.units[unit];
    const bool position = u.enabled && u.texGenNeedsPosition;
    const bool normal = u.enabled && u.texGenNeedsNormal;
    m_State.texGenPositionMask = position ? (m_State.texGenPositionMask | bit) : (m_State.texGenPositionMask & ~bit);
    m_State.texGenNormalMask = normal ? (m_State.texGenNormalMask | bit) : (m_State.texGenNormalMask & ~bit);
}

void GfxDeviceGLES::SetTexture(int unit, TextureID texture, TextureDimension)
{
    if (unit < 0 || unit >= GetUnitCount())
        return;
    // Selected before the test for an unchanged texture: SetTextureParams works on the active unit
    // and needs it selected even when nothing is bound anew.
    SelectUnit(unit);
    TextureUnitStateGLES& u = m_State.units[unit];
    if (u.enabled && u.texture == static_cast<long long>(texture))
        return;
    GL().Enable(GL_TEXTURE_2D);
    GL().BindTexture(GL_TEXTURE_2D, texture);
    u.texture = texture;
    u.enabled = true;
    RefreshTexGenMasks(unit);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, TextureDimension dim, int filter, int wrap, int anisoLevel,
                                     bool hasMipMap)
{
    // GL stores these parameters in the bound texture, so it has to be bound first. It remains on
    // unit 0 afterwards, and the record says so.
    SetTexture(0, texture, dim);
    const GfxCapabilities& caps = GetGraphicsCaps();
    if (caps.hasAnisoFilter)
        GL().TexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           static_cast<GLfloat>(std::min(caps.maxAnisoLevel, anisoLevel)));
    const GLint wrapMode = wrap == 0 ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapMode);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrapMode);
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    GLint min = filter == 0 ? GL_NEAREST : GL_LINEAR;
    // A mipmap filter on a texture without its mip levels makes it incomplete, and GL then draws
    // as if texturing were off. Filter 1 reads one level, higher values blend two.
    if (hasMipMap)
        min = filter == 0 ? GL_NEAREST_MIPMAP_NEAREST : filter == 1 ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    GL().TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
}

void GfxDeviceGLES::SetTextureBias(int unit, float bias)
{
    if (unit < 0 || unit >= GetUnitCount() || m_State.units[unit].bias == bias)
        return;
    if (GetGraphicsCaps().hasMipLevelBias)
    {
        SelectUnit(unit);
        GL().TexEnvf(GL_TEXTURE_FILTER_CONTROL_EXT, GL_TEXTURE_LOD_BIAS_EXT, bias);
    }
    // Recorded even without the extension, so the same value returns early next time.
    m_State.units[unit].bias = bias;
}

void GfxDeviceGLES::SetTextureTransform(int unit, TextureDimension, TexGenMode texGen, bool identity,
                                        const Matrix4x4f& matrix)
{
    if (unit < 0 || unit >= GetUnitCount())
        return;
    TextureUnitStateGLES& u = m_State.units[unit];
    // Nothing goes to GL yet: for sphere map and eye linear the final matrix also depends on view
    // and world, which may still change before the draw.
    u.texGen = texGen;
    u.texGenNeedsPosition = texGen == kTexGenObject || texGen == kTexGenEyeLinear;
    u.texGenNeedsNormal = texGen == kTexGenSphereMap;
    u.matrix = identity ? Matrix4x4f() : matrix;
    u.identityMatrix = identity;
    RefreshTexGenMasks(unit);
}

void GfxDeviceGLES::BeforeDrawCall(bool)
{
    // The first unit that loads a matrix switches the mode, so a draw whose units already hold
    // identity makes no matrix call at all.
    bool textureMode = false;
    const auto prepare = [&](int unit) {
        // GL keeps one texture matrix per unit, so the unit must be active before the load.
        SelectUnit(unit);
        if (!textureMode)
        {
            GL().MatrixMode(GL_TEXTURE);
            textureMode = true;
        }
    };
    const auto load = [&](int unit, const Matrix4x4f& m) {
        prepare(unit);
        LoadMatrix(m);
        m_State.units[unit].identityLoaded = false;
    };
    const auto loadIdentity = [&](int unit) {
        // Saves the reload for plain units, which would otherwise repeat at each draw. load clears
        // the flag because another matrix then replaces the identity.
        if (m_State.units[unit].identityLoaded)
            return;
        prepare(unit);
        GL().LoadIdentity();
        m_State.units[unit].identityLoaded = true;
    };
    const int units = GetUnitCount();
    for (int unit = 0; unit < units; ++unit)
    {
        const TextureUnitStateGLES& u = m_State.units[unit];
        if (!u.enabled)
            continue;
        switch (u.texGen)
        {
        case kTexGenSphereMap:
            load(unit, u.matrix * SphereMapTexGenMatrix(m_ViewMatrix * m_WorldMatrix));
            break;
        case kTexGenEyeLinear:
            // Object positions go to eye space first and then through the stage's own matrix.
            load(unit, u.matrix * (m_ViewMatrix * m_WorldMatrix));
            break;
        case kTexGenCubeReflect:
        case kTexGenCubeNormal:
            ErrorString("TexGen cube modes are not supported by OpenGLES!");
            loadIdentity(unit);
            break;
        default: // None and ObjectLinear
            if (u.identityMatrix)
                loadIdentity(unit);
            else
                load(unit, u.matrix);
            break;
        }
    }
    // SetWorldMatrix loads without choosing a mode, so with texture mode left on, the next world
    // matrix would land in a texture unit.
    if (textureMode)
        GL().MatrixMode(GL_MODELVIEW);
}

bool GfxDeviceGLES::IsPositionRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= kTextureUnitCountGLES)
        return false;
    const TextureUnitStateGLES& u = m_State.units[unit];
    return u.enabled && (u.texGen == kTexGenObject || u.texGen == kTexGenEyeLinear);
}

bool GfxDeviceGLES::IsNormalRequiredForTexGen(int unit) const
{
    if (unit < 0 || unit >= kTextureUnitCountGLES)
        return false;
    const TextureUnitStateGLES& u = m_State.units[unit];
    return u.enabled && u.texGen == kTexGenSphereMap;
}

bool GfxDeviceGLES::IsPositionRequiredForAnyTexGen() const
{
    return m_State.texGenPositionMask != 0;
}

bool GfxDeviceGLES::IsNormalRequiredForAnyTexGen() const
{
    return m_State.texGenNormalMask != 0;
}

void GfxDeviceGLES::SetMaterialProperties(const MaterialPropertyBlock&)
{
}

void GfxDeviceGLES::SetShaders(ShaderLang::SubProgram* vertex, ShaderLang::SubProgram* fragment,
                               const ShaderLang::PropertySheet*)
{
    if (vertex || fragment)
        ErrorString("Shaders are not supported by OpenGLES!");
}

bool GfxDeviceGLES::IsShaderActive(int) const
{
    return false;
}

void GfxDeviceGLES::DestroySubProgram(ShaderLang::SubProgram* subProgram)
{
    delete subProgram;
}

void GfxDeviceGLES::UploadTextureCube(TextureID, const std::uint8_t*, int, int, int, TextureFormat, int)
{
    ErrorString("Cube textures are not supported by OpenGLES!");
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    GL().DeleteTextures(1, &texture);
    const int units = GetUnitCount();
    // GL unbinds a deleted texture, and its ID may come into use again. With the old record kept,
    // SetTexture would take the new texture for one already bound and skip it.
    for (int unit = 0; unit < units; ++unit)
        if (m_State.units[unit].texture == static_cast<long long>(texture))
            ResetUnit(unit);
}

// Frames.

bool GfxDeviceGLES::NeedsFrameAroundCameraRender() const
{
    return false;
}

bool GfxDeviceGLES::ReadPixels(int x, int y, int width, int height, std::uint8_t* rgbaDestination)
{
    GL().ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgbaDestination);
    return true;
}

void GfxDeviceGLES::ReloadResources()
{
    // The framebuffer object went with the lost context; the render textures' surfaces made
    // again below need a new one.
    m_GrabFramebuffer = 0;
    ReloadVertexBuffers();
    ReloadGraphicsResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
    // Comes last: the cache still describes the lost context, and the reloads above may change GL
    // state themselves.
    InvalidateState();
}

// Immediate mode.

void GfxDeviceGLES::ImmediateTexCoordAll(float x, float y, float)
{
    // Vertices carry two coordinates per unit here, so the third argument is dropped.
    for (auto& coordinate : m_ImmediateCurrent.texCoords)
    {
        coordinate[0] = x;
        coordinate[1] = y;
    }
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float x, float y, float)
{
    // Scripts pass the unit: a negative one must not write before the coordinates.
    if (static_cast<unsigned>(unit) >= static_cast<unsigned>(kTextureUnitCountGLES))
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_ImmediateCurrent.texCoords[unit][0] = x;
    m_ImmediateCurrent.texCoords[unit][1] = y;
}

void GfxDeviceGLES::ImmediateEnd()
{
    const std::size_t n = m_ImmediateVertices.size();
    if (n == 0)
        return;
    // Vertices of an unknown kind are thrown away, since they would otherwise be drawn with the
    // next batch.
    if (m_ImmediateKind < 0 || m_ImmediateKind > 3)
    {
        m_ImmediateVertices.clear();
        return;
    }
    // With a buffer bound, GL would read the pointers below as offsets into it instead of as
    // client addresses.
    GL().BindBuffer(GL_ARRAY_BUFFER, 0);
    const GLsizei stride = sizeof(ImmediateVertexGLES);
    // The pointers lead straight into the vertex list, so it must neither grow nor be cleared
    // before the draw.
    const ImmediateVertexGLES* v = m_ImmediateVertices.data();
    GL().EnableClientState(GL_VERTEX_ARRAY);
    GL().VertexPointer(3, GL_FLOAT, stride, v->position);
    GL().EnableClientState(GL_NORMAL_ARRAY);
    GL().NormalPointer(GL_FLOAT, stride, v->normal);
    GL().EnableClientState(GL_COLOR_ARRAY);
    GL().ColorPointer(4, GL_UNSIGNED_BYTE, stride, &v->color);
    const int units = GetUnitCount();
    // Coordinates are set for each usable unit, with or without a texture; GL ignores them where
    // texturing is off.
    for (int unit = 0; unit < units; ++unit)
    {
        GL().ClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        GL().EnableClientState(GL_TEXTURE_COORD_ARRAY);
        GL().TexCoordPointer(2, GL_FLOAT, stride, v->texCoords[unit]);
    }
    BeforeDrawCall(true);
    if (m_ImmediateKind == 2)
        GL().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0); // the quad indices are in client memory
    DrawImmediatePrimitives(static_cast<GLsizei>(n), m_QuadIndices);
    // The arrays go off before the list is emptied, so a later draw does not read vertices that
    // are gone.
    DisableClientStatesGLES();
    m_ImmediateVertices.clear();
}

VBO* GfxDeviceGLES::CreateVBO()
{
    return RegisterVBO(new GLESVBO(*this));
}

DynamicVBO* GfxDeviceGLES::GetDynamicVBO()
{
    // Made on first use and owned by the device, so callers must not delete it.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<DynamicGLESVBO>(*this);
    return m_DynamicVBO.get();
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, TextureDimension dim, const std::uint8_t* sourceData,
                                    int sourceSize, int width, int height, TextureFormat format, int mipCount,
                                    std::uint8_t, int skipMipLevels, int, int)
{
    // The upload itself is shared with ES 2.0; the format table and the level limit passed in
    // adapt it to this API. A negative size becomes 0, as the cast alone would turn it into a huge
    // one.
    UploadTexture2DGLES20(*this, texture, dim, sourceData, sourceSize > 0 ? static_cast<std::size_t>(sourceSize) : 0,
                          width, height, format, mipCount, skipMipLevels, &GetFormatInfoGLES,
                          MaxTextureLevelGLES(GetGraphicsCaps().maxTextureSize));
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const std::uint8_t* sourceData, int sourceSize,
                                           int mipLevel, int x, int y, int width, int height, TextureFormat format)
{
    // Treats a negative size as 0 for the same reason as the full upload.
    UploadTextureSubData2DGLES20(*this, texture, sourceData, sourceSize > 0 ? static_cast<std::size_t>(sourceSize) : 0,
                                 mipLevel, x, y, width, height, format, &GetFormatInfoGLES);
}

GfxDevice* CreateGfxDeviceGLES()
{
    GfxCapabilities& caps = GetGraphicsCaps();
    // A process may have probed another context before: nothing of that may remain.
    caps.Reset();
    // The order matters: the settings adjust probed values, and the constructor reads the unit
    // count from the result. The GL context must be current from here on.
    ProbeCapabilitiesGLES(caps);
    ApplyCurrentContextCapabilitySettings(caps);
    // A failed allocation gives null instead of an exception, so the caller has to test the
    // result.
    return new (std::nothrow) GfxDeviceGLES();
}
