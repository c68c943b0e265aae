#include "Runtime/Terrain/DetailDatabase.h"

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Terrain/TreeDatabase.h"

template <class TransferFunction>
void DetailPatch::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(bounds, "bounds");
    transfer.Transfer(layerIndices, "layerIndices");
    transfer.Transfer(numberOfObjects, "numberOfObjects");
}

template <class TransferFunction>
void DetailPrototype::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(prototype, "prototype");
    transfer.Transfer(prototypeTexture, "prototypeTexture");
    transfer.Transfer(minWidth, "minWidth");
    transfer.Transfer(maxWidth, "maxWidth");
    transfer.Transfer(minHeight, "minHeight");
    transfer.Transfer(maxHeight, "maxHeight");
    transfer.Transfer(noiseSpread, "noiseSpread");
    transfer.Transfer(bendFactor, "bendFactor");
    transfer.Transfer(healthyColor, "healthyColor");
    transfer.Transfer(dryColor, "dryColor");
    transfer.Transfer(lightmapFactor, "lightmapFactor");
    transfer.Transfer(renderMode, "renderMode");
    transfer.Transfer(usePrototypeMesh, "usePrototypeMesh");
}

template <class TransferFunction>
void DetailDatabase::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Patches, "m_Patches");
    transfer.Transfer(m_DetailPrototypes, "m_DetailPrototypes");
    transfer.Transfer(m_PatchCount, "m_PatchCount");
    transfer.Transfer(m_PatchSamples, "m_PatchSamples");
    transfer.Transfer(m_RandomRotations, "m_RandomRotations");
    transfer.Transfer(m_WavingGrassTint, "WavingGrassTint");
    transfer.Transfer(m_WavingGrassStrength, "m_WavingGrassStrength");
    transfer.Transfer(m_WavingGrassAmount, "m_WavingGrassAmount");
    transfer.Transfer(m_WavingGrassSpeed, "m_WavingGrassSpeed");
    transfer.Transfer(m_TreeDatabase->GetInstances(), "m_TreeInstances");
    transfer.Transfer(m_TreeDatabase->GetTreePrototypes(), "m_TreePrototypes");
    transfer.Transfer(m_PreloadTextureAtlasData, "m_PreloadTextureAtlasData");
}

#define TOVAK_INSTANTIATE_DETAIL_TRANSFERS(Pass)               \
    template void DetailPatch::Transfer<Pass>(Pass&);          \
    template void DetailPrototype::Transfer<Pass>(Pass&);      \
    template void DetailDatabase::Transfer<Pass>(Pass&);
TOVAK_INSTANTIATE_DETAIL_TRANSFERS(BinaryWriteTransfer)
TOVAK_INSTANTIATE_DETAIL_TRANSFERS(BinaryReadTransfer)
TOVAK_INSTANTIATE_DETAIL_TRANSFERS(RemapTransfer)
TOVAK_INSTANTIATE_DETAIL_TRANSFERS(TypeTreeTransfer)
#undef TOVAK_INSTANTIATE_DETAIL_TRANSFERS

DetailDatabase::DetailDatabase(TerrainData* owner, TreeDatabase* treeDatabase)
    : m_Owner(owner), m_TreeDatabase(treeDatabase), m_Random(0)
{
}

DetailDatabase::~DetailDatabase()
{
    if (m_AtlasTexture != nullptr)
        DestroySingleObject(m_AtlasTexture);
}

void DetailDatabase::SetStoredGrid(int patchCount, int patchSamples)
{
    m_PatchCount = patchCount;
    m_PatchSamples = patchSamples;
    m_Patches.assign(static_cast<size_t>(patchCount) * static_cast<size_t>(patchCount), DetailPatch());
}

void DetailDatabase::UpdateDetailPrototypesIfDirty()
{
    if (m_PrototypesDirty)
        RefreshPrototypes();
}

void DetailDatabase::RefreshPrototypes()
{
    m_PrototypesDirty = false;
}

void DetailDatabase::SetupPreloadTextureAtlas()
{
}
