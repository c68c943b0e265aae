/*
 * Packs several textures into one atlas and reports each one's place as a fraction of the atlas
 * size. PackTextureAtlas picks a common format, sorts the textures by area and retries placement
 * with a growing atlas, then with shrinking textures once the atlas is at its maximum. AtlasTree
 * does the placing: a binary tree of rectangles in one vector, linked by index, whose leaves are
 * free or taken. Only when every texture has a leaf is the atlas created and cleared, after which
 * BlitLevels or CopyBlocks fills the cells.
 */
#include "Runtime/Geometry/TextureAtlas.h"

#include "Runtime/Export/PowerOfTwo.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace
{
constexpr const char* kTextureAtlasSourceFile = "Runtime/Geometry/TextureAtlas";
constexpr int kMaxShrinkRounds = 100;
// Lower than a texture's size can be, so a taken leaf is ruled out even for a width of 0 with no
// padding (0 > -1).
constexpr int kNoFreeLeaf = -1;

enum AtlasMode
{
    kAtlasUncompressed = 0,
    kAtlasDXT1 = 1,
    kAtlasDXT5 = 2,
};

int RoundUpToMultipleOf4(int value)
{
    // Adds 3 and clears the low two bits: 5 becomes 8 and 8 stays 8.
    return (value + 3) & ~3;
}

// A source texture during packing. width and height are the size it is packed at, which may be
// smaller than its own; node is its leaf in the current attempt's tree, or -1 while it has none.
struct PackedTexture
{
    Texture2D* texture;
    int width;
    int height;
    int node;
};

// Block modes copy compressed blocks level by level while the cell stays block aligned.
void CopyBlocks(Texture2D& atlas, const PackedTexture& packed, const AtlasNode& cell)
{
    Texture2D& texture = *packed.texture;
    // The raw bytes are read below. A texture without them is logged and skipped, while the
    // packing as a whole goes on.
    if (!texture.HasPixels())
    {
        LogMessage(FormatString("Could not read texture data for texture '%s'. Make sure that Read/Write access is "
                                "enabled in the texture importer advanced settings\n",
                                texture.GetName())
                       .c_str(),
                   0, kTextureAtlasSourceFile, 0, kLogModeError, texture.GetInstanceID());
        return;
    }
    const int atlasFormat = atlas.GetTextureFormat();
    const int textureFormat = texture.GetTextureFormat();
    // A 4 x 4 pixel block takes 8 bytes in DXT1 and 16 in DXT5.
    const int blockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    const int levels = std::min(texture.CountMipmaps(), atlas.CountMipmaps());
    const std::uint8_t* source = texture.GetRawImageData(0);
    std::uint8_t* atlasLevel = atlas.GetRawImageData(0);
    int x = cell.x, y = cell.y, cellWidth = cell.width, cellHeight = cell.height;
    int textureWidth = packed.width, textureHeight = packed.height;
    int atlasWidth = atlas.GetDataWidth(), atlasHeight = atlas.GetDataHeight();
    for (int level = 0; level < levels; ++level)
    {
        // Byte offset of the block at (x, y), with atlasWidth / 4 blocks to a row. In a DXT1 atlas
        // 256 wide, x = 8 and y = 16 give 8 * (2 + 256 * 4 / 4) = 2064.
        std::uint8_t* destination =
            atlasLevel + static_cast<std::size_t>(blockBytes) * (x / 4 + (atlasWidth * (y / 4)) / 4);
        // The formats differ only for a DXT1 texture in a DXT5 atlas, the one mixture the
        // compressed modes admit, so the other branch widens 8-byte blocks to 16.
        if (textureFormat == atlasFormat)
            CopyCompressedImageWithPadding(atlasFormat, source, textureWidth, textureHeight, destination, atlasWidth,
                                           atlasHeight, false);
        else
            ExpandDXT1BlocksTo16Bytes(source, textureWidth, textureHeight, destination, atlasWidth);
        // Both pointers step over the level just copied, so this must come before the sizes are
        // halved.
        source += CalculateImageByteSize(textureWidth, textureHeight, textureFormat);
        atlasLevel += CalculateImageByteSize(atlasWidth, atlasHeight, atlasFormat);
        // A level holds at least one whole block, so the stored sizes stop at 4.
        textureWidth = std::max(4, textureWidth / 2);
        textureHeight = std::max(4, textureHeight / 2);
        atlasWidth = std::max(4, atlasWidth / 2);
        atlasHeight = std::max(4, atlasHeight / 2);
        x /= 2;
        y /= 2;
        cellWidth /= 2;
        cellHeight /= 2;
        // Past this point the cell no longer starts on a block boundary or is smaller than a
        // block, and a copy could overwrite a neighbour. A wide cell at x = 8 gets level 0 and
        // level 1 (x = 4), then x = 2 ends the loop.
        if (x % 4 != 0 || y % 4 != 0 || cellWidth < 4 || cellHeight < 4)
            break;
    }
}

// Mode 0 blits every level into its cell: directly from a texture viewed at its own size, else
// through the texture's own extraction scaled to the packing size.
void BlitLevels(Texture2D& atlas, const PackedTexture& packed, const AtlasNode& cell, Image& scratch)
{
    Texture2D& texture = *packed.texture;
    const bool ownSize = packed.width == texture.GetDataWidth() && packed.height == texture.GetDataHeight();
    const int levels = std::min(texture.CountMipmaps(), atlas.CountMipmaps());
    int x = cell.x, y = cell.y, cellWidth = cell.width, cellHeight = cell.height;
    int width = packed.width, height = packed.height;
    for (int level = 0; level < levels; ++level)
    {
        ImageReference atlasView;
        if (!atlas.GetImageReference(&atlasView, 0, level))
            return;
        // Clipping to the cell at this level keeps the blit out of neighbouring cells.
        ImageReference target = atlasView.ClipImage(x, y, cellWidth, cellHeight);
        ImageReference source;
        // A direct view is tried only at the texture's own size; a texture packed smaller, or one
        // that gives no view, goes through the scratch image.
        if (!ownSize || !texture.GetImageReference(&source, 0, level))
        {
            scratch.SetImage(width, height, kTexFormatRGBA32, false);
            if (!scratch.IsValid())
                return;
            // A texture without pixels extracts nothing: its cell stays zero.
            std::memset(scratch.GetImageData(), 0, static_cast<std::size_t>(scratch.GetRowBytes()) * height);
            texture.ExtractImage(scratch);
            source = scratch;
        }
        target.BlitImageAt(source, 0, 0);
        x /= 2;
        y /= 2;
        cellWidth /= 2;
        cellHeight /= 2;
        // Follows the mip chain, where a side stops at 1: 8 x 2 goes to 4 x 1, 2 x 1 and 1 x 1.
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
}
} // namespace

// Starts over with a single free leaf covering the whole area. Insert finds no place before the
// first Reset, and node indices from an earlier tree no longer apply.
void AtlasTree::Reset(int width, int height)
{
    m_Nodes.clear();
    AtlasNode root;
    root.width = width;
    root.height = height;
    root.maxFreeWidth = width;
    root.maxFreeHeight = height;
    m_Nodes.push_back(root);
}

int AtlasTree::Insert(int width, int height, float padding, bool blockAlignment, bool pruned)
{
    if (m_Nodes.empty())
        return -1;
    return InsertAt(0, width, height, padding, blockAlignment, pruned);
}

// Looks only at the direct children, so it has to run bottom up, as InsertAt does while its
// recursion unwinds. The two maxima may come from different leaves: free leaves of 100 x 10 and 10
// x 100 give 100 x 100. They can therefore rule a subtree out, but cannot promise a fit.
void AtlasTree::UpdateFreeSizes(int index)
{
    AtlasNode& node = m_Nodes[static_cast<std::size_t>(index)];
    if (node.children[0] < 0)
    {
        node.maxFreeWidth = node.taken ? kNoFreeLeaf : node.width;
        node.maxFreeHeight = node.taken ? kNoFreeLeaf : node.height;
        return;
    }
    const AtlasNode& first = m_Nodes[static_cast<std::size_t>(node.children[0])];
    const AtlasNode& second = m_Nodes[static_cast<std::size_t>(node.children[1])];
    node.maxFreeWidth = std::max(first.maxFreeWidth, second.maxFreeWidth);
    node.maxFreeHeight = std::max(first.maxFreeHeight, second.maxFreeHeight);
}

// Searches depth first, first child before second, for a free leaf with room for the texture plus
// padding. A close fit is taken whole; a roomier leaf is split and the search continues in the
// first child, which is cut on the other side if it is still too large. Returns the index of the
// taken leaf, or -1.
int AtlasTree::InsertAt(int index, int width, int height, float padding, bool blockAlignment, bool pruned)
{
    // No free leaf below is wide and high enough: the leaf test below would fail everywhere.
    {
        const AtlasNode& node = m_Nodes[static_cast<std::size_t>(index)];
        if (pruned && (width > node.maxFreeWidth - padding || height > node.maxFreeHeight - padding))
            return -1;
    }
    if (m_Nodes[static_cast<std::size_t>(index)].children[0] >= 0)
    {
        int placed = InsertAt(m_Nodes[static_cast<std::size_t>(index)].children[0], width, height, padding,
                              blockAlignment, pruned);
        if (placed < 0)
            placed = InsertAt(m_Nodes[static_cast<std::size_t>(index)].children[1], width, height, padding,
                              blockAlignment, pruned);
        // The new leaf may have used up the largest free space below, so each ancestor refreshes
        // its maxima on the way out.
        if (placed >= 0)
            UpdateFreeSizes(index);
        return placed;
    }

    // A copy rather than a reference: the push_back calls below may move the vector's storage.
    AtlasNode node = m_Nodes[static_cast<std::size_t>(index)];
    if (node.taken || width > node.width - padding || height > node.height - padding)
        return -1;
    const int spareWidth = node.width - width;
    const int spareHeight = node.height - height;
    // Up to twice the padding to spare on both sides counts as a close fit. With block alignment,
    // so does less than one block of 4 on both sides.
    if ((spareWidth <= 2 * padding && spareHeight <= 2 * padding) ||
        (blockAlignment && spareWidth < 4 && spareHeight < 4))
    {
        m_Nodes[static_cast<std::size_t>(index)].taken = true;
        UpdateFreeSizes(index);
        return index;
    }

    // The cut runs across the side with more spare room; the first child holds the texture's
    // extent plus padding, the second starts at the cut (block aligned when asked).
    const bool vertical = spareWidth > spareHeight;
    // A 100 x 50 texture with padding 2 in a 256 x 256 leaf has 156 spare across and 206 down, so
    // the height is cut first, into 52 and 204. The 256 x 52 child is then cut at width 102, and
    // that 102 x 52 leaf is taken.
    const int extent = static_cast<int>((vertical ? width : height) + padding);
    // With alignment an extent of 102 puts the cut at 104; the two columns between belong to
    // neither child.
    const int cut = blockAlignment ? RoundUpToMultipleOf4(extent) : extent;
    AtlasNode first = node;
    AtlasNode second = node;
    if (vertical)
    {
        first.width = extent;
        second.x = node.x + cut;
        second.width = node.width - cut;
    }
    else
    {
        first.height = extent;
        second.y = node.y + cut;
        second.height = node.height - cut;
    }
    // Both children were copied from the parent and still carry its free sizes, which would
    // mislead the pruning.
    for (AtlasNode* child : {&first, &second})
    {
        child->maxFreeWidth = child->width;
        child->maxFreeHeight = child->height;
    }
    const int firstIndex = static_cast<int>(m_Nodes.size());
    m_Nodes.push_back(first);
    m_Nodes.push_back(second);
    m_Nodes[static_cast<std::size_t>(index)].children[0] = firstIndex;
    m_Nodes[static_cast<std::size_t>(index)].children[1] = firstIndex + 1;
    const int placed = InsertAt(firstIndex, width, height, padding, blockAlignment, pruned);
    UpdateFreeSizes(index);
    return placed;
}

// rects follows the order of textures, not the packing order, and both arrays need count entries.
// Returns false, with rects unwritten, when the textures still do not fit after the last shrinking
// round or the atlas cannot be initialised.
bool PackTextureAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* rects,
                      int padding, int mipFlags)
{
    const int maximum = std::max(maximumSize, 8);
    // A negative padding would cut cells smaller than their texture.
    padding = std::max(padding, 0);
    std::vector<PackedTexture> packed(static_cast<std::size_t>(count));
    int mode = kAtlasDXT1;
    bool someWithMips = false;
    bool someWithoutMips = false;
    for (int i = 0; i < count; ++i)
    {
        Texture2D& texture = *textures[i];
        int width = texture.GetDataWidth();
        int height = texture.GetDataHeight();
        bool halved = false;
        // With a maximum of 1024, a width of 3000 becomes 1500 and then 750. Each side is halved
        // on its own, so the proportions may change.
        while (width > maximum && width > 4)
        {
            width >>= 1;
            halved = true;
        }
        while (height > maximum && height > 4)
        {
            height >>= 1;
            halved = true;
        }
        const int format = texture.GetTextureFormat();
        // A resized texture or one in another format settles on uncompressed, and no later texture
        // changes that back. One DXT5 texture lifts an otherwise DXT1 set to DXT5.
        if (halved || (format != kTexFormatDXT1 && format != kTexFormatDXT5))
            mode = kAtlasUncompressed;
        else if (format == kTexFormatDXT5 && mode == kAtlasDXT1)
            mode = kAtlasDXT5;
        (texture.HasMipMap() ? someWithMips : someWithoutMips) = true;
        packed[static_cast<std::size_t>(i)] = {&texture, width, height, -1};
    }
    if (someWithMips && someWithoutMips)
        mode = kAtlasUncompressed;

    std::vector<int> order(static_cast<std::size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Largest area first, while the tree still has big leaves. The stable sort keeps equal areas
    // in the caller's order, and the 64-bit products cannot overflow as int would.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const PackedTexture& first = packed[static_cast<std::size_t>(a)];
        const PackedTexture& second = packed[static_cast<std::size_t>(b)];
        return static_cast<std::int64_t>(first.width) * first.height >
               static_cast<std::int64_t>(second.width) * second.height;
    });

    std::uint64_t area = 0;
    for (const PackedTexture& texture : packed)
        area += static_cast<std::uint64_t>(texture.width) * static_cast<std::uint64_t>(texture.height);
    int atlasWidth = 4;
    int atlasHeight = 4;
    // Only empty textures: the estimate would divide by a width of 0.
    if (area > 0)
    {
        // First guess, close to a square: three 100 x 100 textures have an area of 30000 and a
        // root of 173, so the width is 256; 30000 / 256 = 117 rows make the height 128. Padding
        // and wasted space are not counted, so the loop below may have to enlarge it.
        const auto root = static_cast<std::uint32_t>(std::sqrt(static_cast<float>(area)));
        atlasWidth = static_cast<int>(std::min<std::uint32_t>(NextPowerOfTwo(root), static_cast<std::uint32_t>(maximum)));
        const std::uint64_t rows = area / static_cast<std::uint64_t>(atlasWidth);
        atlasHeight = static_cast<int>(std::min<std::uint64_t>(
            NextPowerOfTwo(static_cast<std::uint32_t>(std::min<std::uint64_t>(rows, 1u << 31))),
            static_cast<std::uint64_t>(maximum)));
    }

    AtlasTree tree;
    int shrinkRounds = 0;
    for (;;)
    {
        // Each attempt places everything again, since leaves from a smaller atlas or larger
        // textures no longer apply.
        tree.Reset(atlasWidth, atlasHeight);
        const bool blockAlignment = mode != kAtlasUncompressed;
        bool placedAll = true;
        for (int index : order)
        {
            PackedTexture& texture = packed[static_cast<std::size_t>(index)];
            texture.node = tree.Insert(texture.width, texture.height, static_cast<float>(padding), blockAlignment);
            if (texture.node < 0)
            {
                placedAll = false;
                break;
            }
        }
        if (placedAll)
            break;
        // Below the maximum the shorter side doubles, or the height when they are equal: 128 x
        // 128, 128 x 256, 256 x 256. At the maximum the textures shrink instead, 100 x 40 to 75 x
        // 30 to 56 x 22. Textures with a side of 4 or less keep their size, so shrinking alone
        // might never make room, and the rounds are limited.
        if (atlasWidth == maximum && atlasHeight == maximum)
        {
            if (shrinkRounds == kMaxShrinkRounds)
                return false;
            ++shrinkRounds;
            for (PackedTexture& texture : packed)
                if (texture.width > 4 && texture.height > 4)
                {
                    texture.width = texture.width * 3 / 4;
                    texture.height = texture.height * 3 / 4;
                }
            // Shrunk textures no longer match their stored blocks, so they have to be blitted; the
            // next attempt also drops block alignment.
            mode = kAtlasUncompressed;
        }
        else if (atlasWidth == maximum)
            atlasHeight = std::min(atlasHeight * 2, maximum);
        else if (atlasHeight == maximum)
            atlasWidth = std::min(atlasWidth * 2, maximum);
        else if (atlasWidth < atlasHeight)
            atlasWidth = std::min(atlasWidth * 2, maximum);
        else
            atlasHeight = std::min(atlasHeight * 2, maximum);
    }

    const int format = mode == kAtlasDXT1 ? kTexFormatDXT1 : mode == kAtlasDXT5 ? kTexFormatDXT5 : kTexFormatARGB32;
    // One texture with mipmaps is enough to give the atlas mipmaps.
    if (!atlas.InitTexture(atlasWidth, atlasHeight, format, mipFlags | (someWithMips ? Texture2D::kMipmapMask : 0), 1))
        return false;
    const float width = static_cast<float>(atlasWidth);
    const float height = static_cast<float>(atlasHeight);
    for (int i = 0; i < count; ++i)
    {
        const PackedTexture& texture = packed[static_cast<std::size_t>(i)];
        const AtlasNode& cell = tree.GetNode(texture.node);
        const float x = static_cast<float>(cell.x);
        const float y = static_cast<float>(cell.y);
        // Covers the texture's packed size rather than its cell, which leaves the padding outside.
        // The extent is the far edge minus the near edge, each already divided by the atlas size.
        rects[i] = Rectf(x / width, y / height, (x + texture.width) / width - x / width,
                         (y + texture.height) / height - y / height);
    }
    // Has to come before the copies: padding, unused space and cells without readable pixels keep
    // these zeros.
    if (atlas.HasPixels())
        std::memset(atlas.GetRawImageData(0), 0, static_cast<std::size_t>(atlas.GetCompleteImageSize()));

    Image scratch;
    for (int index : order)
    {
        const PackedTexture& texture = packed[static_cast<std::size_t>(index)];
        const AtlasNode& cell = tree.GetNode(texture.node);
        if (mode == kAtlasUncompressed)
            BlitLevels(atlas, texture, cell, scratch);
        else
            CopyBlocks(atlas, texture, cell);
    }
    return true;
}
