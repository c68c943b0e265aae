#pragma once

#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/AABB.h"

#include <cstdint>

class VBO;
namespace Tovak
{
class Cloth;
}

// Draws the simulated mesh of the cloth on its game object. The cloth's vertices are in world
// space; they are copied into a streamed vertex buffer when they changed and the renderer is
// drawn. While invisible the renderer can hold one pause on the cloth.
class ClothRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ClothRenderer, Renderer, 161)
    DECLARE_OBJECT_SERIALIZE()
public:
    ClothRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~ClothRenderer() override;

    void ResetDefaults() override;
    void AfterLoad(int mode) override;
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    void UpdateTransformInfo() override;
    void Render(int subsetIndex, const ChannelAssigns& channels) override;

    bool GetPauseWhenNotVisible() const { return m_PauseWhenNotVisible; }
    void SetPauseWhenNotVisible(bool pause) { m_PauseWhenNotVisible = pause; }
    bool IsPausedByVisibility() const { return m_PausedByVisibility; }
    std::uint32_t GetUploadedChannels() const { return m_UploadedChannels; }
    std::uint32_t GetMissingChannels() const { return m_MissingChannels; }
    const AABB& GetClothBounds() const { return m_ClothBounds; }
    VBO* GetVBO() const { return m_VBO; }

    // The cloth component of the game object, or null (none, or destroyed).
    Tovak::Cloth* GetCloth();

private:
    void UpdateClothBounds();
    void SyncClothAndBounds();
    void UploadToVBO(std::uint32_t requested);
    // The cloth this renderer holds a pause on, while it exists.
    Tovak::Cloth* PausedCloth() const;

    VBO* m_VBO = nullptr;
    std::uint32_t m_UploadedChannels = 0;
    std::uint32_t m_MissingChannels = 0;
    AABB m_ClothBounds = AABB::zero;
    bool m_PauseWhenNotVisible = true;
    bool m_PausedByVisibility = false;
    int m_PausedClothID = 0;
    bool m_ClothBoundsDirty = true;
};

void RegisterClothRendererClass();
void RegisterClothRendererCallbacks();
