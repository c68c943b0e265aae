/*
 * Draws and measures one string in screen space. Drawing and the rectangle query take the same
 * path: GetFontAndMaterial picks the pair, and SetupTextLayout copies the element's settings into
 * a temporary TextMeshLayout, which gives either bounds or vertices. Drawing then sets the view,
 * loads a projection if needed and runs the material's passes over a chunk of the dynamic vertex
 * buffer. GUILayerDrawState passes from element to element and records the loaded projection, the
 * saved matrices and the last applied pass, so any step that changes device state must also update
 * that record.
 */
#include "Runtime/GUI/GUIText.h"

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextMeshLayout.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

namespace
{
constexpr const char* kGUITextSource = "Runtime/GUI/GUIText";
// Position and first texture coordinate.
constexpr std::uint32_t kTextChannels = 9;

// The built-in font by reference: an unused-asset collection may unload it between uses.
PPtr<Font> s_BuiltinFont;

Vector3f WorldPosition(GUIText& text)
{
    Transform* transform = text.GetElementTransform();
    return transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
}

Vector3f LossyScale(GUIText& text)
{
    Transform* transform = text.GetElementTransform();
    return transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

// A pixel offset over a camera size of 0 (before the first resolution) adds nothing.
float OffsetFraction(float offset, float size)
{
    return size != 0.0f ? offset / size : 0.0f;
}

// The divisor that turns layout units into pixels for pixel-correct text. The rectangle query and
// the draw both use it, which keeps the measured and the drawn size equal.
float PixelScaleOf(const Font* font)
{
    return font != nullptr ? font->GetGridPixelScale() : 1.0f;
}
} // namespace

GUIText::GUIText(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode) {}

// The member initialisers leave line spacing and tab size at 0 and pixel correctness off; these
// are the usable starting values. The text, font, material, font size and font style are left as
// they are.
void GUIText::ResetDefaults()
{
    Super::ResetDefaults();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
}

template <class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Super::Transfer(transfer);
    transfer.Transfer(m_Text, "m_Text", kMetaFlagSetting);
    // Pads the stream after the string, whose length varies, before the fixed-size fields that
    // follow.
    transfer.Align();
    transfer.Transfer(m_Anchor, "m_Anchor", kMetaFlagSetting);
    transfer.Transfer(m_Alignment, "m_Alignment", kMetaFlagSetting);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
}

IMPLEMENT_OBJECT_SERIALIZE(GUIText)

Tovak::Material* GUIText::GetMaterial() const
{
    if (Tovak::Material* material = m_Material.Resolve())
        return material;
    const Font* font = GetFont();
    return font != nullptr ? font->GetMaterial() : nullptr;
}

void GUIText::SetMaterial(Tovak::Material* material)
{
    m_Material.SetInstanceID(material != nullptr ? material->GetInstanceID() : 0);
}

Font* GUIText::GetFont() const
{
    if (Font* font = m_Font.Resolve())
        return font;
    if (Font* font = s_BuiltinFont.Resolve())
        return font;
    Font* font = GetBuiltinFont();
    // Renews the reference, so the next call resolves the font instead of loading it again.
    s_BuiltinFont = font;
    return font;
}

std::pair<Font*, Tovak::Material*> GUIText::GetFontAndMaterial()
{
    Font* font = m_Font.Resolve();
    Tovak::Material* material = m_Material.Resolve();
    if (font != nullptr && material == nullptr)
        material = font->GetMaterial();
    // An own font with an own material, or with the font's material, is complete here and the
    // built-in font is not touched.
    if (font != nullptr && material != nullptr)
        return {font, material};

    Font* builtin = s_BuiltinFont.Resolve();
    if (builtin == nullptr)
    {
        builtin = GetBuiltinFont();
        if (builtin == nullptr)
        {
            LogMessage("Couldn't load default font!", 0, kGUITextSource, __LINE__, kLogModeLog);
            return {nullptr, nullptr};
        }
        s_BuiltinFont = builtin;
        if (builtin->GetMaterial() == nullptr)
        {
            LogMessage("Couldn't load default font material!", 0, kGUITextSource, __LINE__, kLogModeLog);
            return {nullptr, nullptr};
        }
    }
    // The two halves are filled separately: a text with just its own material gets the built-in
    // font drawn with that material, and an own font that has no material borrows the built-in
    // font's.
    if (font == nullptr)
        font = builtin;
    if (material == nullptr)
        material = builtin->GetMaterial();
    if (material == nullptr)
        return {nullptr, nullptr};
    return {font, material};
}

