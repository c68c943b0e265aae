/*
 * Draws textures as screen rectangles cut into three by three cells, whose borders keep their
 * pixel size while the middle stretches. A GUITexture element draws with the shared material's
 * shader and its own property sheet, and uses GUILayerDrawState to avoid repeating lookups, matrix
 * loads and passes within a layer. The sheet depends on the texture's size and mip limit, so the
 * element caches both and rebuilds the sheet when a draw finds them changed. The free
 * DrawGUITexture functions draw at once with any material, with y pointing down, and keep no layer
 * state. Both paths share the vertex format, the edge rounding and the border coordinates.
 */
#include "Runtime/GUI/GUITexture.h"

#include "External/shaderlang/Library/properties.h"
#include "External/shaderlang/Library/texenv.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix4x4f.h"
#include "Runtime/Math/Vector2f.h"
#include "Runtime/Math/Vector3f.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

namespace
{
constexpr const char* kGUITextureSource = "Runtime/GUI/GUITexture";
constexpr const char* kGUITextureShader = "Internal-GUITexture.shader";
constexpr int kMaterialHideFlags = 13;
// Position, colour bytes and first texture coordinate.
constexpr std::uint32_t kVertexChannels = 1u | 4u | 8u;

// Shared by the elements and by DrawGUITexture calls that pass no material. It is resolved at each
// use, so a material that has gone away is made again.
PPtr<Tovak::Material> s_Material;
// Limits the missing-shader message to one until the class cleanup clears it, since the lookup is
// repeated for as long as there is no material.
bool s_ReportedMissingShader = false;

// The field order must agree with kVertexChannels and with WriteBordered, whose vector path writes
// these vertices as raw floats.
struct GUIVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
// Four vertices of 24 bytes are the 24 floats that WriteBordered stores per row; another size or
// offset would scramble them.
static_assert(sizeof(GUIVertex) == 24 && offsetof(GUIVertex, color) == 12 && offsetof(GUIVertex, uv) == 16,
              "GUI texture vertices are position, colour bytes and uv in 24 bytes");

FastPropertyName MainTexName()
{
    // Looked up per use: the name registry may be rebuilt between runs of the shader library.
    FastPropertyName name;
    name.Init("_MainTex");
    return name;
}

// Rounds half up with the mathematical floor; a NaN or infinite edge stays as it is.
float RoundEdge(float v)
{
    // For example 2.5 gives 3 and -2.5 gives -2, so halves go up on both sides of zero.
    return std::floor(v + 0.5f);
}

// RoundEdge of four edges at once, with the same results.
void RoundEdges(const float in[4], float out[4])
{
#if defined(__SSE2__)
    const __m128 v = _mm_add_ps(_mm_loadu_ps(in), _mm_set1_ps(0.5f));
    // Truncated, then one less where that went up (negative fractions); the sum is never -0.
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    // An edge of -2.3 shows the step: v is -1.8, truncation gives -1, which is above v, so 1 is
    // taken off and the result is -2, as floor gives.
    const __m128 floored = _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, v), _mm_set1_ps(1.0f)));
    // From 2^23 on every float is whole (and past 2^31 the conversion fails): those, infinities
    // and NaN stay as they are.
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), v);
    // A comparison with NaN is false, so NaN lanes fall outside the mask just as large values do.
    const __m128 small = _mm_cmplt_ps(magnitude, _mm_set1_ps(8388608.0f));
    // Picks per lane: the floored value where the mask is set, v itself elsewhere.
    _mm_storeu_ps(out, _mm_or_ps(_mm_and_ps(small, floored), _mm_andnot_ps(small, v)));
#else
    for (int i = 0; i < 4; ++i)
        out[i] = RoundEdge(in[i]);
#endif
}

// A border in texels as a fraction of the texture: 8 of 64 is 0.125. A size of 0 gives 0 instead
// of a division by zero.
float TexelOffset(int border, int size)
{
    return size != 0 ? static_cast<float>(border) / static_cast<float>(size) : 0.0f;
}

// The master limit drops top mip levels, so it concerns textures that have mips; the others count
// as limit 0 and do not need a new sheet when the limit changes.
int TextureLimitOf(const Texture& texture)
{
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}

