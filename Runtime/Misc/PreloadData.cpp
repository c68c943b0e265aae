/*
 * Transfers a level's asset list after the base class's own data, and registers the class through
 * its base's registration function, so that the base is known first.
 */
#include "Runtime/Misc/PreloadData.h"

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/ObjectTransfer.h"

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Assets, "m_Assets");
}

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)

void RegisterPreloadDataClass()
{
    RegisterClassAfterBase<PreloadData>(&RegisterNamedObjectClass, false);
}

void RegisterPreloadDataCallbacks()
{
    RegisterClassCallbacks(PreloadData::GetClassIDStatic(), &RegisterPreloadDataClass, nullptr, nullptr);
}