// Measuring and drawing both fill their layout here, so a setting added here reaches both. It can
// change the element itself, see the override check.
void GUIText::SetupTextLayout(TextMeshLayout& layout, Font* font)
{
    // Clearing both overrides makes this condition false on the next call, so the error is logged
    // once per setting of an override and not at every draw.
    if ((m_FontSize != 0 || m_FontStyle != 0) && font != nullptr && !font->IsDynamic())
    {
        ErrorStringObject("Font size and style overrides are only supported for dynamic fonts.", GetInstanceID());
        m_FontSize = 0;
        m_FontStyle = 0;
    }
    layout.SetFont(font);
    layout.SetText(m_Text);
    layout.m_OffsetZ = 0.0f;
    layout.m_Alignment = m_Alignment;
    layout.m_Anchor = m_Anchor;
    // Text that is not pixel-correct is laid out at a tenth of the size unless its font is a grid
    // font. The factor 0.05 applied later comes on top: 0.1 * 0.05 = 0.005 screen fractions per
    // unit at scale 1.
    layout.m_CharacterSize = !m_PixelCorrect && font != nullptr && !font->GetGridFont() ? 0.1f : 1.0f;
    layout.m_LineSpacing = m_LineSpacing;
    // Must follow SetFont: the tab width comes from the font the layout reports, not from the
    // argument. With m_TabSize 4 and a font tab width of 8 it is 32.
    const Font* laidOut = layout.GetFont();
    layout.m_TabWidth = laidOut != nullptr ? m_TabSize * laidOut->GetTabWidth() : 0.0f;
    layout.m_PixelCorrect = m_PixelCorrect;
    layout.m_FontSize = m_FontSize;
    layout.m_FontStyle = m_FontStyle;
}

Rectf GUIText::GetScreenRect(const Rectf& cameraRect)
{
    if (m_Text.empty())
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Font* font = GetFontAndMaterial().first;
    if (font == nullptr)
        return Rectf(0.0f, 0.0f, 0.0f, 0.0f);

    TextMeshLayout layout;
    SetupTextLayout(layout, font);
    const AABB box = layout.GetBounds();
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    const Vector3f p = WorldPosition(*this);
    // Screen fractions are scaled by the window's size here; the camera rectangle serves just to
    // turn the pixel offset into a fraction in the branch that is not pixel-correct.
    const Rectf window = GetRenderManager().GetWindowRect();
    const float w = window.width;
    const float h = window.height;
    if (m_PixelCorrect)
    {
        const float s = PixelScaleOf(font);
        // Rounds the anchor to a whole pixel with the same formula as the draw. With w = 800, p.x
        // = 0.5 and an offset of 10.3 it is floor(410.8) = 410.
        const float bx = std::floor(w * p.x + m_PixelOffset.x + 0.5f);
        const float by = std::floor(h * p.y + m_PixelOffset.y + 0.5f);
        // Turns centre and half size into corner and full size. With bx = 410, c.x = e.x = 20 and
        // s = 2 the rectangle starts at 410 and is 20 wide.
        return Rectf(bx + (c.x - e.x) / s, by + (c.y - e.y) / s, 2.0f * e.x / s, 2.0f * e.y / s);
    }
    // The 0.05 must equal the one in the draw's view matrix, or the rectangle no longer matches
    // the drawn text.
    const Vector3f scale = LossyScale(*this) * 0.05f;
    const float x0 = c.x * scale.x + p.x + OffsetFraction(m_PixelOffset.x, cameraRect.width);
    const float y0 = c.y * scale.y + p.y + OffsetFraction(m_PixelOffset.y, cameraRect.height);
    const float ex = e.x * scale.x;
    const float ey = e.y * scale.y;
    return Rectf((x0 - ex) * w, (y0 - ey) * h, 2.0f * ex * w, 2.0f * ey * h);
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    RenderAloneInOwnLayerState(cameraRect);
}

