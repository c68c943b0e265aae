#pragma once

#include "Runtime/Math/Rectf.h"

#include <vector>

class Texture2D;

// One cell of the packing tree. A leaf is free or taken; a split cell has two children. Every
// cell keeps the largest width and height among the free leaves below it, so an insert skips
// subtrees that cannot hold the request (a failed insert changes nothing, so placements are
// those of the plain first-fit walk).
struct AtlasNode
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int children[2] = {-1, -1};
    bool taken = false;
    int maxFreeWidth = 0;
    int maxFreeHeight = 0;
};

class AtlasTree
{
public:
    void Reset(int width, int height);
    // The leaf that receives a width x height texture with padding, or -1. Block alignment keeps
    // every cell corner on a multiple of 4. pruned = false walks every subtree (the reference).
    int Insert(int width, int height, float padding, bool blockAlignment, bool pruned = true);
    const AtlasNode& GetNode(int index) const { return m_Nodes[static_cast<std::size_t>(index)]; }

private:
    int InsertAt(int node, int width, int height, float padding, bool blockAlignment, bool pruned);
    void UpdateFreeSizes(int node);

    std::vector<AtlasNode> m_Nodes;
};

// Packs distinct, non-null textures into the atlas and writes one rectangle (0..1 of the atlas)
// per texture. mipFlags bit 2 keeps the atlas's device textures. False, atlas and rectangles
// untouched, when nothing fits within 100 shrink rounds.
bool PackTextureAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* rects,
                      int padding, int mipFlags);
