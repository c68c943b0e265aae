#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <map>
#include <vector>

class Camera;
namespace Tovak
{
class Material;
}

// One registered flare source.
struct FlareEntry
{
    ColorRGBAf color;
    Vector3f position; // a directional source's forward direction
    int flare = 0;     // instance ID of the Flare asset
    std::uint32_t layerMask = 0xFFFFFFFFu;
    std::uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    bool directional = false;
    bool used = true;
};

// The one registry of flare sources (lens flares and lights) and, for every camera with an
// enabled flare layer, one fade value per slot. Slot indices are the handles: freed slots are
// reused and never compacted, so the fade lists keep their indices.
class FlareManager
{
public:
    int AddFlare();
    // Both ignore an index that names no slot (a source that never got one holds -1).
    void UpdateFlare(int index, int flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, std::uint32_t layerMask, std::uint32_t ignoreLayers);
    void RemoveFlare(int index);

    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);

    // Fades every slot of the current camera towards its visibility.
    void UpdateVisibility(Camera& camera);
    // Draws the flares of the render manager's current camera, in camera space.
    void RenderFlares();

    const std::vector<FlareEntry>& GetFlares() const { return m_Flares; }
    // Null when the camera has no fade list.
    const std::vector<float>* GetFades(const Camera& camera) const;

    // Made from the built-in "Internal-Flare.shader" when missing; null without that shader.
    Tovak::Material* GetMaterial();
    void SetMaterial(Tovak::Material* material);

private:
    std::vector<FlareEntry> m_Flares;
    std::map<const Camera*, std::vector<float>> m_Fades;
    PPtr<Tovak::Material> m_Material;
};

FlareManager& GetFlareManager();
