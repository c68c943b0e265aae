/*
 * Tells text code which quad, texture rectangle and width belong to a character. A query first
 * maps the character with CharacterToIndex; a grid font then computes the cell from that index,
 * while other fonts normalise size and style and look the glyph up with FindGlyph. The lookups run
 * on tables that AfterLoad builds from the serialized lists, so they must be rebuilt when those
 * lists or the start offset change. The sorted tables are searched by binary search, with the same
 * ordering used for building and finding. Dynamic fonts get no glyphs from the backend here, and
 * their part is limited to managing the cache texture.
 */
#include "Runtime/Filters/Misc/Font.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Filters/Misc/DynamicFontNull.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedMap.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Null until a hook is installed, which makes RefreshAllTextMeshes do nothing.
RefreshAllTextMeshesHook s_RefreshAllTextMeshes = nullptr;

const char* const kOverrideError = "Font size and style overrides are only supported for dynamic fonts.";

// Orders by index, then size, then style, so (65, 0, 0) comes before (65, 12, 0) and that before
// (66, 0, 0). The glyph list is built and searched with this one order; changing it in one place
// only would make searches miss.
bool GlyphKeyLess(const CharacterInfo& a, unsigned int index, int size, int style)
{
    if (a.index != index)
        return a.index < index;
    if (a.size != size)
        return a.size < size;
    return a.style < style;
}