// Scripts may set any master limit: the shift stays defined.
int ClampedShift(int limit)
{
    return std::clamp(limit, 0, 31);
}

// Scale of a 2D texture whose data sits in a larger power-of-two device texture; false for
// every other texture.
bool NonPowerOfTwoScale(const Texture& texture, int dataWidth, int dataHeight, float& sx, float& sy)
{
    // Returning false leaves sx and sy untouched; SetupMainTex relies on that, having put the
    // texture's UV scale in them.
    if (texture.GetDimension() != 2 || (IsPowerOfTwo(static_cast<std::uint32_t>(dataWidth)) &&
                                        IsPowerOfTwo(static_cast<std::uint32_t>(dataHeight))))
        return false;
    const int l = ClampedShift(TextureLimitOf(texture));
    // Device size and data size are shifted alike, so the ratio describes the level that is really
    // used.
    const int deviceWidth = texture.GetGLWidth() >> l;
    const int deviceHeight = texture.GetGLHeight() >> l;
    // Data 100 wide in a device texture 128 wide gives 0.78125; with a limit of 1 it is 50 / 64,
    // the same. A device size shifted down to 0 gives 1 in place of a division by zero.
    sx = deviceWidth > 0 ? static_cast<float>(dataWidth >> l) / static_cast<float>(deviceWidth) : 1.0f;
    sy = deviceHeight > 0 ? static_cast<float>(dataHeight >> l) / static_cast<float>(deviceHeight) : 1.0f;
    sx *= texture.GetUVScaleX();
    sy *= texture.GetUVScaleY();
    return true;
}

// _MainTex of the sheet takes the texture; a non-power-of-two 2D texture is rebound to its
// unscaled device texture with the scale. The scale-and-offset vector gets the scale when
// alwaysScale, else (1, 1, 0, 0) for other textures.
void SetupMainTex(ShaderLang::PropertySheet& sheet, Texture& texture, int dataWidth, int dataHeight, bool alwaysScale)
{
    const FastPropertyName mainTex = MainTexName();
    sheet.SetTexture(mainTex, &texture);
    ShaderLang::PropertySheet::TexEntry* entry = &sheet.GetOrCreateTexEntry(mainTex);
    if (entry == nullptr || entry->texEnv == nullptr)
        return;
    // Starting values for a texture that needs no rebinding; NonPowerOfTwoScale replaces them when
    // it returns true.
    float sx = texture.GetUVScaleX();
    float sy = texture.GetUVScaleY();
    const bool scaled = NonPowerOfTwoScale(texture, dataWidth, dataHeight, sx, sy);
    if (scaled)
    {
        // Replaces the binding SetTexture made above, so it has to come after it.
        entry->texEnv->SetTexture(texture.GetUnscaledTextureID(), texture.GetDimension(), &texture, entry->scaleOffset);
        entry->texEnv->SetUVScale(sx, sy);
    }
    if (entry->scaleOffset != nullptr)
        *entry->scaleOffset = scaled || alwaysScale ? Vector4f(sx, sy, 0.0f, 0.0f) : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}

// Cell (r, c), i = 4r + c: (i, i + 4, i + 1) and (i + 1, i + 4, i + 5), cells row by row.
constexpr std::array<std::uint16_t, 54> MakeBorderedIndices()
{
    std::array<std::uint16_t, 54> indices{};
    size_t n = 0;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const int i = 4 * row + column;
            // Cell (0, 0) gives 0, 4, 1, 1, 4, 5 and the last cell, with i = 10, gives 10, 14, 11,
            // 11, 14, 15: nine cells of six indices fill the 54.
            for (int offset : {0, 4, 1, 1, 4, 5})
                indices[n++] = static_cast<std::uint16_t>(i + offset);
        }
    return indices;
}
// Built at compile time and copied whole for each bordered rectangle, as the indices do not depend
// on its size or borders.
constexpr std::array<std::uint16_t, 54> kBorderedIndices = MakeBorderedIndices();

