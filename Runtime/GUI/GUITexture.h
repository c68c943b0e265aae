#pragma once

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/GUIElement.h"
#include "Runtime/Math/ColorRGBA.h"
#include "Runtime/Math/Rectf.h"

class Texture;
namespace ShaderLang
{
class PropertySheet;
}
namespace Tovak
{
class Material;
}

// A texture tinted by a colour in a screen rectangle: the transform's position and scale as
// fractions of the camera's pixel rect, plus a pixel inset, with unstretched borders.
class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture, GUIElement, 131)
    DECLARE_OBJECT_SERIALIZE()
public:
    GUITexture(MemoryLabel label, ObjectCreationMode mode);
    ~GUITexture() override;

    void AfterLoad(int mode) override;
    void ResetDefaults() override;

    void RenderGUIElement(const Rectf& cameraRect) override;
    void RenderGUIElementInLayer(GUILayerDrawState& state) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    const Rectf& GetPixelInset() const { return m_PixelInset; }
    void SetPixelInset(const Rectf& inset) { m_PixelInset = inset; }
    void SetBorders(int left, int right, int top, int bottom)
    {
        m_LeftBorder = left;
        m_RightBorder = right;
        m_TopBorder = top;
        m_BottomBorder = bottom;
    }

    void BuildPropertySheet();
    const ShaderLang::PropertySheet* GetPropertySheet() const { return m_Sheet; }

private:
    void ReleaseSheet();
    Rectf ScreenRectOf(Transform* transform, const Rectf& cameraRect) const;

    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    Rectf m_PixelInset{0.0f, 0.0f, 0.0f, 0.0f};
    int m_LeftBorder = 0;
    int m_RightBorder = 0;
    int m_TopBorder = 0;
    int m_BottomBorder = 0;

    ShaderLang::PropertySheet* m_Sheet = nullptr;
    int m_CachedWidth = 0;
    int m_CachedHeight = 0;
    int m_CachedTextureLimit = 0;
};

// One textured, tinted rectangle in the immediate-mode GUI's coordinates (y down); borders of 0
// draw a plain quad. A null material takes the shared GUI texture material. Sets no matrices.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& uvRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Tovak::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Tovak::Material* material);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Tovak::Material* material);

// The shared material of the built-in "Internal-GUITexture.shader"; null (reported once) when the
// built-in resources lack it.
Tovak::Material* GetGUITextureMaterial();

void RegisterGUITextureClass();
void CleanupGUITextureClass();
void RegisterGUITextureCallbacks();