// Stored sizes are floats; in memory a whole number (toward zero; NaN 0, out-of-range clamped).
int FontSizeFromFile(float size)
{
    if (std::isnan(size))
        return 0;
    // INT_MAX is not exact as a float and rounds up to 2147483648, so the comparison must include
    // equality. Converting a float outside the int range is undefined, which is why both ends are
    // tested before the cast.
    if (size >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (size <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(size);
}

// A signed byte with only ASCII letters converted, as the case options define it.
Texture2D* ResolveTexture2D(const PPtr<Texture>& reference)
{
    Texture* texture = reference.Resolve();
    // The type check is what makes the static_cast below valid: the reference may lead to another
    // kind of texture.
    if (texture == nullptr || !texture->IsDerivedFrom(Texture2D::GetClassIDStatic()))
        return nullptr;
    return static_cast<Texture2D*>(texture);
}

int ConvertCaseOfLowByte(uint16_t character, bool upper)
{
    // The high byte is dropped and the low one is sign-extended: 0x0141 becomes 65 ('A'), and 0xE9
    // becomes -23, which no letter range matches.
    int c = static_cast<int8_t>(static_cast<uint8_t>(character & 0xFF));
    if (upper && c >= 'a' && c <= 'z')
        c -= 'a' - 'A';
    else if (!upper && c >= 'A' && c <= 'Z')
        c += 'a' - 'A';
    return c;
}
} // namespace

Font::Font(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_GlyphTable(kGlyphTableSize)
{
    DynamicFontNull::Construct();
}

Font::~Font()
{
    DynamicFontNull::Shutdown();
}

void Font::ResetDefaults()
{
    Super::ResetDefaults();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
    // By default character codes are used as indices unchanged, and 16 by 16 cells cover the
    // indices 0 to 255.
    m_FontCountX = 16;
    m_FontCountY = 16;
}

template <class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    Super::Transfer(transfer);
    transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(m_FontCountX, "m_FontCountX");
    transfer.Transfer(m_FontCountY, "m_FontCountY");
    transfer.Transfer(m_Kerning, "m_Kerning");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning", 0x40000);
    transfer.Transfer(m_ConvertCase, "m_ConvertCase");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // A dynamic font keeps no glyph list in its file: an empty one is written, a stored one is
    // read and dropped. m_ConvertCase was just transferred, so this tests the file's value.
    if (m_ConvertCase == kDynamicFont)
    {
        std::vector<CharacterInfo> none;
        transfer.Transfer(none, "m_CharacterRects", kMetaFlagHidden);
    }
    else
        transfer.Transfer(m_CharacterRects, "m_CharacterRects", kMetaFlagHidden);
    transfer.Transfer(m_Texture, "m_Texture", kMetaFlagHidden);

    SerializedMap<KerningPair, float> kerning;
    // The pairs are copied in only for writing; when reading, the map starts empty and its result
    // replaces m_KerningValues below.
    if (!transfer.IsReading())
        kerning.entries = m_KerningValues;
    transfer.Transfer(kerning, "m_KerningValues", kMetaFlagHidden);
    if (transfer.IsReading())
    {
        // Lookups binary-search the pairs: keep them sorted (unsigned), the first of a key.
        m_KerningValues = std::move(kerning.entries);
        // The sort has to be stable: std::unique keeps the first of each run, which is the first
        // in the file only if equal keys stay in their order.
        std::stable_sort(m_KerningValues.begin(), m_KerningValues.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_KerningValues.erase(std::unique(m_KerningValues.begin(), m_KerningValues.end(),
                                          [](const auto& a, const auto& b) { return a.first == b.first; }),
                              m_KerningValues.end());
    }

    transfer.Transfer(m_GridFont, "m_GridFont", kMetaFlagHidden);
    transfer.Align();
    transfer.Transfer(m_FontData, "m_FontData", kMetaFlagHidden);
    transfer.Align();
    // The size is a float in the file but an int in memory, so it passes through a local and is
    // converted back only when reading.
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", kMetaFlagHidden);
    if (transfer.IsReading())
        m_FontSize = FontSizeFromFile(fontSize);
    transfer.Transfer(m_Ascent, "m_Ascent", kMetaFlagHidden);
    transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kMetaFlagHidden);
    transfer.Transfer(m_FontNames, "m_FontNames", kMetaFlagHidden);
}

IMPLEMENT_OBJECT_SERIALIZE(Font)

void Font::BuildPerCharacterKerning()
{
    m_PerCharacterLookup.clear();
    for (const std::pair<int, float>& entry : m_PerCharacterKerning)
    {
        // Keys are stored the way CharacterToIndex returns them: an entry for 65 with a start
        // offset of 32 gets key 33. Subtracting as unsigned wraps where a signed subtraction could
        // overflow.
        const int key = static_cast<int>(static_cast<unsigned int>(entry.first) -
                                         static_cast<unsigned int>(m_AsciiStartOffset));
        auto at = std::lower_bound(m_PerCharacterLookup.begin(), m_PerCharacterLookup.end(), key,
                                   [](const std::pair<int, float>& a, int k) {
                                       // Compared as unsigned, negative keys sort after the
                                       // positive ones. GetCharacterWidthSlow searches with the
                                       // same comparison and depends on it.
                                       return static_cast<unsigned int>(a.first) < static_cast<unsigned int>(k);
                                   });
        // For a repeated character the first entry wins.
        if (at != m_PerCharacterLookup.end() && at->first == key)
            continue;
        m_PerCharacterLookup.insert(at, std::make_pair(key, entry.second));
    }
}

void Font::BuildGlyphTables()
{
    // Both tables start over, so a reload leaves no glyph of the earlier data behind.
    m_GlyphTable.assign(kGlyphTableSize, CharacterInfo());
    m_GlyphList.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& entry = m_CharacterRects[i];
        // A record without an index takes its position in the list, so the third one gets index 2.
        // The entry is a reference, so the number is also stored in m_CharacterRects.
        if (entry.index == CharacterInfo::kUnsetIndex)
            entry.index = static_cast<unsigned int>(i);
        // Glyphs of the default size and style with an index up to 255 go to the directly indexed
        // table; the others go to the sorted list. FindGlyph makes the same split and must be
        // changed together with this test.
        if (entry.index > 255u || entry.size != 0 || entry.style != 0)
        {
            auto at = std::lower_bound(m_GlyphList.begin(), m_GlyphList.end(), entry,
                                       [](const CharacterInfo& a, const CharacterInfo& key) {
                                           return GlyphKeyLess(a, key.index, key.size, key.style);
                                       });
            if (at != m_GlyphList.end() && at->index == entry.index && at->size == entry.size &&
                at->style == entry.style)
                continue;
            m_GlyphList.insert(at, entry);
        }
        else
            m_GlyphTable[entry.index] = entry;
    }
}

void Font::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    BuildPerCharacterKerning();
    BuildGlyphTables();
    // The problem is only reported and loading goes on, which is why the grid queries test
    // HasGridCells again before dividing.
    if (m_GridFont && !HasGridCells())
    {
        char message[512];
        std::snprintf(message, sizeof message, "Grid font '%s' has no cells (%d x %d).", GetName(), m_FontCountX,
                      m_FontCountY);
        ErrorStringObject(message, GetInstanceID());
    }
    if (IsDynamic())
    {
        // The list of names is never left empty for a dynamic font.
        if (m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            m_FontNames.push_back("Arial");
        }
        StartDynamicBackend();
        ResetCachedTexture();
    }
    // Bit 0 of mode suppresses the refresh. It runs last so that text rebuilt by the hook already
    // sees the new tables.
    if ((mode & 1) == 0)
        RefreshAllTextMeshes();
}