void GUIText::RenderGUIElementInLayer(GUILayerDrawState& state)
{
    if (m_Text.empty())
        return;
    const auto [font, material] = GetFontAndMaterial();
    if (font == nullptr || material == nullptr)
        return;
    Shader* shader = material->GetShader();

    TextMeshLayout layout;
    SetupTextLayout(layout, font);
    // Comes before the layout is counted and filled and before the material is applied, so a
    // dynamic font has its characters and texture settled by then.
    layout.CacheFontForText();

    GfxDevice& device = GetGfxDevice();
    if (state.vbo == nullptr)
        state.vbo = device.GetDynamicVBO();
    DynamicVBO* vbo = state.vbo;
    if (vbo == nullptr)
        return;
    // The layout caps its units, so 4 per unit stays within 16-bit indices.
    const std::uint32_t units = static_cast<std::uint32_t>(layout.GetCharacterCount());
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo->GetChunk(kTextChannels, 4 * units, 6 * units, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
        return;
    // Both counts stay 0 when Fill is skipped, so the release below still closes the chunk and
    // submits nothing from it.
    int vertexCount = 0;
    int indexCount = 0;
    AABB box;
    if (units > 0 && vertices != nullptr && indices != nullptr)
        layout.Fill(static_cast<TextVertex*>(vertices), static_cast<std::uint16_t*>(indices), vertexCount, indexCount,
                    box);
    vbo->ReleaseChunk(static_cast<std::uint32_t>(vertexCount), static_cast<std::uint32_t>(indexCount));

    // Saves the device matrices before the first element changes them; the flag keeps later
    // elements from overwriting the copy with a GUI matrix.
    if (!state.matricesSaved)
    {
        state.saved.Save();
        state.matricesSaved = true;
    }
    const Vector3f p = state.transform != nullptr ? state.transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const float cw = state.cameraRect.width;
    const float ch = state.cameraRect.height;
    Matrix4x4f view;
    if (m_PixelCorrect)
    {
        if (state.projection != GUILayerDrawState::kProjectionPixels)
        {
            LoadPixelMatrix(Rectf(0.0f, 0.0f, cw, ch), device, false, false);
            state.projection = GUILayerDrawState::kProjectionPixels;
        }
        const float s = PixelScaleOf(font);
        view.SetTranslate(Vector3f(std::floor(cw * p.x + m_PixelOffset.x + 0.5f),
                                   std::floor(ch * p.y + m_PixelOffset.y + 0.5f), 0.0f));
        // A layout point v lands at anchor + v / s: with s = 2, x = 30 is drawn 15 pixels right of
        // the anchor.
        view.Scale(Vector3f(1.0f / s, 1.0f / s, 1.0f));
    }
    else
    {
        if (state.projection != GUILayerDrawState::kProjectionUnitSquare)
        {
            Matrix4x4f projection;
            // Maps 0 to 1 onto the camera's width and height, so the transform's position can be
            // used as it stands.
            projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
            device.SetProjectionMatrix(projection);
            state.projection = GUILayerDrawState::kProjectionUnitSquare;
        }
        const Vector3f lossy = state.transform != nullptr ? state.transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
        view.SetTranslate(Vector3f(p.x + OffsetFraction(m_PixelOffset.x, cw),
                                   p.y + OffsetFraction(m_PixelOffset.y, ch), 0.0f));
        view.Scale(Vector3f(lossy.x * 0.05f, lossy.y * 0.05f, 1.0f));
    }
    device.SetViewMatrix(view);
    // The view now belongs to this text. Clearing the flag makes the next texture element set its
    // own, and state.projection tells it whether the projection can stay.
    state.pixelMatricesLoaded = false;

    const int materialID = material->GetInstanceID();
    // An ID of 0 means no pass is recorded. The shader is compared too, because a material can
    // keep its ID while its shader changes.
    if (state.appliedTextMaterial != 0 && state.appliedTextMaterial == materialID && state.appliedTextShader == shader)
    {
        // The previous element applied this one-pass material, and its static font's texture
        // stays as it was.
        vbo->DrawChunk(*state.appliedTextChannels, indexCount / 3);
        return;
    }
    // The passes below replace the device state, so both records are dropped first; otherwise a
    // following texture or text element would skip its own pass and draw with this one's.
    state.appliedTexture = 0;
    state.appliedTextMaterial = 0;
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
        if (const ChannelAssigns* channels = material->SetPassWithShader(pass, shader, 0))
        {
            // Each pass draws the same chunk again; 60 indices make 20 triangles.
            vbo->DrawChunk(*channels, indexCount / 3);
            // A dynamic font may grow or remake its texture for the next element's characters.
            if (passCount == 1 && !font->IsDynamic())
            {
                state.appliedTextMaterial = materialID;
                state.appliedTextShader = shader;
                state.appliedTextChannels = channels;
            }
        }
}

void RegisterGUITextClass()
{
    RegisterClassAfterBase<GUIText>(&RegisterGUIElementClass, false);
}

void RegisterGUITextCallbacks()
{
    RegisterClassCallbacks(GUIText::GetClassIDStatic(), &RegisterGUITextClass, nullptr, nullptr);
}
