/*
 * Draws a lens flare as a row of textured quads along the line from the light source through the
 * screen centre, and stores the asset data behind it. Render turns each element into four
 * camera-space vertices, asking GetFlareCell which part of the texture to show, and submits them
 * as one chunk of the dynamic buffer. The half texel that insets the cells is computed on the
 * first Render and cached; -1 marks it as unknown, and loading or changing the texture sets it
 * back to that.
 */
#include "Runtime/Camera/Flare.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <cmath>

namespace
{
// Position, colour and first texture coordinate.
constexpr std::uint32_t kFlareChannelMask = 13;

// Written straight into the vertex buffer, so fields and order must match kFlareChannelMask: 12
// bytes of position, 4 of colour and 8 of texture coordinate make the asserted 24.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(FlareVertex) == 24);
} // namespace

FlareCell GetFlareCell(int layout, std::uint32_t imageIndex, float hx, float hy)
{
    if (layout == 0)
    {
        // Image 0 fills the upper half; the others sit in two columns of quarter-height rows
        // below. Image 4 gives c = 1 and r = 1, so u runs from 0.5 to 1 and v from 0 to 0.25
        // before the inset.
        if (imageIndex == 0)
            return FlareCell{hx, 1.0f - hx, 0.5f + hy, 1.0f - hy};
        const float c = static_cast<float>((imageIndex - 1) % 2);
        const float r = static_cast<float>((imageIndex - 1) / 2);
        return FlareCell{0.5f * c + hx, 0.5f * (c + 1.0f) - hx, 0.5f - 0.25f * (r + 1.0f) + hy, 0.5f - 0.25f * r - hy};
    }
    if (layout == 1)
    {
        // The three large images have no inset on their left and top edges.
        switch (imageIndex)
        {
        case 0:
            return FlareCell{0.0f, 1.0f - hx, 0.5f + hy, 1.0f};
        case 1:
            return FlareCell{0.0f, 0.5f - hx, 0.25f + hy, 0.5f};
        case 2:
            return FlareCell{0.0f, 0.5f - hx, hy, 0.25f};
        default:
        {
            // Small images fill the lower right quarter in two columns. Image 5 gives c = 0 and r
            // = 1: u from 0.5 to 0.75, v from 0.25 to 0.375, before the inset.
            const float c = static_cast<float>((imageIndex - 3) % 2);
            const float r = static_cast<float>((imageIndex - 3) / 2);
            return FlareCell{0.5f + 0.25f * c + hx, 0.5f + 0.25f * (c + 1.0f) - hx, 0.5f - 0.125f * (r + 1.0f) + hy,
                             0.5f - 0.125f * r - hy};
        }
        }
    }
    // Layouts 2 and up are square grids of layout - 1 cells per row; negative codes draw as one.
    const std::uint32_t g = layout >= 2 ? static_cast<std::uint32_t>(layout - 1) : 1u;
    // Rows count down from the top, since v grows upwards. Layout 4 has g = 3, so image 5 lands in
    // c = 2, r = 1: u from 2/3 to 1 and v from 1/3 to 2/3. The index is not clamped to the grid.
    const float gf = static_cast<float>(g);
    const float c = static_cast<float>(imageIndex % g);
    const float r = static_cast<float>(imageIndex / g);
    return FlareCell{c / gf + hx, (c + 1.0f) / gf - hx, 1.0f - (r + 1.0f) / gf + hy, 1.0f - r / gf - hy};
}

Flare::Flare(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void Flare::ResetDefaults()
{
    Super::ResetDefaults();
    m_Elements.assign(1, FlareElement());
    m_TextureLayout = 0;
    m_UseFog = true;
}

void Flare::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    m_HalfTexel = Vector2f(-1.0f, -1.0f);
}

// The strings are the stored field names, so renaming one loses the link to existing data.
// m_HalfTexel is left out because Render derives it from the texture.
template <class TransferFunction>
void Flare::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_FlareTexture, "m_FlareTexture", 2048);
    transfer.Transfer(m_TextureLayout, "m_TextureLayout", 2048);
    transfer.Transfer(m_Elements, "m_Elements", 2048);
    transfer.Transfer(m_UseFog, "m_UseFog");
}

IMPLEMENT_OBJECT_SERIALIZE(Flare)

Texture* Flare::GetTexture() const
{
    return m_FlareTexture.Resolve();
}

void Flare::SetTexture(Texture* texture)
{
    m_FlareTexture = texture;
    m_HalfTexel = Vector2f(-1.0f, -1.0f);
}