int Font::CharacterToIndex(uint16_t character) const
{
    // With upper-case conversion and an offset of 32, 'a' (97) becomes 65 and then index 33.
    // Without conversion all 16 bits of the character are kept.
    if (m_ConvertCase == kUpperCase || m_ConvertCase == kLowerCase)
        return ConvertCaseOfLowByte(character, m_ConvertCase == kUpperCase) - m_AsciiStartOffset;
    return static_cast<int>(character) - m_AsciiStartOffset;
}

void Font::NormaliseSizeAndStyle(int& size, int& style) const
{
    // Glyphs of the font's own size are filed under size 0. With m_FontSize 16, a request for 16
    // becomes 0 while 12 stays 12.
    if (size == m_FontSize)
        size = 0;
    // After the error a font that is not dynamic falls back to its default glyphs, so the text
    // still appears.
    if (!IsDynamic() && (size != 0 || style != 0))
    {
        ErrorStringObject(kOverrideError, GetInstanceID());
        size = 0;
        style = 0;
    }
}

const CharacterInfo* Font::FindGlyph(unsigned int index, int size, int style) const
{
    // This path returns a record even for a character that has no glyph, in which case it is a
    // default-constructed one. Null can only come from the list search below, so callers that need
    // to know whether a glyph exists must look further, as HasCharacter does.
    if (index <= 255u && size == 0 && style == 0)
        return &m_GlyphTable[index];
    auto at = std::lower_bound(m_GlyphList.begin(), m_GlyphList.end(), index,
                               [size, style](const CharacterInfo& a, unsigned int i) {
                                   return GlyphKeyLess(a, i, size, style);
                               });
    if (at != m_GlyphList.end() && at->index == index && at->size == size && at->style == style)
        return &*at;
    return nullptr;
}

void Font::GetCharacterRenderInfoSlow(uint16_t character, int size, int style, Rectf& vert, Rectf& uv,
                                      bool& flipped) const
{
    const int index = CharacterToIndex(character);
    flipped = false;
    if (m_GridFont)
    {
        vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        // Without cells the divisions below would divide by zero, so both rectangles come back
        // empty.
        if (!HasGridCells())
        {
            uv = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
            vert = uv;
            return;
        }
        const float c = 1.0f / static_cast<float>(m_FontCountX);
        const float r = 1.0f / static_cast<float>(m_FontCountY);
        // Cells are numbered along the rows. In a 16 by 16 grid index 33 is column 1, row 2, which
        // gives left 0.0625, top 0.875 and bottom 0.8125.
        const int column = static_cast<int16_t>(index % m_FontCountX);
        const int row = static_cast<int16_t>(index / m_FontCountX);
        const float left = static_cast<float>(column) * c;
        // Row 0 is the top of the texture while the v coordinate grows upwards, hence the
        // subtraction from 1.
        const float top = 1.0f - static_cast<float>(row) * r;
        const float bottom = top - r;
        // Width and height are both differences of rounded edges, so the width can differ from c
        // in its last bits.
        uv = Rectf(left, bottom, (c + left) - left, top - bottom);
        return;
    }
    NormaliseSizeAndStyle(size, style);
    if (const CharacterInfo* glyph = FindGlyph(static_cast<unsigned int>(index), size, style))
    {
        vert = glyph->vert;
        uv = glyph->uv;
        flipped = glyph->flipped;
        return;
    }
    // An unknown glyph gives an empty quad rather than an error.
    vert = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    uv = vert;
}

