/*
 * Runs a camera's image filters in two stages, after the opaque objects and at the end, and
 * supplies the full-screen draws that filters use. Prepare takes two targets from the render
 * buffer pool, DoRender passes the image from callback to callback, and the final stage gives the
 * targets back. GetSourceTexture tells which target holds the input of the final stage. While a
 * stage runs, file-level pointers name its source and destination, so that
 * SetRenderTargetForFilter can attach the source's depth to the stage's output.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ActiveColorSpace.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <utility>

namespace
{
constexpr const char* kSource = "Runtime/Camera/ImageFilters";
constexpr int kCopyMaterialHideFlags = 13;
constexpr int kMaxTexCoordUnits = 8;

// Valid only while one filter callback runs (main thread).
bool s_RunningFilter = false;
// DoRender sets both for a whole stage and clears them at its end; they name the stage's ends, not
// the textures of the current filter.
RenderTexture* s_StageSource = nullptr;
RenderTexture* s_StageDestination = nullptr;

FastPropertyName PropertyName(const char* name)
{
    FastPropertyName property;
    property.Init(name);
    return property;
}

// A missing component or game object gives -1, which sorts before any attached component.
int ComponentIndex(Tovak::Component* component)
{
    if (component == nullptr)
        return -1;
    Tovak::GameObject* gameObject = component->GetGameObject();
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

bool IsLinearSpace()
{
    return GetActiveColorSpace() == 1;
}

// Each fault of the image filters is reported once a process (until a test forgets it).
struct ImageFilterReports
{
    bool missingCopyShader = false;
    bool noRenderTextures = false;
};

ImageFilterReports& Reports()
{
    static ImageFilterReports reports;
    return reports;
}

// Made once from the built-in copy shader; made again only when something destroyed it. Without
// the shader nothing is made: a material of a null shader would draw with the default shader.
Tovak::Material* GetCopyMaterial()
{
    static PPtr<Tovak::Material> s_Material;
    bool& s_ReportedMissingShader = Reports().missingCopyShader;
    if (Tovak::Material* material = s_Material.Resolve())
        return material;
    Shader* shader = GetBuiltinResource<Shader>("Internal-BlitCopy.shader");
    if (shader == nullptr)
    {
        // The lookup is repeated on every call, but the message is logged once.
        if (!s_ReportedMissingShader)
            LogMessage("The built-in shader Internal-BlitCopy.shader is missing: image copies draw nothing", 0,
                       kSource, 0, kLogModeError);
        s_ReportedMissingShader = true;
        return nullptr;
    }
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(shader, kCopyMaterialHideFlags);
    s_Material = PPtr<Tovak::Material>(material);
    return material;
}

// The source on "_MainTex" when the material has it; true when its image is flipped in Y.
bool BindSource(Texture* source, Tovak::Material& material)
{
    // Without a source the material keeps the texture it already has and the quad is drawn
    // unflipped.
    if (source == nullptr)
        return false;
    const FastPropertyName mainTex = PropertyName("_MainTex");
    if (material.HasProperty(mainTex))
        material.SetTexture(mainTex, source);
    // A negative texel height is the mark of a flipped image.
    return source->GetTexelHeight() < 0.0f;
}
} // namespace

ImageFilters::~ImageFilters()
{
    ReleaseTargets();
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    // Each list stays ordered by component index. The search runs from the back for the last
    // filter not above the new one and inserts after it, so equal indices keep the order they were
    // added in: 3 added to 1, 3, 5 lands between 3 and 5. If there is none, the filter goes to the
    // front.
    std::vector<ImageFilter>& list = filter.afterOpaque ? m_AfterOpaqueFilters : m_FinalFilters;
    const int index = ComponentIndex(filter.component);
    auto position = list.begin();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (ComponentIndex(it->component) <= index)
        {
            position = it.base();
            break;
        }
    list.insert(position, filter);
}

void ImageFilters::RemoveImageFilter(const ImageFilter& filter)
{
    // Only component and callback identify a filter, and both lists are searched, so the flags
    // given here need not match those it was added with. Duplicates go together.
    auto same = [&](const ImageFilter& f) { return f.component == filter.component && f.callback == filter.callback; };
    std::erase_if(m_AfterOpaqueFilters, same);
    std::erase_if(m_FinalFilters, same);
}

void ForgetImageFilterReportsForTests()
{
    Reports() = ImageFilterReports();
}

bool CanUseImageFilters()
{
    if (RenderTexture::IsEnabled() && GetGraphicsCaps().hasNPOTRenderTextures)
        return true;
    bool& s_Reported = Reports().noRenderTextures;
    if (!s_Reported)
        LogMessage("can't use image filters (npot-RT are not supported or RT are disabled completely)", 0, kSource, 0,
                   kLogModeError);
    s_Reported = true;
    return false;
}

RenderTexture* GetImageFilterTexture(bool withDepth, bool hdr, bool linear)
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const int format = hdr ? device.ResolveDefaultHDRRenderTextureFormat() : device.ResolveDefaultRenderTextureFormat();
    // The result is 2 only for a non-HDR texture in linear space; gamma space and HDR both give 1.
    const int readWrite = !linear || hdr ? 1 : 2;
    RenderTexture* texture = GetRenderBufferManager().GetTempBuffer(-1, -1, withDepth ? 2 : 0, format, 0, 0, readWrite);
    // Pool textures are marked flipped so that BindSource makes later quads turn the image.
    if (texture != nullptr)
        texture->SetTexelSizeYFlipped(true);
    return texture;
}

void ImageFilters::Prepare(bool force, bool hdr)
{
    if (!HasFilters() && !force)
        return;
    if (!CanUseImageFilters())
        return;
    // Targets a stage that never ran still hold go back first, so none is taken twice.
    ReleaseTargets();
    const bool linear = IsLinearSpace();
    // This target has depth because it is the source of the after-opaque stage, whose depth
    // SetRenderTargetForFilter lends to the output.
    m_FirstTargetTexture = GetImageFilterTexture(true, hdr, linear);
    // The second target receives the after-opaque result, so a single filter in that list that
    // converts to LDR makes HDR storage needless.
    bool secondHDR = hdr;
    for (const ImageFilter& filter : m_AfterOpaqueFilters)
        if (filter.transformsToLDR)
            secondHDR = false;
    m_SecondTargetTexture = GetImageFilterTexture(false, secondHDR, linear);
}

RenderTexture* ImageFilters::GetSourceTexture(bool needsIntermediate, bool rendersToBackBuffer) const
{
    // The exact opposite of the test by which DoRender sends the after-opaque stage to the second
    // target, given that such filters exist. The two must change together, or the final stage
    // reads a texture nobody wrote.
    if (m_AfterOpaqueFilters.empty() || (m_FinalFilters.empty() && !needsIntermediate) ||
        (rendersToBackBuffer && !needsIntermediate))
        return m_FirstTargetTexture;
    return m_SecondTargetTexture;
}

void ImageFilters::ReleaseTargetTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // The fields are cleared before the release so that neither still names a texture the pool may
    // hand to someone else.
    if (m_FirstTargetTexture == texture)
        m_FirstTargetTexture = nullptr;
    if (m_SecondTargetTexture == texture)
        m_SecondTargetTexture = nullptr;
    GetRenderBufferManager().ReleaseTempBuffer(texture);
}

void ImageFilters::ReleaseTargets()
{
    // Each call clears its own field and ignores null, so releasing twice does no harm.
    ReleaseTargetTexture(m_FirstTargetTexture);
    ReleaseTargetTexture(m_SecondTargetTexture);
}

// Exchanges a texture for an LDR one and redirects whichever target field named it. Null stays
// null, which leaves DoRender to take a fresh texture.
RenderTexture* ImageFilters::ReplaceWithLDRTexture(RenderTexture* texture, bool linear)
{
    if (texture == nullptr)
        return nullptr;
    RenderTexture* replacement = GetImageFilterTexture(false, false, linear);
    if (m_FirstTargetTexture == texture)
        m_FirstTargetTexture = replacement;
    if (m_SecondTargetTexture == texture)
        m_SecondTargetTexture = replacement;
    GetRenderBufferManager().ReleaseTempBuffer(texture);
    return replacement;
}

void ImageFilters::DoRender(RenderTexture* destination, bool needsIntermediate, bool afterOpaque,
                            bool rendersToBackBuffer, bool hdr)
{
    if (!IsGfxDevice() || !CanUseImageFilters())
        return;
    GfxDevice& device = GetGfxDevice();
    // Stands as the final target if nothing in this stage runs.
    m_FinalTarget = device.GetActiveRenderTexture();

    RenderTexture* source;
    RenderTexture* stageDestination;
    if (afterOpaque)
    {
        source = m_FirstTargetTexture;
        // The second target is used only when something later still has to read the result;
        // otherwise the stage writes straight to the destination.
        stageDestination = needsIntermediate || (!m_FinalFilters.empty() && !rendersToBackBuffer)
                               ? m_SecondTargetTexture
                               : destination;
    }
    else
    {
        source = GetSourceTexture(needsIntermediate, rendersToBackBuffer);
        stageDestination = destination;
    }
    s_StageSource = source;
    s_StageDestination = stageDestination;

    // A copy: a callback may add or remove filters of this camera.
    const std::vector<ImageFilter> filters = afterOpaque ? m_AfterOpaqueFilters : m_FinalFilters;
    const bool linear = IsLinearSpace();
    bool stillHDR = hdr;
    // Filters alternate between two textures. With A, B and C and no LDR change, A draws source to
    // spare, B draws spare back to source, and C draws source to the stage destination, so one
    // extra texture is enough.
    RenderTexture* spare = nullptr;
    bool ran = false;
    for (std::size_t i = 0; i < filters.size(); ++i)
    {
        const ImageFilter& filter = filters[i];
        RenderTexture* target = stageDestination;
        if (i + 1 < filters.size())
        {
            if (filter.transformsToLDR && stillHDR)
            {
                // From this filter on the chain is LDR, so its output must not land in an HDR
                // spare. With no spare yet, the next step takes one in the new format.
                spare = ReplaceWithLDRTexture(spare, linear);
                stillHDR = false;
            }
            if (spare == nullptr)
                spare = GetImageFilterTexture(false, stillHDR, linear);
            target = spare;
        }
        // Set only around the callback, since the depth sharing in SetRenderTargetForFilter
        // depends on it.
        s_RunningFilter = true;
        if (filter.callback != nullptr)
            filter.callback(filter.component, source, target);
        s_RunningFilter = false;
        ran = true;
        if (filter.transformsToLDR && hdr && !stillHDR)
        {
            // Gone to the pool: it must not come back through the swap as a destination too.
            ReleaseTargetTexture(source);
            source = nullptr;
        }
        // The source may become the next target and then be sampled, so its flip mark is set
        // again.
        if (source != nullptr)
            source->SetTexelSizeYFlipped(true);
        // What was just written becomes the next input, and the old input the next spare.
        std::swap(source, spare);
    }

    // With no final filter the image still sits in the intermediate target, so it has to be copied
    // out.
    if (!afterOpaque && needsIntermediate && filters.empty())
    {
        BlitCopy(source, destination);
        ran = true;
    }
    if (ran)
        m_FinalTarget = stageDestination;

    RenderBufferManager& pool = GetRenderBufferManager();
    // Only textures taken during this loop go back here. The two targets are released through
    // their fields, and the destinations belong to the stage's output.
    for (RenderTexture* leftOver : {source, spare})
        if (leftOver != nullptr && leftOver != m_FirstTargetTexture && leftOver != m_SecondTargetTexture &&
            leftOver != stageDestination && leftOver != destination)
            pool.ReleaseTempBuffer(leftOver);

    if (!afterOpaque)
    {
        // ReleaseTargets is about to return this texture to the pool, so the final target must
        // stop naming it.
        if (m_FinalTarget != nullptr && m_FinalTarget == m_SecondTargetTexture)
            m_FinalTarget = nullptr;
        // The after-opaque stage skips this because the final stage still reads from the targets.
        ReleaseTargets();
    }
    s_StageSource = nullptr;
    s_StageDestination = nullptr;
    device.SetPassFlagHook(false);
}

bool IsRunningImageFilter()
{
    return s_RunningFilter;
}

void SetRenderTargetForFilter(RenderTexture* texture, int flags)
{
    // A filter drawing into its stage's destination gets that colour surface together with the
    // stage source's depth, so depth from the scene stays usable. The sizes must agree for the two
    // surfaces to be bound together; everything else takes the texture's own buffers.
    if (s_RunningFilter && texture != nullptr && texture == s_StageDestination && s_StageSource != nullptr &&
        texture->GetWidth() == s_StageSource->GetWidth() && texture->GetHeight() == s_StageSource->GetHeight())
    {
        // The colour surface is fetched next, so the texture has to exist first.
        if (!texture->IsCreated())
            texture->Create();
        RenderSurfaceHandle color = texture->GetColorSurfaceHandle();
        RenderTexture::SetActiveBuffers(1, &color, s_StageSource->GetDepthSurfaceHandle(), texture,
                                        texture->GetWidth(), texture->GetHeight(), -1, flags);
    }
    else
        RenderTexture::SetActive(texture, -1, flags);
    RenderTexture::SetSRGBWriteForTarget(texture);
}

// Draws the unit square with whatever pass and matrices are active, so callers load the
// full-screen projection and set the pass beforehand.
void DrawFullScreenQuad(bool flip)
{
    GfxDevice& device = GetGfxDevice();
    // Flipping exchanges the v coordinates: the bottom edge samples v = 1 and the top edge v = 0.
    const float bottom = flip ? 1.0f : 0.0f;
    const float top = flip ? 0.0f : 1.0f;
    const float corners[4][4] = {
        {0.0f, 0.0f, 0.0f, bottom}, {0.0f, 1.0f, 0.0f, top}, {1.0f, 1.0f, 1.0f, top}, {1.0f, 0.0f, 1.0f, bottom}};
    device.ImmediateBegin(2);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (const float* corner : corners)
    {
        device.ImmediateTexCoordAll(corner[2], corner[3], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.1f);
    }
    device.ImmediateEnd();
}

void ImageFilters::Blit(Texture* source, RenderTexture* destination, Tovak::Material* material, int pass,
                        bool setTarget)
{
    if (!IsGfxDevice())
        return;
    // Done before the material and pass checks, so the destination becomes active even when
    // nothing is drawn.
    if (setTarget)
        SetRenderTargetForFilter(destination, 0);
    if (material == nullptr)
        return;
    const bool flip = BindSource(source, *material);
    const int passCount = material->GetPassCount();
    if (pass < -1 || pass >= passCount)
    {
        LogMessage("Invalid pass number for Graphics.Blit", 0, kSource, 0, kLogModeError);
        return;
    }
    DeviceMatrixState matrices;
    matrices.Save();
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    // A pass of -1 means all of them. With three passes, -1 gives the range 0 to 3 and pass 1
    // gives 1 to 2, the end excluded.
    const int first = pass == -1 ? 0 : pass;
    const int last = pass == -1 ? passCount : pass + 1;
    for (int i = first; i < last; ++i)
    {
        material->SetPass(i);
        DrawFullScreenQuad(flip);
    }
    matrices.Restore();
}

void ImageFilters::BlitCopy(Texture* source, RenderTexture* destination)
{
    Tovak::Material* material = GetCopyMaterial();
    if (material == nullptr)
    {
        // The target is switched even without a copy material, as a successful copy would have
        // done.
        SetRenderTargetForFilter(destination, 0);
        return;
    }
    Blit(source, destination, material, -1, true);
}

// Draws one quad per pass in which each texture unit samples the source at its own offset, given
// in texels, so a shader can blend several taps at once.
void ImageFilters::BlitMultiTap(Texture* source, RenderTexture* destination, Tovak::Material* material,
                                const Vector2f* offsets, int count)
{
    if (!IsGfxDevice())
        return;
    SetRenderTargetForFilter(destination, 0);
    if (material == nullptr)
        return;
    // With no taps the quads are still drawn, only without texture coordinates.
    if (offsets == nullptr)
        count = 0;
    const bool flip = BindSource(source, *material);
    float du = 0.0f;
    float dv = 0.0f;
    if (source != nullptr)
    {
        // The size of one texel: at width 512 an offset of 2 moves u by 2/512. An empty source
        // gives 0 instead of a division by zero.
        du = source->GetGLWidth() > 0 ? 1.0f / static_cast<float>(source->GetGLWidth()) : 0.0f;
        dv = source->GetGLHeight() > 0 ? 1.0f / static_cast<float>(source->GetGLHeight()) : 0.0f;
    }
    const Vector2f first = count > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
    // Offsets beyond the eighth are ignored, as each needs a texture unit of its own.
    const int units = std::min(count, kMaxTexCoordUnits);
    const float f = flip ? 1.0f : 0.0f;
    const float g = 1.0f - f;
    const float corners[4][4] = {{0.0f, 0.0f, 0.0f, f}, {0.0f, 1.0f, 0.0f, g}, {1.0f, 1.0f, 1.0f, g}, {1.0f, 0.0f, 1.0f, f}};

    GfxDevice& device = GetGfxDevice();
    DeviceMatrixState matrices;
    matrices.Save();
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
    const FastPropertyName blurOffsets = PropertyName("_BlurOffsets");
    const int passCount = material->GetPassCount();
    for (int i = 0; i < passCount; ++i)
    {
        // Set before SetPass so that the pass picks it up. The shader gets the first offset
        // unscaled, in texels, and the flip flag in the last component.
        material->SetColor(blurOffsets, ColorRGBAf(first.x, first.y, 0.0f, flip ? 1.0f : 0.0f));
        material->SetPass(i);
        device.ImmediateBegin(2);
        for (const float* corner : corners)
        {
            // In a flipped image v runs the other way, so the y offset is negated to keep the
            // tap's direction. At height 256, an offset of 1 at the bottom corner gives 1 - 1/256
            // when flipped and 0 + 1/256 when not.
            for (int k = 0; k < units; ++k)
                device.ImmediateTexCoord(k, corner[2] + du * offsets[k].x,
                                         corner[3] + dv * (flip ? -offsets[k].y : offsets[k].y), 0.0f);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    matrices.Restore();
}