// The 16 vertices and 54 indices of a bordered rectangle; rows as given, bottom row first in
// the vertex order.
inline void WriteBordered(GUIVertex* vertices, std::uint16_t* indices, const float xs[4], const float ys[4],
                          const float us[4], const float vs[4], ColorRGBA32 color)
{
#if defined(__SSE2__)
    // A row of four vertices is 24 floats, six stores: (x0 y 0 c) (u0 v x1 y) (0 c u1 v)
    // (x2 y 0 c) (u2 v x3 y) (0 c u3 v). The columns give x, u and the colour, the row y and v,
    // each in lanes the other leaves zero, so one OR of the two makes each store.
    float colorBits;
    // Carries the four colour bytes in a float lane unchanged. The lane is combined with OR and
    // never used in arithmetic, which could alter the bits.
    std::memcpy(&colorBits, &color, sizeof(colorBits));
    const __m128 c0 = _mm_setr_ps(xs[0], 0.0f, 0.0f, colorBits);
    const __m128 c1 = _mm_setr_ps(us[0], 0.0f, xs[1], 0.0f);
    const __m128 c2 = _mm_setr_ps(0.0f, colorBits, us[1], 0.0f);
    const __m128 c3 = _mm_setr_ps(xs[2], 0.0f, 0.0f, colorBits);
    const __m128 c4 = _mm_setr_ps(us[2], 0.0f, xs[3], 0.0f);
    const __m128 c5 = _mm_setr_ps(0.0f, colorBits, us[3], 0.0f);
    float* out = reinterpret_cast<float*>(vertices);
    for (int row = 0; row < 4; ++row, out += 24)
    {
        // 0.0f has all bits clear, so the OR in the stores keeps the other operand's lane exactly.
        const __m128 y = _mm_setr_ps(0.0f, ys[row], 0.0f, 0.0f);
        const __m128 vy = _mm_setr_ps(0.0f, vs[row], 0.0f, ys[row]);
        const __m128 v = _mm_setr_ps(0.0f, 0.0f, 0.0f, vs[row]);
        _mm_storeu_ps(out, _mm_or_ps(c0, y));
        _mm_storeu_ps(out + 4, _mm_or_ps(c1, vy));
        _mm_storeu_ps(out + 8, _mm_or_ps(c2, v));
        _mm_storeu_ps(out + 12, _mm_or_ps(c3, y));
        _mm_storeu_ps(out + 16, _mm_or_ps(c4, vy));
        _mm_storeu_ps(out + 20, _mm_or_ps(c5, v));
    }
#else
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // The same order as the vector path, vertex 4 * row + column, which the index table
            // depends on.
            GUIVertex& vertex = vertices[4 * row + column];
            vertex.position = Vector3f(xs[column], ys[row], 0.0f);
            vertex.color = color;
            vertex.uv = Vector2f(us[column], vs[row]);
        }
#endif
    std::memcpy(indices, kBorderedIndices.data(), sizeof(kBorderedIndices));
}

// start, start + the first border's texels, end - the second border's, end.
void EdgeTexCoords(float start, float extent, int first, int second, int size, float out[4])
{
    // With start 0, extent 1, borders 8 and 16 and size 64 the result is 0, 0.125, 0.75, 1.
    const float end = start + extent;
    out[0] = start;
    out[1] = start + TexelOffset(first, size);
    out[2] = end - TexelOffset(second, size);
    out[3] = end;
}

// The four vertical grid lines of a rectangle, each position paired with its u at the same index.
struct Columns
{
    float xs[4];
    float us[4];
};

Columns MakeColumns(const Rectf& rect, const Rectf& uv, int left, int right, int textureWidth)
{
    Columns columns;
    const float xMin = RoundEdge(rect.x);
    const float xMax = RoundEdge(rect.x + rect.width);
    columns.xs[0] = xMin;
    columns.xs[1] = xMin + static_cast<float>(left);
    columns.xs[2] = xMax - static_cast<float>(right);
    columns.xs[3] = xMax;
    EdgeTexCoords(uv.x, uv.width, left, right, textureWidth, columns.us);
    return columns;
}

// The bottom border goes in first, so vs[0] belongs to the bottom edge, matching the bottom-first
// rows that WriteBordered is given.
void RowTexCoords(const Rectf& uv, int top, int bottom, int textureHeight, float vs[4])
{
    EdgeTexCoords(uv.y, uv.height, bottom, top, textureHeight, vs);
}

} // namespace