float Font::GetCharacterWidthSlow(uint16_t character, int size, int style) const
{
    const int index = CharacterToIndex(character);
    if (m_GridFont)
    {
        // Grid widths are in cells: a character with an entry of 0.5 and a kerning of 1.2 is 0.6
        // wide, and one without an entry counts as a full cell, 1.2.
        auto at = std::lower_bound(m_PerCharacterLookup.begin(), m_PerCharacterLookup.end(), index,
                                   [](const std::pair<int, float>& a, int k) {
                                       return static_cast<unsigned int>(a.first) < static_cast<unsigned int>(k);
                                   });
        if (at != m_PerCharacterLookup.end() && at->first == index)
            return at->second * m_Kerning;
        return m_Kerning;
    }
    NormaliseSizeAndStyle(size, style);
    if (const CharacterInfo* glyph = FindGlyph(static_cast<unsigned int>(index), size, style))
        return glyph->width * m_Kerning;
    return 0.0f;
}

float Font::GetTabWidth() const
{
    // A grid font uses the width of the tab character itself (9), other fonts that of a space
    // (32).
    return GetCharacterWidth(m_GridFont ? 9 : 32, 0, 0);
}

float Font::GetLineSpacing(int size) const
{
    // Spacing grows in proportion to the size: 20 at font size 16 becomes 30 at size 24. Size 0
    // means the font's own size, and a font size of 0 would divide by zero; both give the spacing
    // unscaled.
    if (size != 0 && m_FontSize != 0)
        return m_LineSpacing * static_cast<float>(size) / static_cast<float>(m_FontSize);
    return m_LineSpacing;
}

const float* Font::FindKerningPair(uint16_t left, uint16_t right) const
{
    const KerningPair key(left, right);
    auto at = std::lower_bound(m_KerningValues.begin(), m_KerningValues.end(), key,
                               [](const std::pair<KerningPair, float>& a, const KerningPair& k) { return a.first < k; });
    // Returning a pointer lets callers tell a pair stored with the value 0 from no pair at all.
    if (at != m_KerningValues.end() && at->first == key)
        return &at->second;
    return nullptr;
}

bool Font::HasCharacter(uint16_t character, int size, int style)
{
    // A negative index turns into a very large unsigned one, so the grid test below rejects it
    // without a separate check.
    const unsigned int index = static_cast<unsigned int>(CharacterToIndex(character));
    if (m_GridFont)
    {
        if (!HasGridCells())
            return false;
        // The product is formed in 64 bits because two large int counts could overflow 32. With 16
        // by 16 cells, index 255 is present and 256 is not.
        return static_cast<uint64_t>(index) <
               static_cast<uint64_t>(m_FontCountX) * static_cast<uint64_t>(m_FontCountY);
    }
    NormaliseSizeAndStyle(size, style);
    // The glyph records belong to this object, which is not const here, so removing the const that
    // FindGlyph adds is valid.
    CharacterInfo* glyph = const_cast<CharacterInfo*>(FindGlyph(index, size, style));
    if (glyph == nullptr)
        return false;
    // The address tells which store the glyph came from. A table slot exists for each index, so
    // zero width marks it as unused; a list record is there only because it was loaded and counts
    // even with zero width.
    if (glyph >= m_GlyphTable.data() && glyph < m_GlyphTable.data() + m_GlyphTable.size() && glyph->width == 0.0f)
        return false;
    glyph->lastUsedInFrame = GetPlayerLoopFrameCounter();
    return true;
}

bool Font::HasCharacterForScripting(uint16_t character)
{
    // For a dynamic font the backend alone decides, and the stored glyphs are not consulted.
    if (IsDynamic())
        return DynamicFontNull::CanSupplyGlyph(character);
    return HasCharacter(character, 0, 0);
}

bool Font::CacheFontForText(const uint16_t* characters, int count, int size, int style)
{
    // Other fonts have their glyphs from loading, so there is nothing to prepare.
    if (!IsDynamic())
        return true;
    if (ResolveTexture2D(m_Texture) == nullptr && !ResetCachedTexture())
        return false;
    (void)size;
    (void)style;
    for (int i = 0; i < count; ++i)
        if (DynamicFontNull::CanSupplyGlyph(characters[i]))
        {
            // No backend on this platform supplies glyphs, so nothing is ever added here.
        }
    return true;
}

