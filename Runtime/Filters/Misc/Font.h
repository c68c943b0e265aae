#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Rectf.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Texture;
namespace Tovak
{
class Material;
}

// One glyph of a font: where it lies in the atlas, its quad relative to the pen and its advance.
struct CharacterInfo
{
    static constexpr unsigned int kUnsetIndex = 0xFFFFFFFFu;

    unsigned int index = kUnsetIndex;
    Rectf uv{0.0f, 0.0f, 0.0f, 0.0f};
    Rectf vert{0.0f, 0.0f, 0.0f, 0.0f};
    float width = 0.0f;
    // In memory only: 0 and false for entries read from a file.
    int size = 0;
    int style = 0;
    int lastUsedInFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
    }
};

// A font asset: a grid of cells over a texture, a list of bitmap glyphs, or a dynamic font whose
// glyphs a backend would render (none on this platform).
class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font, NamedObject, 128)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int kDynamicFont = -2;
    static constexpr int kUpperCase = 1;
    static constexpr int kLowerCase = 2;
    static constexpr int kGlyphTableSize = 256;
    static constexpr int kDynamicTextureSize = 256;

    using KerningPair = std::pair<uint16_t, uint16_t>;
    using KerningValues = std::vector<std::pair<KerningPair, float>>;
    using PerCharacterKerning = std::vector<std::pair<int, float>>;

    Font(MemoryLabel label, ObjectCreationMode mode);
    ~Font() override;

    void AfterLoad(int mode) override;
    void ResetDefaults() override;

    // Glyph queries: no allocation; the common path is one array access.
    int CharacterToIndex(uint16_t character) const;
    void GetCharacterRenderInfo(uint16_t character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped) const
    {
        if (const CharacterInfo* glyph = FindTableGlyph(character, size, style))
        {
            vert = glyph->vert;
            uv = glyph->uv;
            flipped = glyph->flipped;
            return;
        }
        GetCharacterRenderInfoSlow(character, size, style, vert, uv, flipped);
    }
    float GetCharacterWidth(uint16_t character, int size = 0, int style = 0) const
    {
        if (const CharacterInfo* glyph = FindTableGlyph(character, size, style))
            return glyph->width * m_Kerning;
        return GetCharacterWidthSlow(character, size, style);
    }
    float GetTabWidth() const;
    float GetLineSpacing(int size = 0) const;
    // Null when the pair has no entry.
    const float* FindKerningPair(uint16_t left, uint16_t right) const;
    bool HasCharacter(uint16_t character, int size = 0, int style = 0);
    bool HasCharacterForScripting(uint16_t character);
    bool CacheFontForText(const uint16_t* characters, int count, int size = 0, int style = 0);
    float GetGridPixelScale() const;
    void SetFontNames(const std::vector<std::string>& names);

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    // A grid font whose file gives no columns or no rows has no cells.
    bool HasGridCells() const { return m_FontCountX > 0 && m_FontCountY > 0; }

    Texture* GetTexture() const;
    int GetTextureInstanceID() const { return m_Texture.GetInstanceID(); }
    void SetTexture(Texture* texture);
    Tovak::Material* GetMaterial() const;
    int GetMaterialInstanceID() const { return m_DefaultMaterial.GetInstanceID(); }
    void SetMaterial(Tovak::Material* material);
    void SetMaterialInstanceID(int instanceID) { m_DefaultMaterial.SetInstanceID(instanceID); }
    const std::vector<std::string>& GetFontNames() const { return m_FontNames; }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    KerningValues& GetKerningValues() { return m_KerningValues; }
    bool GetGridFont() const { return m_GridFont; }
    void SetGridFont(bool grid) { m_GridFont = grid; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int convertCase) { m_ConvertCase = convertCase; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }

    // The stored lists; edits take effect at the next load.
    std::vector<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    PerCharacterKerning& GetPerCharacterKerning() { return m_PerCharacterKerning; }
    std::vector<char>& GetFontData() { return m_FontData; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int offset) { m_AsciiStartOffset = offset; }
    void SetFontCount(int x, int y)
    {
        m_FontCountX = x;
        m_FontCountY = y;
    }
    int GetFontCountX() const { return m_FontCountX; }
    int GetFontCountY() const { return m_FontCountY; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float kerning) { m_Kerning = kerning; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float ascent) { m_Ascent = ascent; }
    unsigned int GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned int style) { m_DefaultStyle = style; }

    // Logs that this platform renders no dynamic glyphs.
    void StartDynamicBackend();
    // Clears the dynamic font's texture and packing state; false when the texture is missing
    // or cannot be resized.
    bool ResetCachedTexture();

private:
    // The common case inline: a bitmap font, no case conversion, no override, index 0..255.
    const CharacterInfo* FindTableGlyph(uint16_t character, int size, int style) const
    {
        if (m_GridFont || (size | style) != 0 || m_ConvertCase == kUpperCase || m_ConvertCase == kLowerCase)
            return nullptr;
        const unsigned int index = static_cast<unsigned int>(character) - static_cast<unsigned int>(m_AsciiStartOffset);
        return index <= 255u ? &m_GlyphTable[index] : nullptr;
    }
    void GetCharacterRenderInfoSlow(uint16_t character, int size, int style, Rectf& vert, Rectf& uv,
                                    bool& flipped) const;
    float GetCharacterWidthSlow(uint16_t character, int size, int style) const;
    void BuildGlyphTables();
    void BuildPerCharacterKerning();
    // Size equal to the font's own counts as none; overrides on other fonts are dropped (logged).
    void NormaliseSizeAndStyle(int& size, int& style) const;
    // The entry for the index; table slots always count as found.
    const CharacterInfo* FindGlyph(unsigned int index, int size, int style) const;

    int m_AsciiStartOffset = 0;
    int m_FontCountX = 16;
    int m_FontCountY = 16;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    PerCharacterKerning m_PerCharacterKerning;
    int m_ConvertCase = 0;
    PPtr<Tovak::Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    bool m_GridFont = true;
    std::vector<char> m_FontData;
    int m_FontSize = 0;
    float m_Ascent = 0.0f;
    unsigned int m_DefaultStyle = 0;
    std::vector<std::string> m_FontNames;

    // Run-time tables, rebuilt at every load.
    std::vector<CharacterInfo> m_GlyphTable;
    std::vector<CharacterInfo> m_GlyphList; // sorted by (index unsigned, size, style)
    PerCharacterKerning m_PerCharacterLookup; // sorted by glyph index (unsigned)

    // Dynamic fonts: packing size and state, cleared with the texture.
    int m_TexWidth = kDynamicTextureSize;
    int m_TexHeight = kDynamicTextureSize;
    int m_GlyphPadding = 1;
    std::vector<Rectf> m_OccupiedRects;
    std::vector<std::pair<int, int>> m_FreePoints;
};

// The built-in font "Arial.ttf" of the default resources; null when the file has none.
Font* GetBuiltinFont();

// Rebuilds every live text mesh; the text meshes install the body.
using RefreshAllTextMeshesHook = void (*)();
void SetRefreshAllTextMeshesHook(RefreshAllTextMeshesHook hook);
void RefreshAllTextMeshes();

void RegisterFontClass();
void RegisterFontCallbacks();
