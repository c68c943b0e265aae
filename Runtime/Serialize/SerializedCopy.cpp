/*
 * Passes an object's fields through a flat byte buffer: one function writes them, one reads them
 * back, and the copy chains both before the destination finishes loading. Errors are logged, not
 * returned, so a caller carries on with whatever was transferred. Collecting references is
 * separate and starts from the object's instance ID.
 */
#include "Runtime/Serialize/SerializedCopy.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/IDCollectorFunctor.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Object::AfterLoad mode of an object whose fields were copied from another.
constexpr int kAfterLoadFromSerializedCopy = 4;
} // namespace

void SerializeObjectToBuffer(Object& object, ByteArray& bytes, int transferFlags)
{
    bytes.clear();
    MemoryCacheWriter writer(bytes);
    BinaryWriteTransfer transfer(transferFlags);
    transfer.Init(&writer);
    object.TransferBinaryWrite(transfer);
    // Taken before CompleteWriting, while bytes.size() is compared only after that call has
    // returned true.
    const size_t position = transfer.GetCachedWriter().GetPosition();
    if (!transfer.CompleteWriting() || position != bytes.size())
        ErrorString("Error while writing serialized data.");
}

void DeserializeObjectFromBuffer(Object& object, ByteArray& bytes, int transferFlags)
{
    MemoryCacheReader reader(bytes);
    BinaryReadTransfer transfer(transferFlags);
    transfer.Init(&reader, 0, bytes.size());
    object.TransferBinaryRead(transfer);
    // The read starts at 0, so End() is the number of bytes consumed. Stopping short of the end is
    // accepted here.
    if (transfer.End() > bytes.size())
        ErrorString("Error while reading serialized data.");
}

void CopySerializedObject(Object& source, Object& destination)
{
    ByteArray bytes{LabelledAllocator<uint8_t>(kMemDefaultTemp)};
    SerializeObjectToBuffer(source, bytes, 0);
    DeserializeObjectFromBuffer(destination, bytes, 0);
    destination.ClearAfterSerializedCopy();
    destination.AfterLoad(kAfterLoadFromSerializedCopy);
}

void CollectReferencedObjects(Object& object, std::set<int>& collected)
{
    IDCollectorFunctor collector(collected);
    collector.GenerateInstanceID(object.GetInstanceID(), kStrongReference);
}
