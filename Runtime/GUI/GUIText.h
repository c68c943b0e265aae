#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Math/Vector2f.h"

#include <cstdint>
#include <string>
#include <utility>

class Font;
class TextMeshLayout;
namespace Tovak
{
class Material;
}

// One string in screen space: the transform's world position is a fraction of the screen,
// moved by a pixel offset. Laid out anew at every draw and rectangle query.
class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement, 132)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUIText(MemoryLabel label, ObjectCreationMode mode);

    void ResetDefaults() override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    // Loads the layer's projection and saves the device matrices once per run of text elements,
    // and applies a static font's one-pass material once per run that shares it.
    void RenderGUIElementInLayer(GUILayerDrawState& state) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    int GetFontInstanceID() const { return m_Font.GetInstanceID(); }
    void SetFont(int fontInstanceID) { m_Font.SetInstanceID(fontInstanceID); }
    // m_Material resolved, else the font's material (the one drawing uses).
    Tovak::Material* GetMaterial() const;
    int GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }
    void SetMaterial(Tovak::Material* material);

    // m_Font resolved, else the built-in font.
    Font* GetFont() const;
    // Both or neither: (null, null) when the built-in font or its material is missing.
    std::pair<Font*, Tovak::Material*> GetFontAndMaterial();
    void SetupTextLayout(TextMeshLayout& layout, Font* font);

    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    int16_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int16_t alignment) { m_Alignment = alignment; }
    int16_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int16_t anchor) { m_Anchor = anchor; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }
    int GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int style) { m_FontStyle = style; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }

private:
    std::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset{0.0f, 0.0f};
    float m_LineSpacing = 0.0f;
    float m_TabSize = 0.0f;
    PPtr<Font> m_Font;
    PPtr<Tovak::Material> m_Material;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_PixelCorrect = false;
};

void RegisterGUITextClass();
void RegisterGUITextCallbacks();