float Font::GetGridPixelScale() const
{
    if (!m_GridFont)
        return 1.0f;
    Texture* texture = m_Texture.Resolve();
    if (texture == nullptr)
    {
        static FastPropertyName mainTex;
        // The name is static and looked up on the first call that gets here, then reused by all
        // fonts.
        if (mainTex.index == FastPropertyName::kNotInitialized)
            mainTex.Init("_MainTex");
        // A font without a texture of its own falls back to the main texture of its material.
        if (Tovak::Material* material = m_DefaultMaterial.Resolve())
            texture = material->GetTexture(mainTex);
    }
    if (texture == nullptr)
    {
        ErrorStringObject("Unable to find texture for font", GetInstanceID());
        return 1.0f;
    }
    if (!HasGridCells())
        return 1.0f;
    // A texture 256 pixels wide with 16 columns has 16 pixels per cell and a scale of 0.0625. The
    // division is an integer one, so a texture narrower than its column count gives 0, which is
    // caught below.
    const int pixelsPerCell = texture->GetDataWidth() / m_FontCountX;
    if (pixelsPerCell == 0)
        return 1.0f;
    return 1.0f / static_cast<float>(pixelsPerCell);
}

void Font::SetFontNames(const std::vector<std::string>& names)
{
    if (!IsDynamic())
    {
        ErrorStringObject("Font.names can only be set for dynamic fonts.", GetInstanceID());
        return;
    }
    m_FontNames = names;
    // The backend is shut down before it is started again with the new names, and the glyph cache
    // is cleared last.
    DynamicFontNull::Shutdown();
    StartDynamicBackend();
    ResetCachedTexture();
}

void Font::StartDynamicBackend()
{
    ErrorStringObject("Dynamic Font Rendering is not supported on this platform!", GetInstanceID());
}

bool Font::ResetCachedTexture()
{
    Texture2D* texture = ResolveTexture2D(m_Texture);
    if (texture == nullptr)
        return false;
    texture->SetIsUnreloadable(true);
    // The texture is set up again only when its size differs; otherwise its storage is kept and
    // just overwritten with zeros.
    if (texture->GetDataWidth() != m_TexWidth || texture->GetDataHeight() != m_TexHeight)
    {
        if (!texture->InitTexture(m_TexWidth, m_TexHeight, kTexFormatAlpha8, 0, 1))
            return false;
        texture->UpdateImageData();
    }
    // Alpha8 takes one byte per pixel: 32 by 32 needs 1024 bytes and fits the stack buffer, 64 by
    // 64 needs 4096 and is allocated.
    const size_t bytes = static_cast<size_t>(m_TexWidth) * static_cast<size_t>(m_TexHeight);
    uint8_t small[2000];
    uint8_t* zeros = small;
    if (bytes >= sizeof small)
        zeros = static_cast<uint8_t*>(TOVAK_MALLOC_ALIGNED(kMemFontTemp, bytes, 16));
    if (zeros != nullptr)
    {
        std::memset(zeros, 0, bytes);
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros, static_cast<int>(bytes), 0, 0, 0,
                                              m_TexWidth, m_TexHeight, kTexFormatAlpha8);
        if (zeros != small)
            TOVAK_FREE(kMemFontTemp, zeros);
    }
    // Packing starts over to match the cleared texture: no area is taken and the one free point is
    // the corner at (0, 0).
    m_OccupiedRects.clear();
    m_FreePoints.assign(1, std::make_pair(0, 0));
    TextMeshGenerator2::Flush();
    return true;
}

Texture* Font::GetTexture() const
{
    return m_Texture.Resolve();
}

void Font::SetTexture(Texture* texture)
{
    m_Texture = texture;
}

Tovak::Material* Font::GetMaterial() const
{
    return m_DefaultMaterial.Resolve();
}

void Font::SetMaterial(Tovak::Material* material)
{
    m_DefaultMaterial = material;
}

Font* GetBuiltinFont()
{
    // The cast relies on the class ID passed in the request, and a null result stays null.
    return static_cast<Font*>(GetDefaultResourceManager().GetResource(Font::GetClassIDStatic(), "Arial.ttf"));
}

void SetRefreshAllTextMeshesHook(RefreshAllTextMeshesHook hook)
{
    // There is a single hook: a later call replaces the earlier one, and null switches refreshing
    // off.
    s_RefreshAllTextMeshes = hook;
}

void RefreshAllTextMeshes()
{
    if (s_RefreshAllTextMeshes != nullptr)
        s_RefreshAllTextMeshes();
}

void RegisterFontClass()
{
    RegisterClassAfterBase<Font>(&RegisterNamedObjectClass, false);
}

void RegisterFontCallbacks()
{
    RegisterClassCallbacks(Font::GetClassIDStatic(), &RegisterFontClass, nullptr, nullptr);
}
