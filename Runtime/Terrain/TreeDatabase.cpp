#include "Runtime/Terrain/TreeDatabase.h"

#include "Runtime/Serialize/ObjectTransfer.h"

template <class TransferFunction>
void TreePrototype::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(prefab, "prefab");
    transfer.Transfer(bendFactor, "bendFactor");
}

template <class TransferFunction>
void TreeInstance::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(position, "position");
    transfer.Transfer(widthScale, "widthScale");
    transfer.Transfer(heightScale, "heightScale");
    transfer.Transfer(color, "color");
    transfer.Transfer(lightmapColor, "lightmapColor");
    transfer.Transfer(index, "index");
}

#define TOVAK_INSTANTIATE_TREE_TRANSFERS(Pass)                 \
    template void TreePrototype::Transfer<Pass>(Pass&);        \
    template void TreeInstance::Transfer<Pass>(Pass&);
TOVAK_INSTANTIATE_TREE_TRANSFERS(BinaryWriteTransfer)
TOVAK_INSTANTIATE_TREE_TRANSFERS(BinaryReadTransfer)
TOVAK_INSTANTIATE_TREE_TRANSFERS(RemapTransfer)
TOVAK_INSTANTIATE_TREE_TRANSFERS(TypeTreeTransfer)
#undef TOVAK_INSTANTIATE_TREE_TRANSFERS

void TreeDatabase::RefreshPrototypes()
{
}