void Flare::Render(const Vector3f& c, float brightness, const ColorRGBAf& sourceColor, const ChannelAssigns& channels)
{
    // Without a texture the inset becomes 0, and it is not computed again until SetTexture or
    // AfterLoad resets it.
    if (m_HalfTexel.x == -1.0f)
    {
        const Texture* texture = m_FlareTexture.Resolve();
        m_HalfTexel = texture != nullptr ? Vector2f(texture->GetTexelWidth() * 0.5f, texture->GetTexelHeight() * 0.5f)
                                         : Vector2f(0.0f, 0.0f);
    }
    // Unit direction from the screen centre to the source, used by rotating elements. Near the
    // centre it stays (1, 0), which avoids dividing by almost zero.
    Vector2f s(1.0f, 0.0f);
    const float lengthSquared = c.x * c.x + c.y * c.y;
    if (lengthSquared > 0.00001f)
    {
        const float inverse = 1.0f / std::sqrt(lengthSquared);
        s = Vector2f(c.x * inverse, c.y * inverse);
    }
    float b = brightness;
    if (m_UseFog)
        b *= 1.0f - GetRenderSettings().CalculateFogStrength(c.z);

    if (m_Elements.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    if (vbo == nullptr)
        return;
    const std::uint32_t vertexCount = static_cast<std::uint32_t>(4 * m_Elements.size());
    void* memory = nullptr;
    if (!vbo->GetChunk(kFlareChannelMask, vertexCount, 0, DynamicVBO::kDrawQuads, &memory, nullptr) ||
        memory == nullptr)
        return;
    FlareVertex* out = static_cast<FlareVertex*>(memory);
    for (const FlareElement& element : m_Elements)
    {
        const FlareCell cell = GetFlareCell(m_TextureLayout, element.m_ImageIndex, m_HalfTexel.x, m_HalfTexel.y);
        // Half the quad's edge. Multiplying by c.z cancels the perspective divide, so the size on
        // screen does not depend on the source's distance. A negative c.z makes h negative, which
        // puts the first corner at the upper right, where uR and vT belong.
        const float h = (element.m_Zoom ? b * 0.01f : 0.01f) * element.m_Size * c.z;
        float a = h;
        float e = h;
        if (element.m_Rotate)
        {
            // (a, e) is the half diagonal, turned to follow the source direction. The factor 1.4
            // is close to the square root of 2, so the size barely changes: direction (0.707,
            // 0.707) gives about (h, h), the unrotated square, while (1, 0) stands it on a corner.
            a = 1.4f * h * s.x;
            e = 1.4f * h * s.y;
        }
        const float t = element.m_Position;
        // For c = (2, 1) and t = 1.5 the sprite sits at (-1, -0.5), past the centre on the
        // opposite side. Depth is kept.
        const Vector3f k(c.x - t * c.x, c.y - t * c.y, c.z);
        ColorRGBAf color;
        // An element with its own colour is always scaled by brightness; one tinted by the source
        // is scaled only when m_Fade is set.
        if (!element.m_UseLightColor)
            color = element.m_Color * b;
        else
        {
            const ColorRGBAf& m = element.m_Color;
            color = ColorRGBAf(m.r * sourceColor.r, m.g * sourceColor.g, m.b * sourceColor.b, m.a * sourceColor.a);
            if (element.m_Fade)
                color = color * b;
        }
        const ColorRGBA32 packed(color);
        *out++ = FlareVertex{Vector3f(k.x - a, k.y - e, k.z), packed, Vector2f(cell.uR, cell.vT)};
        *out++ = FlareVertex{Vector3f(k.x + e, k.y - a, k.z), packed, Vector2f(cell.uL, cell.vT)};
        *out++ = FlareVertex{Vector3f(k.x + a, k.y + e, k.z), packed, Vector2f(cell.uL, cell.vB)};
        *out++ = FlareVertex{Vector3f(k.x - e, k.y + a, k.z), packed, Vector2f(cell.uR, cell.vB)};
    }
    // The chunk must be released with all its vertices written before it can be drawn. The draw
    // call takes triangles, two for each quad.
    vbo->ReleaseChunk(vertexCount, 0);
    vbo->DrawChunk(channels, static_cast<int>(2 * m_Elements.size()));
}

void RegisterFlareClass()
{
    RegisterClassAfterBase<Flare>(&RegisterNamedObjectClass, false);
}

void RegisterFlareCallbacks()
{
    RegisterClassCallbacks(Flare::GetClassIDStatic(), &RegisterFlareClass, nullptr, nullptr);
}