Tovak::Material* GetGUITextureMaterial()
{
    // Once made, the material is found here and the shader lookup below is skipped.
    if (Tovak::Material* material = s_Material.Resolve())
        return material;
    Shader* shader = GetBuiltinResource<Shader>(kGUITextureShader);
    if (shader == nullptr)
    {
        if (!s_ReportedMissingShader)
            LogMessage("GUI texture shader 'Internal-GUITexture.shader' is not in the built-in resources.", 0,
                       kGUITextureSource, __LINE__, kLogModeError);
        s_ReportedMissingShader = true;
        return nullptr;
    }
    Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(shader, kMaterialHideFlags);
    s_Material = material;
    return material;
}

GUITexture::GUITexture(MemoryLabel label, ObjectCreationMode mode) : GUIElement(label, mode)
{
    m_CachedTextureLimit = Texture::GetMasterTextureLimit();
}

GUITexture::~GUITexture()
{
    ReleaseSheet();
}

// Gives the sheet back through Release and clears the pointer, so calling it again does nothing.
// The destructor and each rebuild use it.
void GUITexture::ReleaseSheet()
{
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    m_Sheet = nullptr;
}

void GUITexture::ResetDefaults()
{
    Super::ResetDefaults();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

// The sheet and the cached size and limit are not stored; AfterLoad and the first draw derive them
// from the texture.
template <class TransferFunction>
void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture", kMetaFlagSetting);
    transfer.Transfer(m_Color, "m_Color", kMetaFlagSetting);
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

IMPLEMENT_OBJECT_SERIALIZE(GUITexture)

void GUITexture::AfterLoad(int mode)
{
    Super::AfterLoad(mode);
    // Uses the cached size as it stands. The first draw compares it with the texture's real size
    // and builds the sheet again if they differ.
    BuildPropertySheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Resolve();
}

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
    if (texture != nullptr)
    {
        // The cache must be filled before BuildPropertySheet runs, as the sheet's scale is
        // computed from these values and not from the texture.
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedTextureLimit = TextureLimitOf(*texture);
    }
    else
        m_CachedTextureLimit = Texture::GetMasterTextureLimit();
    BuildPropertySheet();
}

void GUITexture::BuildPropertySheet()
{
    Tovak::Material* material = GetGUITextureMaterial();
    Texture* texture = m_Texture.Resolve();
    // A texture that does not resolve leaves the old sheet in place; the draw returns for such a
    // texture before it reaches the sheet.
    if (texture == nullptr)
        return;
    ReleaseSheet();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    m_Sheet = shader != nullptr ? shader->CreatePropertySheet() : nullptr;
    // With no sheet, or with a shader that has no _MainTex entry, there is nothing to fill in; in
    // the second case the new sheet is kept as created.
    if (m_Sheet == nullptr || m_Sheet->FindTexEntry(MainTexName()) == nullptr)
        return;
    SetupMainTex(*m_Sheet, *texture, m_CachedWidth, m_CachedHeight, false);
}

namespace
{
// World position and lossy scale. A root's position is its local one; an unrotated root's scale
// is its finite local scale, zeros made positive as the world walk's sums make them. Everything
// else takes the walk.
[[gnu::always_inline]] inline void WorldPositionAndScale(Transform* transform, Vector3f& p, Vector3f& s)
{
    if (transform == nullptr)
    {
        p = Vector3f(0.0f, 0.0f, 0.0f);
        s = Vector3f(1.0f, 1.0f, 1.0f);
        return;
    }
    if (transform->GetParent() != nullptr)
    {
        p = transform->GetPosition();
        s = transform->GetLossyScale();
        return;
    }
    p = transform->GetLocalPosition();
    const Quaternionf& q = transform->GetLocalRotation();
    const Vector3f& local = transform->GetLocalScale();
    // Compares bits because -0 == 0 is true for floats: a rotation holding a -0 is sent to the
    // full walk, so the shortcut is taken just for the exact identity.
    if (std::bit_cast<std::uint32_t>(q.x) == 0 && std::bit_cast<std::uint32_t>(q.y) == 0 &&
        std::bit_cast<std::uint32_t>(q.z) == 0 && q.w == 1.0f && std::isfinite(local.x) && std::isfinite(local.y) &&
        std::isfinite(local.z))
        s = Vector3f(local.x + 0.0f, local.y + 0.0f, local.z + 0.0f);
    else
        s = transform->GetLossyScale();
}
} // namespace

