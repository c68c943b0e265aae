#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"

#include <cstdint>
#include <vector>

class ChannelAssigns;
class Texture;

// One sprite of a lens flare, placed on the line from the source through the screen centre.
struct FlareElement
{
    std::uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f; // 0 at the source, 1 at the screen centre
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 0.0f);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex", 2048);
        transfer.Transfer(m_Position, "m_Position", 2048);
        transfer.Transfer(m_Size, "m_Size", 2048);
        transfer.Transfer(m_Color, "m_Color", 2048);
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
    }
};

// One image cell of a flare texture, in texture coordinates.
struct FlareCell
{
    float uL = 0.0f;
    float uR = 0.0f;
    float vB = 0.0f;
    float vT = 0.0f;
};

// The cell of an image index in a texture layout, inset by the half texel (hx, hy).
FlareCell GetFlareCell(int layout, std::uint32_t imageIndex, float hx, float hy);

// A lens flare asset (class 121): sprite elements cut from one texture, drawn in camera space
// for a source by the flare manager.
class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare, NamedObject, 121)
    DECLARE_OBJECT_SERIALIZE()
public:
    Flare(MemoryLabel label, ObjectCreationMode mode);

    void ResetDefaults() override;
    void AfterLoad(int mode) override;

    // Draws every element as one quads chunk of the device's dynamic buffer for a source at the
    // camera-space point c with brightness b and colour L.
    void Render(const Vector3f& c, float brightness, const ColorRGBAf& sourceColor, const ChannelAssigns& channels);

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    std::vector<FlareElement>& GetElements() { return m_Elements; }
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool fog) { m_UseFog = fog; }
    const Vector2f& GetHalfTexel() const { return m_HalfTexel; }

private:
    std::vector<FlareElement> m_Elements;
    PPtr<Texture> m_FlareTexture;
    int m_TextureLayout = 0;
    bool m_UseFog = true;
    Vector2f m_HalfTexel = Vector2f(-1.0f, -1.0f);
};

void RegisterFlareClass();
void RegisterFlareCallbacks();
