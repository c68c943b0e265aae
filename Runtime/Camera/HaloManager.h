#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

namespace Tovak
{
class Material;
}

struct HaloEntry
{
    Vector3f position;
    ColorRGBA32 color = ColorRGBA32(0, 0, 0, 255);
    float size = 1.0f;
    int handle = 0;
    std::uint32_t layerMask = 1;
};

// The scene's halos (class 127, manager-table slot 20), all drawn in one strip chunk for every
// camera at render-queue position 3000.
class HaloManager : public LevelGameManager, public Renderable
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, 127)
public:
    // At most this many halos are drawn: 21 vertices each keep one chunk within 16-bit counts.
    static constexpr int kMaxDrawnHalos = 3120;
    static constexpr int kQueue = 3000;

    HaloManager(MemoryLabel label, ObjectCreationMode mode);
    ~HaloManager() override;

    void AfterLoad(int mode) override;
    void RenderRenderable(int queue) override;

    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size,
                    std::uint32_t layerMask);
    void RemoveHalo(int handle);
    const std::vector<HaloEntry>& GetHalos() const { return m_Halos; }

    // Made from the built-in "Internal-Halo.shader" when missing; null without that shader.
    Tovak::Material* GetMaterial();
    void SetMaterial(Tovak::Material* material);

private:
    std::vector<HaloEntry> m_Halos;
    PPtr<Tovak::Material> m_Material;
};

// The manager of slot 20; null in a level that has none.
HaloManager* GetHaloManager();

void RegisterHaloManagerClass();
void RegisterHaloManagerCallbacks();
