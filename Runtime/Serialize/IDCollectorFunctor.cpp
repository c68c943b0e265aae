/*
 * Walks the graph of strong references by recursion, handing itself to the remap transfer of each
 * newly found object.
 */
#include "Runtime/Serialize/IDCollectorFunctor.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/RemapTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"

int IDCollectorFunctor::GenerateInstanceID(int instanceID, int metaFlags)
{
    if ((metaFlags & kStrongReference) == 0)
        return instanceID;
    Object* object = PPtrToAnyObject(instanceID);
    if (object == nullptr)
        return instanceID;
    // Inserted before descending, so a reference cycle ends at the object already in the set.
    if (!m_Collected.insert(instanceID).second)
        return instanceID;

    RemapTransfer transfer(*this, false, 0);
    object->TransferRemap(transfer);
    return instanceID;
}