// The position is the centre and the scale the size, both as fractions of the camera rectangle;
// the pixel inset moves the result and adds to its size. With cw = 800, p.x = 0.5, s.x = 0.25 and
// an inset of x 10, width 20, xMin is 310 and xMax 530. At scale 0 the size is the inset's alone.
[[gnu::always_inline]] inline Rectf GUITexture::ScreenRectOf(Transform* transform, const Rectf& cameraRect) const
{
    Vector3f p;
    Vector3f s;
    WorldPositionAndScale(transform, p, s);
    const float cw = cameraRect.width;
    const float ch = cameraRect.height;
    const float xMin = m_PixelInset.x + cw * (p.x - s.x * 0.5f);
    const float xMax = cw * (p.x + s.x * 0.5f) + m_PixelInset.x + m_PixelInset.width;
    const float yMin = m_PixelInset.y + ch * (p.y - s.y * 0.5f);
    const float yMax = ch * (p.y + s.y * 0.5f) + m_PixelInset.y + m_PixelInset.height;
    return Rectf(xMin, yMin, xMax - xMin, yMax - yMin);
}

Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    return ScreenRectOf(GetElementTransform(), cameraRect);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    RenderAloneInOwnLayerState(cameraRect);
}

void GUITexture::RenderGUIElementInLayer(GUILayerDrawState& state)
{
    const int textureID = m_Texture.GetInstanceID();
    // A run of elements with one texture resolves it once. ID 0 does not count as a match, so an
    // element without a texture cannot pick up what an earlier one left in the state.
    if (textureID == 0 || textureID != state.resolvedTexture)
    {
        Texture* resolved = m_Texture.Resolve();
        if (resolved == nullptr)
            return;
        state.resolvedTexture = textureID;
        state.texture = resolved;
        state.textureWidth = resolved->GetDataWidth();
        state.textureHeight = resolved->GetDataHeight();
        state.textureLimit = TextureLimitOf(*resolved);
    }
    const int dataWidth = state.textureWidth;
    const int dataHeight = state.textureHeight;
    // Catches a resized texture and a changed master limit, either of which makes the sheet's
    // scale stale. It must run before the sheet is compared or applied below.
    if (dataWidth != m_CachedWidth || dataHeight != m_CachedHeight || state.textureLimit != m_CachedTextureLimit)
    {
        m_CachedWidth = dataWidth;
        m_CachedHeight = dataHeight;
        m_CachedTextureLimit = state.textureLimit;
        BuildPropertySheet();
    }
    // The flag, and not the pointer, marks the lookup as done, so a missing material is looked up
    // once per layer state and not once per element.
    if (!state.sharedResolved)
    {
        state.sharedMaterial = GetGUITextureMaterial();
        state.sharedShader = state.sharedMaterial != nullptr ? state.sharedMaterial->GetShader() : nullptr;
        state.sharedResolved = true;
    }
    Shader* shader = state.sharedShader;
    GfxDevice& device = GetGfxDevice();
    if (state.vbo == nullptr)
        state.vbo = device.GetDynamicVBO();
    DynamicVBO* vbo = state.vbo;
    if (shader == nullptr || vbo == nullptr)
        return;

    const Rectf& cameraRect = state.cameraRect;
    // Consecutive texture elements share one set of matrices, because their positions go into the
    // vertices; a text element clears this flag when it sets its own view.
    if (!state.pixelMatricesLoaded)
    {
        if (!state.matricesSaved)
        {
            state.saved.Save();
            state.matricesSaved = true;
        }
        // After a pixel-correct text only its view needs undoing.
        if (state.projection == GUILayerDrawState::kProjectionPixels)
            device.SetViewMatrix(Matrix4x4f::identity);
        else
            LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true, false);
        state.pixelMatricesLoaded = true;
        state.projection = GUILayerDrawState::kProjectionPixels;
    }

    void* vertices = nullptr;
    void* indices = nullptr;
    if (vbo->GetChunk(kVertexChannels, 16, 54, DynamicVBO::kDrawIndexedTriangles, &vertices, &indices) &&
        vertices != nullptr && indices != nullptr)
    {
        const Rectf rect = ScreenRectOf(state.transform, cameraRect);
        // Ordered as x min, x max, y min, y max; the column and row arrays below pick the rounded
        // edges by these positions.
        const float raw[4] = {rect.x, rect.x + rect.width, rect.y, rect.y + rect.height};
        float edges[4];
        RoundEdges(raw, edges);
        const float xs[4] = {edges[0], edges[0] + static_cast<float>(m_LeftBorder),
                             edges[1] - static_cast<float>(m_RightBorder), edges[1]};
        // y points up here, so the bottom row is at the smallest y and the bottom border is added
        // to it. DrawGUITexture works the other way round.
        const float ys[4] = {edges[2], edges[2] + static_cast<float>(m_BottomBorder),
                             edges[3] - static_cast<float>(m_TopBorder), edges[3]};
        // Elements of one look share their texture coordinates.
        const int key[6] = {m_LeftBorder, m_RightBorder, m_TopBorder, m_BottomBorder, dataWidth, dataHeight};
        // The key is made of ints without padding, so a byte comparison is exact. It holds all
        // that the two EdgeTexCoords calls depend on, and anything new they use must join it.
        if (!state.texCoordsValid || std::memcmp(key, state.texCoordsKey, sizeof(key)) != 0)
        {
            EdgeTexCoords(0.0f, 1.0f, m_LeftBorder, m_RightBorder, dataWidth, state.us);
            EdgeTexCoords(0.0f, 1.0f, m_BottomBorder, m_TopBorder, dataHeight, state.vs);
            std::memcpy(state.texCoordsKey, key, sizeof(key));
            state.texCoordsValid = true;
        }
        // Converts the colour to bytes again just when its bits differ from the previous
        // element's.
        if (!state.colorValid || std::memcmp(&m_Color, &state.color, sizeof(m_Color)) != 0)
        {
            state.color = m_Color;
            state.color32 = ColorRGBA32(m_Color);
            state.colorValid = true;
        }
        WriteBordered(static_cast<GUIVertex*>(vertices), static_cast<std::uint16_t*>(indices), xs, ys, state.us,
                      state.vs, state.color32);
        vbo->ReleaseChunk(16, 54);
        // The colour is not compared because it travels in the vertices, so differently tinted
        // elements can share a pass. Size and limit are, because they decide the scale in the
        // sheet; a null sheet takes the full path.
        if (m_Sheet != nullptr && state.appliedTexture != 0 && state.appliedTexture == textureID && state.appliedWidth == m_CachedWidth &&
            state.appliedHeight == m_CachedHeight && state.appliedLimit == m_CachedTextureLimit)
        {
            // The previous element applied the same one pass with a sheet equal to this one's.
            vbo->DrawChunk(*state.appliedChannels, 18);
            return;
        }
        // Applying a pass overwrites the device state that either record describes, so both are
        // dropped before the loop. Otherwise a later text could skip its own pass and draw with
        // this shader.
        state.appliedTexture = 0;
        state.appliedTextMaterial = 0;
        const int passCount = shader->GetFirstSubShaderPassCount();
        for (int pass = 0; pass < passCount; ++pass)
            if (const ChannelAssigns* channels = shader->ApplyPass(0, pass, m_Sheet))
            {
                vbo->DrawChunk(*channels, 18);
                // With more than one pass the device is left holding the last one, so a single
                // draw could not repeat the element; nothing is recorded then.
                if (passCount == 1 && m_Sheet != nullptr)
                {
                    state.appliedTexture = textureID;
                    state.appliedWidth = m_CachedWidth;
                    state.appliedHeight = m_CachedHeight;
                    state.appliedLimit = m_CachedTextureLimit;
                    state.appliedChannels = channels;
                }
            }
    }
}

