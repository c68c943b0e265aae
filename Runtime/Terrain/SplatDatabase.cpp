#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/ObjectTransfer.h"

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
}

#define TOVAK_INSTANTIATE_SPLAT_TRANSFERS(Pass)                \
    template void SplatPrototype::Transfer<Pass>(Pass&);       \
    template void SplatDatabase::Transfer<Pass>(Pass&);
TOVAK_INSTANTIATE_SPLAT_TRANSFERS(BinaryWriteTransfer)
TOVAK_INSTANTIATE_SPLAT_TRANSFERS(BinaryReadTransfer)
TOVAK_INSTANTIATE_SPLAT_TRANSFERS(RemapTransfer)
TOVAK_INSTANTIATE_SPLAT_TRANSFERS(TypeTreeTransfer)
#undef TOVAK_INSTANTIATE_SPLAT_TRANSFERS

void SplatDatabase::AfterLoad(int)
{
}

void SplatDatabase::RecalculateBasemap(bool)
{
}

bool SplatDatabase::RecalculateBasemapIfDirty()
{
    return false;
}

void SplatDatabase::RegisterBasemap()
{
}
