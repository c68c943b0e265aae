#pragma once

#include "Runtime/Math/Vector2f.h"

#include <vector>

class RenderTexture;
class Texture;

namespace Tovak
{
class Component;
class Material;
} // namespace Tovak

// Draws source into destination; either may be null (null destination: the back buffer).
using ImageFilterCallback = void (*)(Tovak::Component* component, RenderTexture* source, RenderTexture* destination);

// One full-screen effect a script attached to a camera.
struct ImageFilter
{
    Tovak::Component* component = nullptr;
    ImageFilterCallback callback = nullptr;
    bool transformsToLDR = false;
    bool afterOpaque = false;
};

// A camera's effects, run after its opaque geometry or at the end of its render, through
// temporary render textures of the pool. Each list keeps the order of the owning components on
// their game object.
class ImageFilters
{
public:
    ImageFilters() = default;
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;
    ~ImageFilters();

    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    bool HasFilters() const { return !m_AfterOpaqueFilters.empty() || !m_FinalFilters.empty(); }
    const std::vector<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaqueFilters; }
    const std::vector<ImageFilter>& GetFinalFilters() const { return m_FinalFilters; }

    // Takes this frame's two target textures from the pool.
    void Prepare(bool force, bool hdr);
    // One stage: the after-opaque filters, or the final ones into destination.
    void DoRender(RenderTexture* destination, bool needsIntermediate, bool afterOpaque, bool rendersToBackBuffer,
                  bool hdr);
    // The texture the camera's scene is drawn into for the final stage.
    RenderTexture* GetSourceTexture(bool needsIntermediate, bool rendersToBackBuffer) const;
    RenderTexture* GetFirstTargetTexture() const { return m_FirstTargetTexture; }
    RenderTexture* GetSecondTargetTexture() const { return m_SecondTargetTexture; }
    RenderTexture* GetFinalTarget() const { return m_FinalTarget; }
    // Returns both target textures to the pool (a camera render that ended early).
    void ReleaseTargets();

    // pass -1 draws every pass. setTarget: make destination the render target first. The source
    // may be any texture; a render texture's flipped image is drawn upright.
    static void Blit(Texture* source, RenderTexture* destination, Tovak::Material* material, int pass,
                     bool setTarget);
    static void BlitCopy(Texture* source, RenderTexture* destination);
    // One texture unit per offset, each sampling the source shifted by its offset in texels.
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Tovak::Material* material,
                             const Vector2f* offsets, int count);

private:
    RenderTexture* ReplaceWithLDRTexture(RenderTexture* texture, bool linear);
    void ReleaseTargetTexture(RenderTexture* texture);

    std::vector<ImageFilter> m_AfterOpaqueFilters;
    std::vector<ImageFilter> m_FinalFilters;
    RenderTexture* m_FirstTargetTexture = nullptr;
    RenderTexture* m_SecondTargetTexture = nullptr;
    RenderTexture* m_FinalTarget = nullptr;
};

// Render textures can be drawn into at the camera's (any) size.
bool CanUseImageFilters();
// The faults above and the missing copy shader are reported once a process; a test case that
// checks the one report starts with none made.
void ForgetImageFilterReportsForTests();
// A blit destination becomes the render target; inside a filter, the stage's destination of the
// source's size keeps the source's depth surface.
void SetRenderTargetForFilter(RenderTexture* texture, int flags);
// A pool texture of the current camera's pixel size for a filter stage.
RenderTexture* GetImageFilterTexture(bool withDepth, bool hdr, bool linear);
// One quad over the unit square at depth 0.1, every unit's v flipped when flip is set.
void DrawFullScreenQuad(bool flip);
// True while a filter callback runs.
bool IsRunningImageFilter();