// Draws at once with whatever matrices the device holds, without saving or setting any. A null
// texture is logged as an error, while a missing material or buffer ends the call silently.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& uvRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Tovak::Material* material)
{
    Tovak::Material* shared = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        LogMessage("DrawGUITexture: texture is null", 0, kGUITextureSource, __LINE__, kLogModeError);
        return;
    }
    if (material == nullptr)
        material = shared;
    DynamicVBO* vbo = GetGfxDevice().GetDynamicVBO();
    if (material == nullptr || vbo == nullptr)
        return;

    // Without borders the eight outer cells would be empty, so one quad of 4 vertices and 6
    // indices does instead of 16 and 54.
    const bool plain = leftBorder == 0 && rightBorder == 0 && topBorder == 0 && bottomBorder == 0;
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (!vbo->GetChunk(kVertexChannels, plain ? 4 : 16, plain ? 6 : 54, DynamicVBO::kDrawIndexedTriangles,
                       &vertexMemory, &indexMemory) ||
        vertexMemory == nullptr || indexMemory == nullptr)
        return;
    GUIVertex* vertices = static_cast<GUIVertex*>(vertexMemory);
    std::uint16_t* indices = static_cast<std::uint16_t*>(indexMemory);
    const Columns columns = MakeColumns(screenRect, uvRect, leftBorder, rightBorder, texture->GetDataWidth());
    const float yMin = RoundEdge(screenRect.y);
    const float yMax = RoundEdge(screenRect.y + screenRect.height);
    float vs[4];
    RowTexCoords(uvRect, topBorder, bottomBorder, texture->GetDataHeight(), vs);
    if (plain)
    {
        const float uMin = uvRect.x;
        const float uMax = uvRect.x + uvRect.width;
        // Bottom left, bottom right, top left, top right, with the bottom at yMax. Since the
        // borders are 0, vs[0] and vs[3] are the two ends of the uv rectangle.
        const GUIVertex quad[4] = {{Vector3f(columns.xs[0], yMax, 0.0f), color, Vector2f(uMin, vs[0])},
                                   {Vector3f(columns.xs[3], yMax, 0.0f), color, Vector2f(uMax, vs[0])},
                                   {Vector3f(columns.xs[0], yMin, 0.0f), color, Vector2f(uMin, vs[3])},
                                   {Vector3f(columns.xs[3], yMin, 0.0f), color, Vector2f(uMax, vs[3])}};
        std::memcpy(vertices, quad, sizeof(quad));
        // Winds both triangles as the bordered cells do, with the second row starting at vertex 2
        // instead of 4.
        const std::uint16_t quadIndices[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(indices, quadIndices, sizeof(quadIndices));
        vbo->ReleaseChunk(4, 6);
    }
    else
    {
        // y down: the first row is the bottom edge of the rectangle, at its largest y.
        const float ys[4] = {yMax, yMax - static_cast<float>(bottomBorder), yMin + static_cast<float>(topBorder),
                             yMin};
        // For y = 100, height 50, top border 4 and bottom border 6 the rows passed are 150, 144,
        // 104, 100.
        WriteBordered(vertices, indices, columns.xs, ys, columns.us, vs, color);
        vbo->ReleaseChunk(16, 54);
    }

    // Comes before GetProperties, whose sheet is about to be changed and then used by the passes.
    material->BuildProperties();
    // Writes into the material's own properties, so the texture stays set there after the draw and
    // each call has to set its own. The last argument keeps the texture's UV scale for
    // power-of-two sizes too.
    SetupMainTex(material->GetProperties(), *texture, texture->GetDataWidth(), texture->GetDataHeight(), true);
    const int passCount = material->GetPassCount();
    for (int pass = 0; pass < passCount; ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass))
            vbo->DrawChunk(*channels, plain ? 2 : 18);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Tovak::Material* material)
{
    // The uv rectangle from 0 to 1 covers the whole texture.
    DrawGUITexture(screenRect, texture, Rectf(0.0f, 0.0f, 1.0f, 1.0f), leftBorder, rightBorder, topBorder,
                   bottomBorder, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Tovak::Material* material)
{
    // Zero borders lead to the single quad.
    DrawGUITexture(screenRect, texture, 0, 0, 0, 0, color, material);
}

void RegisterGUITextureClass()
{
    RegisterClassAfterBase<GUITexture>(&RegisterGUIElementClass, false);
}

void CleanupGUITextureClass()
{
    // Drops the reference and the report flag together, so after a cleanup the material is made
    // afresh and a missing shader is reported again.
    s_Material = PPtr<Tovak::Material>();
    s_ReportedMissingShader = false;
}

void RegisterGUITextureCallbacks()
{
    RegisterClassCallbacks(GUITexture::GetClassIDStatic(), &RegisterGUITextureClass, nullptr, &CleanupGUITextureClass);
}
