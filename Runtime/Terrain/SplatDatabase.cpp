/*
 * Keeps a terrain's texture layers with their painted weights, and blends them into one base map
 * texture that shows the whole terrain. Weights lie in alpha maps, four layers to a map, so layer
 * i is channel i % 4 of map i / 4. After a load, Transfer limits the layer count and AfterLoad
 * creates the alpha maps that are absent. Painting through SetAlphamaps only marks the base map
 * dirty for RecalculateBasemapIfDirty, while changing the layers or a resolution rebuilds it at
 * once. RecalculateBasemap samples the layer textures in fixed point, weights them by the alpha
 * maps and registers the result on request.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <type_traits>

template <class TransferFunction>
void SplatPrototype::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(tileSize, "tileSize");
    transfer.Transfer(tileOffset, "tileOffset");
}

template <class TransferFunction>
void SplatDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Splats, "m_Splats");
    transfer.Transfer(m_AlphaTextures, "m_AlphaTextures");
    transfer.Transfer(m_AlphamapResolution, "m_AlphamapResolution");
    transfer.Transfer(m_BaseMapResolution, "m_BaseMapResolution");
    // Must follow the reads above, since the limit is worked out from the layer list and the
    // alpha-map resolution just loaded.
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        BoundLoadedLayers(transfer.GetCachedReader().GetFileLength());
}

// The template bodies live in this source file, so each transfer type used elsewhere needs an
// instantiation here; without it the program does not link.
#define TOVAK_INSTANTIATE_SPLAT_TRANSFERS(Pass)                \
    template void SplatPrototype::Transfer<Pass>(Pass&);       \
    template void SplatDatabase::Transfer<Pass>(Pass&);
TOVAK_INSTANTIATE_SPLAT_TRANSFERS(BinaryWriteTransfer)
TOVAK_INSTANTIATE_SPLAT_TRANSFERS(BinaryReadTransfer)
TOVAK_INSTANTIATE_SPLAT_TRANSFERS(RemapTransfer)
TOVAK_INSTANTIATE_SPLAT_TRANSFERS(TypeTreeTransfer)
#undef TOVAK_INSTANTIATE_SPLAT_TRANSFERS

namespace
{
constexpr int kWrapClamp = 1;
constexpr int kHideAndDontSave = 13;
// Bit 2 of the after-load mode: the object was read on the loading thread.
constexpr int kAfterLoadedOnLoadingThread = 2;

// Rounds up: 4 layers need one map, 5 need two and 0 need none.
int AlphaMapsFor(int splats)
{
    return splats / 4 + (splats % 4 != 0 ? 1 : 0);
}

// Truncation toward zero, clamped into the int range (NaN gives 0).
int TruncToInt(double value)
{
    if (!(value == value))
        return 0;
    // Converting a double outside the int range is undefined in C++, so both ends are caught
    // before the cast.
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

// NaN fails the comparison and infinity the second test, so a value that passes can be divided by.
bool PositiveFinite(float value)
{
    return value > 0.0f && std::isfinite(value);
}

// An ID that leads to an object of another class counts as no texture, so the cast is made only on
// a Texture2D or a class derived from it.
Texture2D* ResolveTexture(const PPtr<Texture2D>& texture)
{
    Object* object = GetObjectByInstanceIdThreadSafe(texture.GetInstanceID());
    return object != nullptr && object->IsDerivedFrom(Texture2D::GetClassIDStatic()) ? static_cast<Texture2D*>(object)
                                                                                     : nullptr;
}

// One splat's walk over its texture in 16.16 fixed point.
struct SplatSampler
{
    std::vector<ColorRGBA32> texels;
    std::uint32_t width = 1;
    // A position is wrapped by an AND with the mask, which is the size times 65536, less one. This
    // is an exact repeat for power-of-two sizes; for other sizes the result still cannot exceed
    // the mask, so the texel index stays inside the level.
    std::uint32_t xMask = 0;
    std::uint32_t zMask = 0;
    std::uint32_t xStep = 0;
    std::uint32_t zStep = 0;
    // The column start is the same for every row, whereas zPosition is advanced by the blending
    // loop after each row.
    std::uint32_t xStart = 0;
    std::uint32_t zPosition = 0;
};

// Picks the mip level whose texels come closest to the base map's from above, then sets the steps.
// For R = 1024, an extent of 500 and tiles of 50, the texture repeats 10 times and a tile covers
// 102 texels. A 512 x 512 texture has 262144 / 10404 = 25 times as many, so the level is 0.5 *
// log2(25) = 2.3, cut to 2. That level is 128 wide, and the step is 10 * 128 / 1024 = 1.25 texels.
void SetUpSampler(SplatSampler& sampler, Texture2D* texture, const SplatPrototype& splat, int R, float Sx, float Sz,
                  int splatIndex, int context)
{
    int levelWidth = 1;
    int levelHeight = 1;
    // A tile size or terrain extent that is no positive finite number: one repetition, no offset.
    const bool xValid = PositiveFinite(splat.tileSize.x) && PositiveFinite(Sx);
    const bool zValid = PositiveFinite(splat.tileSize.y) && PositiveFinite(Sz);
    const double rx = xValid ? static_cast<double>(Sx) / splat.tileSize.x : 1.0;
    const double rz = zValid ? static_cast<double>(Sz) / splat.tileSize.y : 1.0;
    // The offset as a fraction of the terrain. Multiplied by the repetitions and the level width
    // further down it becomes texels: an offset of 25 with tiles of 50 is half a tile, or 64
    // texels of a 128-wide level.
    const double ox = xValid && std::isfinite(splat.tileOffset.x) ? static_cast<double>(splat.tileOffset.x) / Sx : 0.0;
    const double oz = zValid && std::isfinite(splat.tileOffset.y) ? static_cast<double>(splat.tileOffset.y) / Sz : 0.0;
    if (texture == nullptr)
    {
        // A layer without a texture blends as plain white: the level stays 1 x 1, and its mask
        // keeps every position on that single texel.
        ErrorStringObject(FormatString("Terrain splat %d is null.", splatIndex).c_str(), context);
        sampler.texels.assign(1, ColorRGBA32(255, 255, 255, 255));
    }
    else
    {
        const long long w = texture->GetDataWidth();
        const long long h = texture->GetDataHeight();
        int px = TruncToInt(R / rx);
        int pz = TruncToInt(R / rz);
        // A tile smaller than one base map texel truncates to 0, which would make the ratio below
        // divide by zero.
        if (px <= 0)
            px = 1;
        if (pz <= 0)
            pz = 1;
        const long long ratio = (w * h) / (static_cast<long long>(px) * pz);
        // Each mip level has a quarter of the texels of the one before, hence half the logarithm
        // of the ratio. A texture with fewer texels than its tile covers gives a ratio of 0 and
        // uses level 0.
        int mip = ratio > 0 ? TruncToInt(0.5 * std::log2(static_cast<double>(ratio))) : 0;
        mip = std::clamp(mip, 0, std::max(texture->CountMipmaps() - 1, 0));
        const int block = GetDecodeBlockSize(texture->GetTextureFormat());
        // A level narrower than the format's decoding block is taken as one block wide, so a width
        // of 2 with a block of 4 counts as 4.
        levelWidth = std::max(static_cast<int>(w >> mip), block);
        levelHeight = std::max(static_cast<int>(h >> mip), block);
        // Room for the level itself too, which may be smaller than a block.
        const size_t stored = static_cast<size_t>(std::max<long long>(w >> mip, 1)) *
                              static_cast<size_t>(std::max<long long>(h >> mip, 1));
        sampler.texels.assign(std::max(static_cast<size_t>(levelWidth) * levelHeight, stored), ColorRGBA32());
        if (!texture->GetPixels32(mip, sampler.texels.data()))
        {
            ErrorStringObject("Failed to get pixels of splat texture", context);
            // The failed read may have written part of the buffer, so all of it is reset.
            std::fill(sampler.texels.begin(), sampler.texels.end(), ColorRGBA32());
        }
    }
    sampler.width = static_cast<std::uint32_t>(levelWidth);
    sampler.xMask = static_cast<std::uint32_t>(levelWidth) * 65536u - 1u;
    sampler.zMask = static_cast<std::uint32_t>(levelHeight) * 65536u - 1u;
    sampler.xStep = static_cast<std::uint32_t>(TruncToInt(rx * levelWidth / R * 65536.0));
    sampler.zStep = static_cast<std::uint32_t>(TruncToInt(rz * levelHeight / R * 65536.0));
    // A negative offset wraps modulo 2^32 on conversion and the mask then brings it in from the
    // far side. In a 128-wide level, one texel to the left is 0xFFFF0000, masked to 0x7F0000,
    // which is texel 127.
    sampler.xStart = static_cast<std::uint32_t>(TruncToInt(levelWidth * rx * ox * 65536.0));
    const std::uint32_t zStart = static_cast<std::uint32_t>(TruncToInt(levelHeight * rz * oz * 65536.0));
    // Half a step moves the first sample from the edge of a base map texel to its centre. The
    // blending loop does the same for the columns.
    sampler.zPosition = (zStart + (sampler.zStep >> 1)) & sampler.zMask;
}
} // namespace

// Cuts a loaded layer count down to what the file's size can account for, before anything is
// allocated per layer. At an alpha-map resolution of 512 a layer needs 262144 bytes, so a file of
// 1000000 bytes backs 3 layers at most. The layers at the front are kept, so the remaining ones
// keep their index and their alpha-map channel.
void SplatDatabase::BoundLoadedLayers(size_t fileBytes)
{
    const int count = GetSplatCount();
    // Each layer's weights take resolution^2 bytes of alpha map, which a real file holds.
    const size_t resolution = static_cast<size_t>(std::clamp(m_AlphamapResolution, kMinResolution, kMaxResolution));
    const size_t backed = fileBytes / (resolution * resolution);
    const int kept = static_cast<int>(std::min<size_t>({static_cast<size_t>(count), static_cast<size_t>(kMaxLayers), backed}));
    if (kept == count)
        return;
    ErrorStringObject(FormatString("Terrain data '%s' has %d splat layers; the first %d are kept (at most %d, and as many "
                                   "as its file's %zu bytes hold at alpha-map resolution %zu)",
                                   m_Owner != nullptr ? m_Owner->GetName() : "", count, kept, kMaxLayers, fileBytes,
                                   resolution)
                          .c_str(),
                      ContextInstanceID());
    m_Splats.resize(static_cast<size_t>(kept));
}

// Only the base map is destroyed here, and only if it still exists; the alpha maps are not
// touched.
SplatDatabase::~SplatDatabase()
{
    if (Texture2D* baseMap = GetBaseMap())
        DestroySingleObject(baseMap);
}

Texture2D* SplatDatabase::GetBaseMap() const
{
    // An ID of 0 means the base map is not registered yet, so the plain pointer is all there is to
    // go by. Once registered, it may be destroyed elsewhere, so the pointer counts only while its
    // ID still leads to the same object.
    if (m_BaseMapInstanceID == 0)
        return m_BaseMap;
    return FindObjectByInstanceId(m_BaseMapInstanceID) == m_BaseMap ? m_BaseMap : nullptr;
}

int SplatDatabase::ContextInstanceID() const
{
    return m_Owner != nullptr ? m_Owner->GetInstanceID() : 0;
}

// Null covers both an index outside the list and an entry whose texture cannot be resolved, so
// callers need a single check.
Texture2D* SplatDatabase::GetAlphaTexture(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_AlphaTextures.size())
        return nullptr;
    return m_AlphaTextures[static_cast<size_t>(index)].Resolve();
}

// Writes one colour over mip level 0. The image reference is used only to learn the size, and a
// texture that cannot be read is left as it is.
void SplatDatabase::FillAlphaTexture(Texture2D& texture, const ColorRGBAf& color) const
{
    ImageReference image;
    if (!texture.IsReadable() || !texture.GetImageReference(&image, 0, 0))
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    const std::vector<ColorRGBA32> texels(static_cast<size_t>(image.GetWidth()) * image.GetHeight(), ColorRGBA32(color));
    texture.SetPixels32(0, texels.data(), texels.size());
    texture.UpdateImageData();
}

// The name takes its number from the current length of the list. SetSplatPrototypes appends the
// texture after this call, so the second map it makes is "SplatAlpha 1".
Texture2D* SplatDatabase::CreateAlphaTexture(const ColorRGBAf& color)
{
    Texture2D* texture = CreateTexture2DFromCode(0, kMemTexture);
    if (texture == nullptr)
        return nullptr;
    const int resolution = std::clamp(m_AlphamapResolution, kMinResolution, kMaxResolution);
    texture->Resize(resolution, resolution, kTexFormatARGB32, true);
    texture->SetWrapMode(kWrapClamp);
    FillAlphaTexture(*texture, color);
    texture->SetName(FormatString("SplatAlpha %u", static_cast<unsigned>(m_AlphaTextures.size())).c_str());
    return texture;
}

void SplatDatabase::AfterLoad(int mode)
{
    // No textures are created during the loading thread's pass, which leaves the list unchanged.
    if (mode & kAfterLoadedOnLoadingThread)
        return;
    const size_t needed = static_cast<size_t>(AlphaMapsFor(GetSplatCount()));
    // A shorter list than the layers need is completed like unresolved entries.
    if (m_AlphaTextures.size() < needed)
        m_AlphaTextures.resize(needed);
    for (size_t i = 0; i < needed; ++i)
    {
        if (m_AlphaTextures[i].Resolve() != nullptr)
            continue;
        // The first map starts with red at 1 and the others at 0, so a terrain without stored
        // weights shows layer 0 everywhere and its weights sum to one.
        Texture2D* texture = CreateAlphaTexture(i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
        m_AlphaTextures[i] = texture;
    }
    m_BaseMapDirty = true;
}

// Fits the number of alpha maps to the new layers before replacing the list, because the rebuild
// at the end reads both. Maps that stay keep their weights: going from 4 layers to 5 adds a second
// map filled with 0, and going back destroys that map with whatever was painted in it.
void SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& splats)
{
    const size_t needed = static_cast<size_t>(AlphaMapsFor(static_cast<int>(splats.size())));
    while (m_AlphaTextures.size() < needed)
    {
        Texture2D* texture = CreateAlphaTexture(m_AlphaTextures.empty() ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
        m_AlphaTextures.push_back(texture);
    }
    while (m_AlphaTextures.size() > needed)
    {
        // An entry that no longer resolves has nothing to destroy and is only removed from the
        // list.
        if (Texture2D* surplus = m_AlphaTextures.back().Resolve())
            DestroySingleObject(surplus);
        m_AlphaTextures.pop_back();
    }
    m_Splats = splats;
    RecalculateBasemap(true);
}

// Painted weights are not resampled: every map that resolves is resized and refilled, leaving
// layer 0 at full weight. A caller who wants to keep the weights has to read them with
// GetAlphamaps first and write them back afterwards.
void SplatDatabase::SetAlphamapResolution(int resolution)
{
    m_AlphamapResolution = std::clamp(resolution, kMinResolution, kMaxResolution);
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = m_AlphaTextures[i].Resolve();
        if (texture == nullptr)
            continue;
        texture->Resize(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, true);
        FillAlphaTexture(*texture, i == 0 ? ColorRGBAf(1, 0, 0, 0) : ColorRGBAf(0, 0, 0, 0));
    }
    RecalculateBasemap(true);
}

// Only the stored resolution changes here; the rebuild notices that the base map's size differs
// and initialises it again.
void SplatDatabase::SetBaseMapResolution(int resolution)
{
    m_BaseMapResolution = std::clamp(resolution, kMinResolution, kMaxResolution);
    RecalculateBasemap(true);
}

// The source holds one float per layer for each texel, row by row, and the layers of a texel lie
// together. Its size and stride follow the requested rectangle even where that reaches outside the
// map, so clipping does not shift the values.
void SplatDatabase::SetAlphamaps(int xBase, int yBase, int width, int height, const float* source)
{
    const int layers = GetSplatCount();
    if (width <= 0 || height <= 0 || source == nullptr)
        return;
    for (int k = 0; k * 4 < layers; ++k)
    {
        Texture2D* texture = GetAlphaTexture(k);
        if (texture == nullptr)
        {
            ErrorStringObject(FormatString("splatdatabase alphamap %d is null", k).c_str(), ContextInstanceID());
            continue;
        }
        // Only the part inside the map is written.
        const int x0 = std::max(xBase, 0);
        const int y0 = std::max(yBase, 0);
        // The sum is formed in 64 bits because a large base plus width could overflow an int
        // before the map's size limits it.
        const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(xBase) + width, texture->GetDataWidth()));
        const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(yBase) + height, texture->GetDataHeight()));
        if (x0 >= x1 || y0 >= y1)
            continue;
        // The last map may be partly used: with 6 layers, map 1 takes 2 channels.
        const int channels = std::min(layers - 4 * k, 4);
        std::vector<ColorRGBAf> block(static_cast<size_t>(x1 - x0) * (y1 - y0));
        for (int y = y0; y < y1; ++y)
        {
            for (int x = x0; x < x1; ++x)
            {
                // With 6 layers and a width of 10, the texel 2 to the right and 1 down from the
                // corner starts at (1 * 10 + 2) * 6 = 72, and map 1 reads its two weights at 76
                // and 77.
                const float* texel = source + (static_cast<size_t>(y - yBase) * width + (x - xBase)) * layers + 4 * k;
                // Indexing from r relies on the four colour floats lying one after another in
                // memory.
                float* out = &block[static_cast<size_t>(y - y0) * (x1 - x0) + (x - x0)].r;
                for (int c = 0; c < channels; ++c)
                    out[c] = texel[c];
            }
        }
        texture->SetPixels(x0, y0, x1 - x0, y1 - y0, block.size(), block.data(), 0);
        texture->UpdateImageData();
    }
    // Marking instead of rebuilding lets a series of brush strokes share one rebuild.
    m_BaseMapDirty = true;
}

// Mirrors SetAlphamaps, with the same layout and clipping. Floats for texels outside the map are
// not written, so the caller must fill the buffer beforehand if it reads them.
void SplatDatabase::GetAlphamaps(int xBase, int yBase, int width, int height, float* destination) const
{
    const int layers = GetSplatCount();
    if (width <= 0 || height <= 0 || destination == nullptr)
        return;
    const int resolution = m_AlphamapResolution;
    for (int k = 0; k * 4 < layers; ++k)
    {
        Texture2D* texture = GetAlphaTexture(k);
        // Without a texture the stored resolution stands in for its size, so the part of the
        // buffer that the map would have covered is still written.
        const int mapWidth = texture != nullptr ? texture->GetDataWidth() : resolution;
        const int mapHeight = texture != nullptr ? texture->GetDataHeight() : resolution;
        const int x0 = std::max(xBase, 0);
        const int y0 = std::max(yBase, 0);
        const int x1 = static_cast<int>(std::min<long long>(static_cast<long long>(xBase) + width, mapWidth));
        const int y1 = static_cast<int>(std::min<long long>(static_cast<long long>(yBase) + height, mapHeight));
        if (x0 >= x1 || y0 >= y1)
            continue;
        std::vector<ColorRGBAf> block(static_cast<size_t>(x1 - x0) * (y1 - y0));
        if (texture == nullptr)
            ErrorStringObject(FormatString("splatdatabase alphamap %d is null", k).c_str(), ContextInstanceID());
        else if (!texture->GetPixels(x0, y0, x1 - x0, y1 - y0, 0, block.data()))
            std::fill(block.begin(), block.end(), ColorRGBAf());
        const int channels = std::min(layers - 4 * k, 4);
        for (int y = y0; y < y1; ++y)
        {
            for (int x = x0; x < x1; ++x)
            {
                const float* in = &block[static_cast<size_t>(y - y0) * (x1 - x0) + (x - x0)].r;
                float* texel = destination + (static_cast<size_t>(y - yBase) * width + (x - xBase)) * layers + 4 * k;
                for (int c = 0; c < channels; ++c)
                    texel[c] = in[c];
            }
        }
    }
}

// Gathers the weights of all layers into one array, with layer i of texel (x, y) at (y *
// resolution + x) * layers + i. The array starts at 0, so a layer whose map is null, unreadable or
// smaller than the resolution has weight 0 there.
void SplatDatabase::GetSplatBytes(std::vector<std::uint8_t>& out, int resolution) const
{
    const int layers = GetSplatCount();
    out.assign(static_cast<size_t>(resolution) * resolution * static_cast<size_t>(layers), 0);
    std::vector<ColorRGBA32> texels;
    for (int k = 0; k * 4 < layers; ++k)
    {
        const Texture2D* texture = k < static_cast<int>(m_AlphaTextures.size())
                                       ? ResolveTexture(m_AlphaTextures[static_cast<size_t>(k)])
                                       : nullptr;
        if (texture == nullptr)
        {
            ErrorStringObject(FormatString("splatdatabase alphamap %d is null", k).c_str(), ContextInstanceID());
            continue;
        }
        // Read at the map's own size; only the texels the resolution covers are used.
        const int mapWidth = texture->GetDataWidth();
        const int mapHeight = texture->GetDataHeight();
        texels.assign(static_cast<size_t>(std::max(mapWidth, 1)) * std::max(mapHeight, 1), ColorRGBA32());
        if (!texture->GetPixels32(0, texels.data()))
            continue;
        const int channels = std::min(layers - 4 * k, 4);
        for (int y = 0; y < std::min(resolution, mapHeight); ++y)
        {
            for (int x = 0; x < std::min(resolution, mapWidth); ++x)
            {
                const ColorRGBA32& texel = texels[static_cast<size_t>(y) * mapWidth + x];
                const std::uint8_t bytes[4] = {texel.r, texel.g, texel.b, texel.a};
                std::uint8_t* destination = &out[(static_cast<size_t>(y) * resolution + x) * layers + 4 * k];
                for (int j = 0; j < channels; ++j)
                    destination[j] = bytes[j];
            }
        }
    }
}

// Works in three stages: make or resize the texture, blend the layers into mip level 0, then
// rebuild the lower levels and register. Both early returns leave the dirty flag as it was. With
// registerTexture false, RegisterBasemap is left to the caller.
void SplatDatabase::RecalculateBasemap(bool registerTexture)
{
    const int R = std::clamp(m_BaseMapResolution, kMinResolution, kMaxResolution);
    if (GetBaseMap() == nullptr)
    {
        // The old texture is gone, so its ID is dropped too; otherwise RegisterBasemap would give
        // the new one no ID of its own.
        m_BaseMapInstanceID = 0;
        m_BaseMap = static_cast<Texture2D*>(ProduceObject<Texture2D>(kMemTexture, kCreateObjectDefault));
        if (m_BaseMap == nullptr)
            return;
        m_BaseMap->ResetDefaults();
        m_BaseMap->InitTexture(R, R, kTexFormatRGBA32, Texture2D::kMipmapMask, 1);
    }
    else if (m_BaseMap->GetDataWidth() != R || m_BaseMap->GetDataHeight() != R ||
             m_BaseMap->GetTextureFormat() != kTexFormatRGBA32 || !m_BaseMap->HasMipMap())
    {
        // Initialised in place, so the object and its instance ID stay the same for those who hold
        // them.
        m_BaseMap->InitTexture(R, R, kTexFormatRGBA32, Texture2D::kMipmapMask, 1);
    }
    std::uint8_t* pixels = m_BaseMap->GetRawImageData();
    if (pixels == nullptr)
        return;
    const int n = GetSplatCount();
    if (n == 0)
    {
        // Without layers the base map is opaque white.
        std::fill(pixels, pixels + static_cast<size_t>(R) * R * 4, 255);
    }
    else
    {
        Vector3f size(0.0f, 0.0f, 0.0f);
        if (m_Owner != nullptr)
        {
            const Heightmap& map = m_Owner->GetHeightmap();
            // Samples sit at both ends of the terrain, so 513 samples span 512 steps, which at a
            // scale of 2 is 1024 units. Without an owner the size stays 0 and SetUpSampler falls
            // back to one repetition per layer.
            size = Vector3f(static_cast<float>(map.GetWidth() - 1) * map.GetScale().x, 0.0f,
                            static_cast<float>(map.GetHeight() - 1) * map.GetScale().z);
        }
        std::vector<SplatSampler> samplers(static_cast<size_t>(n));
        int colorSpace = 0;
        for (int i = 0; i < n; ++i)
        {
            Texture2D* texture = ResolveTexture(m_Splats[static_cast<size_t>(i)].texture);
            // A single layer texture with a non-zero colour space is enough to set 1 for the whole
            // base map.
            if (texture != nullptr && texture->GetStoredColorSpace() != 0)
                colorSpace = 1;
            SetUpSampler(samplers[static_cast<size_t>(i)], texture, m_Splats[static_cast<size_t>(i)], R, size.x, size.z,
                         i, ContextInstanceID());
        }
        m_BaseMap->SetStoredColorSpaceNoApply(colorSpace);
        const int A = std::clamp(m_AlphamapResolution, kMinResolution, kMaxResolution);
        std::vector<std::uint8_t> alpha;
        GetSplatBytes(alpha, A);
        // A layer weighted 0 everywhere adds nothing: only the others are blended, so layers a
        // file names without alpha maps to weigh them cost no work at the base map's resolution.
        std::vector<int> weighted;
        // The bytes of layer i lie n apart starting at i, and the search ends at the first one
        // that is not 0.
        for (int i = 0; i < n; ++i)
            for (size_t t = static_cast<size_t>(i); t < alpha.size(); t += static_cast<size_t>(n))
                if (alpha[t] != 0)
                {
                    weighted.push_back(i);
                    break;
                }
        // Alpha-map texels per base map texel in 16.16 fixed point. With A = 512 and R = 1024 it
        // is 32768, so columns 0 to 5 read weights 0, 0, 1, 1, 2, 2. The division rounds down, so
        // the last column stays below A.
        const long long s = (static_cast<long long>(A) << 16) / R;
        // Each weighted layer adds into a row of sums, a texel's weight read through the alpha
        // map's column for it; with no layer weighted the map stays black.
        std::vector<size_t> weightColumns(static_cast<size_t>(R));
        for (int c = 0; c < R; ++c)
            weightColumns[static_cast<size_t>(c)] = static_cast<size_t>((c * s) >> 16) * static_cast<size_t>(n);
        std::vector<unsigned> sums(static_cast<size_t>(R) * 3);
        if (weighted.empty())
            std::fill(pixels, pixels + static_cast<size_t>(R) * R * 4, 0);
        for (int j = 0; j < R && !weighted.empty(); ++j)
        {
            // The row is found with the same fixed-point step as the columns and then scaled by A
            // texels of n bytes.
            const std::uint8_t* weightRow = alpha.data() + static_cast<size_t>((j * s) >> 16) * A * n;
            std::memset(sums.data(), 0, sums.size() * sizeof(unsigned));
            for (int i : weighted)
            {
                SplatSampler& sampler = samplers[static_cast<size_t>(i)];
                // The upper 16 bits of zPosition are the texel row, and the lower 16 are the
                // fraction carried on to the next row.
                const ColorRGBA32* texels = sampler.texels.data() + sampler.width * (sampler.zPosition >> 16);
                const std::uint8_t* weights = weightRow + i;
                const std::uint32_t xStep = sampler.xStep;
                const std::uint32_t xMask = sampler.xMask;
                std::uint32_t x = (sampler.xStart + (xStep >> 1)) & xMask;
                unsigned* sum = sums.data();
                for (int c = 0; c < R; ++c, sum += 3)
                {
                    const ColorRGBA32& texel = texels[x >> 16];
                    const unsigned a = weights[weightColumns[static_cast<size_t>(c)]];
                    // The shift divides by 256, not 255, so a full weight of 255 turns a texel
                    // value of 255 into 65025 >> 8 = 254.
                    sum[0] += (texel.r * a) >> 8;
                    sum[1] += (texel.g * a) >> 8;
                    sum[2] += (texel.b * a) >> 8;
                    x = (x + xStep) & xMask;
                }
                // Each weighted layer moves down by its own step once per base map row, wrapping
                // to the top of its texture.
                sampler.zPosition = (sampler.zPosition + sampler.zStep) & sampler.zMask;
            }
            std::uint8_t* out = pixels + static_cast<size_t>(j) * R * 4;
            const unsigned* sum = sums.data();
            for (int c = 0; c < R; ++c, out += 4, sum += 3)
            {
                // Weights need not sum to one: each byte saturates rather than carrying; alpha 0.
                const std::uint8_t texel[4] = {static_cast<std::uint8_t>(std::min(sum[0], 255u)),
                                               static_cast<std::uint8_t>(std::min(sum[1], 255u)),
                                               static_cast<std::uint8_t>(std::min(sum[2], 255u)), 0};
                std::memcpy(out, texel, 4);
            }
        }
    }
    // The blending wrote only mip level 0 through the raw pointer, so the lower levels have to be
    // derived from it before the texture is registered.
    m_BaseMap->RebuildMipMap();
    if (registerTexture)
        RegisterBasemap();
    m_BaseMapDirty = false;
}

// True means that the map was dirty and a rebuild was attempted. If it stopped early the flag is
// still set, and the next call tries again.
bool SplatDatabase::RecalculateBasemapIfDirty()
{
    if (!m_BaseMapDirty)
        return false;
    RecalculateBasemap(true);
    return true;
}

void SplatDatabase::RegisterBasemap()
{
    if (GetBaseMap() == nullptr)
        return;
    // The ID, hide flags and wrap mode are set once per texture; later rebuilds of the same
    // texture only repeat AfterLoad. From here on GetBaseMap checks the texture by this ID.
    if (m_BaseMapInstanceID == 0)
    {
        Object::AllocateInstanceID(*m_BaseMap);
        m_BaseMapInstanceID = m_BaseMap->GetInstanceID();
        m_BaseMap->SetHideFlags(kHideAndDontSave);
        m_BaseMap->SetWrapMode(kWrapClamp);
    }
    m_BaseMap->AfterLoad(0);
}
